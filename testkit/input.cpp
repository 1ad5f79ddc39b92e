// Input through XTEST and the window manager's close request: see input.h.
#include "input.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "xconnection.h"

namespace harness {

namespace {

// Finds a process's window and sends it input over the shared Xlib connection. The sending
// functions queue their requests and, unless an earlier check fails, end in flush(), which turns
// an X error into the returned text. Requests are asynchronous, so an error is sure to have
// arrived only after XSync. Reading the code also clears it, which keeps it from being blamed on
// the next call.
const char *const noDisplay = "no display (startDisplay() failed or was not called)";

// Sends what was queued and says whether the server refused any of it.
std::string flush(Display *display, const std::string &what) {
    XSync(display, False);
    const int code = takeXError();
    return code == 0 ? "" : what + ": X error " + std::to_string(code);
}

bool ownedBy(Display *display, Window window, pid_t pid) {
    static const Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    const int status = XGetWindowProperty(display, window, wmPid, 0, 1, False, XA_CARDINAL, &type,
                                          &format, &count, &after, &data);
    bool owned = false;
    if (status == Success && data != nullptr) {
        // Xlib returns format 32 data as an array of unsigned long, even where that type is 64
        // bits wide, hence the cast. A missing property leaves count at 0 and is no match.
        owned = format == 32 && count == 1 &&
                static_cast<pid_t>(*reinterpret_cast<unsigned long *>(data)) == pid;
    }
    if (data != nullptr) {
        XFree(data);
    }
    return owned;
}

}  // namespace

WindowId findWindow(pid_t pid) {
    Display *display = connection();
    if (display == nullptr) {
        return 0;
    }
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are searched. That is enough here, as no window manager
    // puts a frame around the program's window.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    WindowId found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && ownedBy(display, children[i], pid)) {
            found = children[i];
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    takeXError();  // a window that vanished while it was looked at is no match
    return found;
}

std::string movePointer(WindowId window, int x, int y) {
    Display *display = connection();
    if (display == nullptr) {
        return noDisplay;
    }
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // Fake motion takes screen coordinates. With the window at (100, 50), the point (10, 20)
    // becomes (110, 70).
    if (XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY,
                              &child) == 0) {
        takeXError();
        return "window " + std::to_string(window) + " is not on the display";
    }
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    return flush(display, "pointer motion");
}

std::string clickButton(int button) {
    Display *display = connection();
    if (display == nullptr) {
        return noDisplay;
    }
    const auto b = static_cast<unsigned int>(button);
    // The last argument is a delay in milliseconds, and CurrentTime is 0, so press and release
    // follow each other at once.
    XTestFakeButtonEvent(display, b, True, CurrentTime);
    XTestFakeButtonEvent(display, b, False, CurrentTime);
    return flush(display, "button " + std::to_string(button));
}

std::string pressKey(WindowId window, const std::string &keysym) {
    Display *display = connection();
    if (display == nullptr) {
        return noDisplay;
    }
    const KeySym sym = XStringToKeysym(keysym.c_str());
    // Code 0 covers both failures: a name Xlib does not know, and a keysym that no key of the
    // current keyboard map produces.
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (code == 0) {
        return "no key for the keysym " + keysym;
    }
    // Without a window manager nothing gives the window the focus.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    return flush(display, "key " + keysym);
}

std::string requestClose(WindowId window) {
    Display *display = connection();
    if (display == nullptr) {
        return noDisplay;
    }
    // A close request is a WM_PROTOCOLS message with WM_DELETE_WINDOW in its first long and a time
    // in the second. It only asks; the program decides what to do.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    return flush(display, "close request");
}

}  // namespace harness
