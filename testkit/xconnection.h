// For the kit's own sources only: the Xlib connection that startDisplay()
// opened. Kept out of the public headers, since Xlib's macros (None, Status,
// Bool) clash with the tests' names.
#pragma once

#include <X11/Xlib.h>

namespace harness {

// The connection to the private display; null until startDisplay() succeeded.
Display *connection();

// The code of the last X error on it since the previous call, 0 for none.
// Errors are recorded, not fatal: a window may vanish while it is driven
// (the program ends), and a test must see that as a result, not a crash.
int takeXError();

}  // namespace harness
