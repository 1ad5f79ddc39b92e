// Input to a window on the private display, as a user gives it: pointer
// motion, buttons and keys through the XTEST extension (the server treats
// them as real devices' events), and the window manager's close request.
// Everything goes through the kit's own connection; each call returns what
// went wrong, "" when nothing did.
#pragma once

#include <string>

#include <sys/types.h>

namespace harness {

using WindowId = unsigned long;  // an X window's id

// The visible top-level window whose _NET_WM_PID is pid, or 0 while there
// is none.
WindowId findWindow(pid_t pid);

// Moves the pointer to (x, y) in the window's own coordinates.
std::string movePointer(WindowId window, int x, int y);
// Presses and releases X button `button` (1 left, 2 middle, 3 right, 4 and
// 5 the wheel, 8 and 9 the side buttons) wherever the pointer is.
std::string clickButton(int button);
// Gives the window the keyboard focus and presses and releases the key of
// an X keysym name ("Escape", "space", "a").
std::string pressKey(WindowId window, const std::string &keysym);
// WM_DELETE_WINDOW, as a window manager sends it when its close box is
// clicked; Xvfb runs no window manager, so the kit sends it itself.
std::string requestClose(WindowId window);

}  // namespace harness
