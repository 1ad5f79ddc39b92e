// The built program run as a child process on the private display: started
// from an argument vector (no shell), its window found, driven through
// input.h, ended within a time limit, its console collected.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "input.h"

namespace harness {

// Seconds on a monotonic clock.
double now();

struct Result {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or -1 when killed or crashed
    int signal = 0;   // the signal that ended it, if any
    bool timedOut = false;
    bool sawWindow = false;
    std::string error;  // what the kit could not do (no display, input refused), "" for nothing
    std::string describe() const;  // for failure messages
};

// One running program. start() returns once its window has appeared or the
// process has ended, whichever comes first.
class Program {
public:
    struct Options {
        std::string workDir;
        std::vector<std::string> args;
        std::vector<std::string> env;  // extra NAME=value entries
        std::string executable;        // defaults to the demo
        double windowSeconds = 20.0;
        double exitSeconds = 20.0;
    };
    explicit Program(Options options);
    ~Program();  // kills the process if it is still running
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    bool start();  // true when a window appeared
    WindowId window() const {
        return window_;
    }
    pid_t pid() const {
        return pid_;
    }
    bool running();
    // Waits for the process to end (killing it after the limit) and collects output.
    Result finish();

    // Input to the window (input.h); the first one refused is kept in the
    // result's `error`.
    void key(const std::string &keysym);
    void moveTo(int x, int y);  // window coordinates
    void click(int xButton);
    void closeWindow();
    // Input sent before start-up has registered the event sources is lost, so
    // quit requests are repeated every `everyMs` until the program has ended.
    void keyUntilExit(const std::string &keysym, int everyMs = 200);
    void closeUntilExit(int everyMs = 200);

private:
    Options options_;
    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_;
    std::string err_;
    WindowId window_ = 0;
    bool done_ = false;
    Result result_;
    void drain(bool block);
    void note(const std::string &error);
    void repeatUntilExit(const std::function<void()> &send, int everyMs);
};

// Options for a run in dir, with arguments and extra environment entries.
Program::Options in(const std::string &dir, std::vector<std::string> args = {},
                    std::vector<std::string> env = {});

// Start, wait for the window, act, finish: the whole run in one call.
Result runProgram(Program::Options options, const std::function<void(Program &)> &act = {});

// The console's own lines: the five of a normal run (the same file that
// scripts/soak.sh compares with), and those of a failed start-up.
const std::string &normalRun();
inline const std::string initError = "Error in init() \n";
inline const std::string shaderError = " Error in create myShader !\n";
inline const std::string pictureError = "Unable to Load bg0.png ! \n" + initError;

}  // namespace harness
