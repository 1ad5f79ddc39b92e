// Test harness: see harness.h.
#include "harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace harness {

// Runs the built program as a child process on a private Xvfb and collects how it ended.
// runProgram() is the whole path: startDisplay(), then Program::start() forks the child and polls
// for its window, the caller's function sends input, and finish() waits, kills on timeout and
// returns the Result. Tools such as xdotool go through sh(), which reads displayName, so the
// display has to be up first. The waiting loops keep emptying both output pipes, since a child
// blocked on a full pipe would never exit.
const std::string &normalRun() {
    static const std::string lines = readFile(std::string(FIXTURE_DIR) + "/normal-run.txt");
    return lines;
}

namespace {

pid_t xvfbPid = -1;
std::string displayName;

void stopDisplay() {
    if (xvfbPid > 0) {
        kill(xvfbPid, SIGTERM);
        waitpid(xvfbPid, nullptr, 0);
        xvfbPid = -1;
    }
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Makes one shell word of any text. A single quote inside closes the quoted part, adds an escaped
// quote and opens a new part, so it's becomes 'it'\''s'.
std::string quote(const std::string &s) {
    std::string r = "'";
    for (char c : s) {
        if (c == '\'') {
            r += "'\\''";
        } else {
            r += c;
        }
    }
    return r + "'";
}

}  // namespace

void startDisplay() {
    if (xvfbPid > 0) {
        return;
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a killed test
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    // With this copy closed, only the child's side holds the pipe open, so the loop below ends
    // when Xvfb exits early as well as at the newline.
    close(fds[1]);
    xvfbPid = pid;
    std::atexit(stopDisplay);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start (is the xvfb package installed?)";
    displayName = ":" + number;
    setenv("DISPLAY", displayName.c_str(), 1);
}

double now() {
    using clock = std::chrono::steady_clock;
    // The steady clock does not jump when the system time is set, so deadlines built on it hold.
    // Only differences between two values mean anything.
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

ScratchDir::ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "shaderdemo-test-XXXXXX").string();
    // mkdtemp replaces the X's in the string's own buffer, so pattern holds the real directory
    // name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
    }
    path = pattern;
}

ScratchDir::~ScratchDir() {
    // The error_code overloads report file system errors here instead of throwing them, which
    // would be fatal in a destructor.
    std::error_code ec;
    // Make anything a case locked down removable again first.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

void ScratchDir::copyIn(const std::string &source, const std::string &name) const {
    // An empty name keeps the source's own: /a/b.png arrives as b.png.
    const std::string target = file(name.empty() ? fs::path(source).filename().string() : name);
    std::error_code ec;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << "copy " << source << " -> " << target << ": " << ec.message();
}

void ScratchDir::write(const std::string &name, const std::string &content) const {
    std::ofstream(file(name), std::ios::binary) << content;
}

void ScratchDir::remove(const std::string &name) const {
    std::error_code ec;
    fs::remove_all(file(name), ec);
}

// An empty shader path falls back to the file in DATA_DIR. Whatever the sources are called, they
// arrive under the two fixed names, in folder if one is given and else at the top of the
// directory.
void stageDataFiles(const ScratchDir &dir, const std::string &vertexSource,
                    const std::string &fragmentSource, const std::string &folder) {
    const std::string data = std::string(DATA_DIR) + "/";
    const std::string to = folder.empty() ? "" : folder + "/";
    if (!folder.empty()) {
        fs::create_directories(dir.file(folder));
    }
    dir.copyIn(data + "bg0.png", to + "bg0.png");
    dir.copyIn(vertexSource.empty() ? data + "myShaderVert.glsl" : vertexSource,
               to + "myShaderVert.glsl");
    dir.copyIn(fragmentSource.empty() ? data + "myShaderFrag2.glsl" : fragmentSource,
               to + "myShaderFrag2.glsl");
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string sh(const std::string &command, double seconds) {
    // timeout sends SIGTERM after the given seconds and, because of -k 1, SIGKILL a second later.
    // A command that SIGTERM ends gives exit status 124, which is tested below. Quoting keeps the
    // whole command a single argument of sh -c.
    const std::string full = "DISPLAY=" + displayName + " timeout -k 1 " + std::to_string(seconds) +
                             " sh -c " + quote(command) + " 2>/dev/null";
    FILE *p = popen(full.c_str(), "r");
    if (p == nullptr) {
        ADD_FAILURE() << "popen failed for " << command;
        return {};
    }
    std::string out;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) {
        out.append(buf, n);
    }
    const int status = pclose(p);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 124) {
        ADD_FAILURE() << "timed out after " << seconds << " s: " << command;
    }
    return out;
}

