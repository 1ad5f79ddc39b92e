// The program as a child process: see child.h.
#include "child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "display.h"
#include "scratch.h"

namespace harness {

namespace {

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

// The file is read on the first call only, and later calls return the same string.
const std::string &normalRun() {
    static const std::string lines = readFile(std::string(FIXTURE_DIR) + "/normal-run.txt");
    return lines;
}

// The clock's epoch is arbitrary, so only differences between two calls and deadlines built from
// them mean anything.
double now() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// After a signal the status keeps its initial -1, so SIGKILL seen by running() reads "status -1,
// killed by signal 9 (Killed)".
std::string Result::describe() const {
    std::ostringstream s;
    if (!error.empty()) {
        s << "KIT ERROR: " << error << "\n";
    }
    s << "status " << status;
    if (signal != 0) {
        s << ", killed by signal " << signal << " (" << strsignal(signal) << ")";
    }
    if (timedOut) {
        s << ", TIMED OUT";
    }
    s << (sawWindow ? ", window seen" : ", no window") << "\n--- stdout ---\n"
      << out << "--- stderr ---\n"
      << err;
    return s.str();
}

Program::Program(Options options) : options_(std::move(options)) {
    if (options_.executable.empty()) {
        options_.executable = DEMO_BIN;
    }
}

// done_ means the child has already been reaped. Its pid may then belong to another process, so it
// must not be signalled again.
Program::~Program() {
    if (pid_ > 0 && !done_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) {
        close(outFd_);
    }
    if (errFd_ >= 0) {
        close(errFd_);
    }
}

void Program::note(const std::string &error) {
    if (!error.empty() && result_.error.empty()) {
        result_.error = error;
    }
}

// With block false, takes what the pipes hold now and returns. With block true, reads each pipe to
// end of file, so it belongs after the child has ended. A closed pipe is marked -1 and skipped
// from then on.
void Program::drain(bool block) {
    for (int *fd : {&outFd_, &errFd_}) {
        if (*fd < 0) {
            continue;
        }
        std::string &sink = (fd == &outFd_) ? out_ : err_;
        fcntl(*fd, F_SETFL, block ? 0 : O_NONBLOCK);
        char buf[65536];
        for (;;) {
            const ssize_t n = read(*fd, buf, sizeof buf);
            if (n > 0) {
                sink.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n == 0) {  // EOF
                close(*fd);
                *fd = -1;
            }
            break;
        }
    }
}

// Also reaps the child: the call that finds it ended stores its exit status or signal. waitpid can
// deliver that only once, so done_ answers later calls.
bool Program::running() {
    if (done_ || pid_ <= 0) {
        return false;
    }
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        done_ = true;
        if (WIFEXITED(status)) {
            result_.status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result_.signal = WTERMSIG(status);
        }
        return false;
    }
    return true;
}

bool Program::start() {
    note(startDisplay());
    if (!result_.error.empty()) {
        return false;
    }
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        note("pipe failed");
        return false;
    }
    pid_ = fork();
    if (pid_ < 0) {
        note("fork failed");
        return false;
    }
    if (pid_ == 0) {
        // The kernel kills the child if the parent dies first, so an aborted test run leaves no
        // program behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (!options_.workDir.empty() && chdir(options_.workDir.c_str()) != 0) {
            // _exit, unlike exit, skips the exit handlers and stdio buffers copied from the
            // parent. The 126 surfaces as the result's status, as does 127 when execv fails.
            _exit(126);
        }
        for (const std::string &e : options_.env) {
            // Splits at the first '=', so "A=b=c" sets A to "b=c".
            const size_t eq = e.find('=');
            const std::string name = e.substr(0, eq);
            std::string value = e.substr(eq + 1);
            // Keep whatever the test run itself preloads (the sanitizer build does).
            const char *before = std::getenv(name.c_str());
            if (name == "LD_PRELOAD" && before != nullptr && *before != '\0') {
                // An entry "LD_PRELOAD=a.so" with b.so inherited gives "a.so:b.so".
                value += std::string(":") + before;
            }
            setenv(name.c_str(), value.c_str(), 1);
        }
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        close(out[1]);
        close(err[1]);
        std::vector<char *> argv;
        argv.push_back(options_.executable.data());
        for (std::string &a : options_.args) {
            argv.push_back(a.data());
        }
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execv(options_.executable.c_str(), argv.data());
        _exit(127);
    }
    // While the parent held a write end, its own reads would never reach end of file and
    // drain(true) would hang.
    close(out[1]);
    close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];

    const double deadline = now() + options_.windowSeconds;
    while (now() < deadline) {
        // Emptying the pipes while waiting keeps a talkative child from blocking on a full one
        // before its window appears.
        drain(false);
        if (!running()) {
            return false;
        }
        window_ = findWindow(pid_);
        if (window_ != 0) {
            result_.sawWindow = true;
            return true;
        }
        sleepMs(20);
    }
    // Time ran out with the child still running; finish() or the destructor ends it.
    return false;
}

// Also valid after a failed start(): without a child, running() is false and the unopened pipes
// are skipped.
Result Program::finish() {
    const double deadline = now() + options_.exitSeconds;
    while (running() && now() < deadline) {
        drain(false);
        sleepMs(10);
    }
    if (running()) {
        result_.timedOut = true;
        // This kill is reported through timedOut alone; signal stays 0 and status -1.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        done_ = true;
    }
    // Collects what was written between the last poll and the exit.
    drain(true);
    result_.out = out_;
    result_.err = err_;
    return result_;
}

void Program::key(const std::string &keysym) {
    note(pressKey(window_, keysym));
}

void Program::moveTo(int x, int y) {
    note(movePointer(window_, x, y));
}

void Program::click(int xButton) {
    note(clickButton(xButton));
}

void Program::closeWindow() {
    note(requestClose(window_));
}

// Returns when the program ends or exitSeconds pass, without saying which. finish() then starts a
// fresh limit, so with the defaults both together can take about 40 seconds.
void Program::repeatUntilExit(const std::function<void()> &send, int everyMs) {
    const double deadline = now() + options_.exitSeconds;
    while (running() && now() < deadline) {
        // Not noted: the window goes away while the program ends, so a late
        // request may find none; whether the program ended is the result.
        send();
        const double next = now() + everyMs / 1000.0;
        // Short polls between two sends notice the exit early and keep the pipes from filling.
        while (running() && now() < next) {
            drain(false);
            sleepMs(5);
        }
    }
}

void Program::keyUntilExit(const std::string &keysym, int everyMs) {
    repeatUntilExit([&] { pressKey(window_, keysym); }, everyMs);
}

void Program::closeUntilExit(int everyMs) {
    repeatUntilExit([&] { requestClose(window_); }, everyMs);
}

// Fields not set here keep their defaults; the empty executable becomes DEMO_BIN in the
// constructor.
Program::Options in(const std::string &dir, std::vector<std::string> args,
                    std::vector<std::string> env) {
    Program::Options o;
    o.workDir = dir;
    o.args = std::move(args);
    o.env = std::move(env);
    return o;
}

// act is skipped when no window appeared, but finish() runs regardless, so the result still
// carries the output and status.
Result runProgram(Program::Options options, const std::function<void(Program &)> &act) {
    Program p(std::move(options));
    if (p.start() && act) {
        act(p);
    }
    return p.finish();
}

}  // namespace harness
