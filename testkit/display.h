// The private X display: one Xvfb for the whole process, found by the
// display number it picks itself, and the kit's one Xlib connection to it.
#pragma once

#include <string>

namespace harness {

// Starts one Xvfb (24-bit, 1024x768) on a free display for this process,
// points DISPLAY at it and opens the kit's connection; Xvfb is stopped at
// exit. Returns "" once the display runs, else what went wrong. A failed
// start is remembered: every later call returns the same error, so no test
// runs against a display that is not there. Safe to call more than once.
std::string startDisplay();

}  // namespace harness
