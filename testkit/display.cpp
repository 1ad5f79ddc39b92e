// The private X display: see display.h.
#include "display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "xconnection.h"

namespace harness {

namespace {

// Runs one Xvfb child for the process and holds the Xlib connection that connection() hands out.
// The first startDisplay() calls launch(), which forks the server, reads the display number from a
// pipe, sets DISPLAY and opens the connection; its result text is kept for later calls. Once the
// error handler is installed, an X error only leaves its code behind until takeXError() collects
// it.
pid_t xvfbPid = -1;
Display *xconnection = nullptr;
bool started = false;
std::string startError;
int lastXError = 0;

// Takes the place of Xlib's default handler, which would print the error and exit the process. A
// later error overwrites an earlier one.
int recordXError(Display * /*display*/, XErrorEvent *event) {
    lastXError = event->error_code;
    return 0;
}

void stopDisplay() {
    // The connection closes while the server still runs; closing it against a dead server would
    // run into Xlib's fatal I/O error handling.
    if (xconnection != nullptr) {
        XCloseDisplay(xconnection);
        xconnection = nullptr;
    }
    if (xvfbPid > 0) {
        kill(xvfbPid, SIGTERM);
        waitpid(xvfbPid, nullptr, 0);
        xvfbPid = -1;
    }
}

std::string launch() {
    int fds[2];
    if (pipe(fds) != 0) {
        return "pipe failed";
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return "fork failed";
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a killed test
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        // -displayfd: Xvfb picks a free display itself and writes its number.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    // The parent must drop its write end, or the read loop would never see end of file when Xvfb
    // exits without a number.
    close(fds[1]);
    xvfbPid = pid;
    std::atexit(stopDisplay);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        return "Xvfb did not start (is the xvfb package installed?)";
    }
    const std::string name = ":" + number;
    setenv("DISPLAY", name.c_str(), 1);
    xconnection = XOpenDisplay(name.c_str());
    if (xconnection == nullptr) {
        return "Xvfb said display " + name + ", but it cannot be opened";
    }
    XSetErrorHandler(recordXError);
    return "";
}

}  // namespace

std::string startDisplay() {
    if (!started) {
        started = true;
        startError = launch();
    }
    return startError;
}

Display *connection() {
    return xconnection;
}

int takeXError() {
    const int code = lastXError;
    lastXError = 0;
    return code;
}

}  // namespace harness
