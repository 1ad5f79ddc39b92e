// Test harness: a private Xvfb server, scratch working directories, and the
// built program run as a child process with a time limit, driven by xdotool.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace harness {

// Starts one Xvfb (24-bit, 1024x768) on a free display for this process and
// points DISPLAY at it; stopped at exit. Safe to call more than once.
void startDisplay();

// Seconds on a monotonic clock.
double now();

// A fresh temporary directory, removed with everything in it on destruction.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    std::string path;
    std::string file(const std::string &name) const {
        return path + "/" + name;
    }
    void copyIn(const std::string &source, const std::string &name = "") const;
    void write(const std::string &name, const std::string &content) const;
    void remove(const std::string &name) const;
};

// Puts the program's three run-time files into dir, or into a folder of it:
// bg0.png from data/ and the two shader sources given (data/'s when empty),
// under their run-time names.
void stageDataFiles(const ScratchDir &dir, const std::string &vertexSource = "",
                    const std::string &fragmentSource = "", const std::string &folder = "");

std::string readFile(const std::string &path);

// Runs a command with DISPLAY set; returns its standard output. Fails the
// current test if it does not finish within the limit.
std::string sh(const std::string &command, double seconds = 20.0);

struct Result {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or -1 when killed or crashed
    int signal = 0;   // the signal that ended it, if any
    bool timedOut = false;
    bool sawWindow = false;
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
    const std::string &window() const {
        return window_;
    }
    bool running();
    // Waits for the process to end (killing it after the limit) and collects output.
    Result finish();

    void key(const std::string &keysym);  // xdotool key to the focused window
    void moveTo(int x, int y);            // window coordinates
    void click(int xdotoolButton);
    void closeWindow();  // WM_DELETE_WINDOW client message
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
    std::string window_;
    bool done_ = false;
    Result result_;
    void drain(bool block);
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