std::string Result::describe() const {
    std::ostringstream s;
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

Program::~Program() {
    // A child not yet reaped is killed and waited for, so dropping a Program early leaves neither
    // a running process nor a zombie.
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

// Appends what the child has written to out_ and err_. Without block, a pipe is left as soon as it
// has nothing more to give. With block, reading goes on to end of file, so call it that way only
// once the child is gone. A pipe at end of file is closed and its descriptor set to -1, so later
// calls and the destructor skip it.
void Program::drain(bool block) {
    for (int *fd : {&outFd_, &errFd_}) {
        if (*fd < 0) {
            continue;
        }
        std::string &sink = (fd == &outFd_) ? out_ : err_;
        // Setting the flags to 0 matters too: it takes off the O_NONBLOCK that an earlier polling
        // call left on the pipe.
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

// Asks without waiting, and reaps the child the first time it is found dead. waitpid hands out an
// exit status only once, so it is stored in result_ at that moment, and done_ keeps later calls
// from asking again.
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
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        ADD_FAILURE() << "pipe failed";
        return false;
    }
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Status 126 stands for a failed chdir and 127 for a failed exec. _exit skips the exit
        // handlers inherited through fork; a plain exit would run stopDisplay() in the child and
        // end the Xvfb the parent still uses.
        if (!options_.workDir.empty() && chdir(options_.workDir.c_str()) != 0) {
            _exit(126);
        }
        for (const std::string &e : options_.env) {
            // Only the first equals sign splits the entry, so A=b=c sets A to b=c.
            const size_t eq = e.find('=');
            const std::string name = e.substr(0, eq);
            std::string value = e.substr(eq + 1);
            // Keep whatever the test run itself preloads (the sanitizer build does).
            const char *before = std::getenv(name.c_str());
            if (name == "LD_PRELOAD" && before != nullptr && *before != '\0') {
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
        // execv needs an array of mutable char pointers closed by a null. The pointers lead into
        // options_, which stays in place until the exec.
        std::vector<char *> argv;
        argv.push_back(options_.executable.data());
        for (std::string &a : options_.args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(options_.executable.c_str(), argv.data());
        _exit(127);
    }
    // If the parent kept these write ends, its own copies would hold the pipes open and
    // drain(true) would wait forever for end of file.
    close(out[1]);
    close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];

    const double deadline = now() + options_.windowSeconds;
    while (now() < deadline) {
        drain(false);
        // A program that exits before it shows a window ends the wait at once; finish() can still
        // report its status and output.
        if (!running()) {
            return false;
        }
        const std::string ids =
            sh("xdotool search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null", 5);
        if (!ids.empty()) {
            // xdotool prints one id per line and the first one is taken: "123\n456\n" gives 123.
            window_ = ids.substr(0, ids.find('\n'));
            result_.sawWindow = true;
            return true;
        }
        sleepMs(30);
    }
    return false;
}

Result Program::finish() {
    const double deadline = now() + options_.exitSeconds;
    while (running() && now() < deadline) {
        drain(false);
        sleepMs(10);
    }
    // Asked once more, since a child that ended right at the deadline is no timeout. Otherwise it
    // is killed and reaped here, past running(), so done_ must be set by hand and result_.signal
    // is not filled in.
    if (running()) {
        result_.timedOut = true;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        done_ = true;
    }
    drain(true);
    result_.out = out_;
    result_.err = err_;
    return result_;
}

void Program::key(const std::string &keysym) {
    sh("xdotool key --window " + window_ + " " + keysym);
}

void Program::moveTo(int x, int y) {
    // No --sync: it waits for a motion that never comes when the pointer is
    // already there. XTEST events are handled in order anyway.
    sh("xdotool mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
}

void Program::click(int xdotoolButton) {
    sh("xdotool click " + std::to_string(xdotoolButton));
}

void Program::closeWindow() {
    sh(std::string(WMCLOSE_BIN) + " " + window_);
}

// Repeats the input until the child exits or exitSeconds have passed, so one lost event does not
// decide the outcome. Between two sends it polls in steps of about 5 ms: with everyMs at 200 that
// is up to 40 checks, and an exit is noticed without waiting for the next send.
void Program::repeatUntilExit(const std::function<void()> &send, int everyMs) {
    const double deadline = now() + options_.exitSeconds;
    while (running() && now() < deadline) {
        send();
        const double next = now() + everyMs / 1000.0;
        while (running() && now() < next) {
            drain(false);
            sleepMs(5);
        }
    }
}

void Program::keyUntilExit(const std::string &keysym, int everyMs) {
    repeatUntilExit([&] { key(keysym); }, everyMs);
}

void Program::closeUntilExit(int everyMs) {
    repeatUntilExit([&] { closeWindow(); }, everyMs);
}

Program::Options in(const std::string &dir, std::vector<std::string> args,
                    std::vector<std::string> env) {
    Program::Options o;
    o.workDir = dir;
    o.args = std::move(args);
    o.env = std::move(env);
    return o;
}

Result runProgram(Program::Options options, const std::function<void(Program &)> &act) {
    startDisplay();
    Program p(std::move(options));
    // act runs only when the window was seen, and the test for an empty function is needed because
    // calling one throws. finish() runs either way, so an early exit still yields a Result.
    if (p.start() && act) {
        act(p);
    }
    return p.finish();
}

}  // namespace harness
