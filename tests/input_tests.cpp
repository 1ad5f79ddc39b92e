// Real input through the real event path: the kit drives the pointer, buttons
// and keys of the running program on a private Xvfb through XTEST, as real
// devices would, and the window read back with the probe shader pair shows
// what the shader received. The program never skips a tick: on a machine too
// busy to draw 60 frames a second its queue runs behind real time, input
// waits behind the ticks queued before it, and Escape behind them all. So
// every wait here ends on what the frames show (the pointer at a marker sent
// after the input, the ring at some radius), input is placed by the ticks
// queued between two sends, and a time-out is only a guard against a hang,
// long enough for a backlog to be worked off; the tick-by-tick timeline is
// the unit tests' job.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

#include "harness.h"
#include "pixels.h"

using harness::now;
using harness::Program;
using harness::ScratchDir;

namespace {

struct Reading {
    double at;  // seconds since the reference time
    bool warp;
    double radius;
    int mouseX, mouseY;
};
std::ostream &operator<<(std::ostream &os, const Reading &r) {
    return os << "t=" << r.at << " warp=" << r.warp << " radius=" << r.radius << " mouse=("
              << r.mouseX << ", " << r.mouseY << ")";
}
std::string describe(const std::vector<Reading> &readings) {
    std::ostringstream s;
    for (const Reading &r : readings) {
        s << "  " << r << "\n";
    }
    return s.str();
}

// The probe pair as the run-time files, and the program started on them.
class Input : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(harness::startDisplay(), "");
        ASSERT_EQ(harness::stageDataFiles(dir, std::string(FIXTURE_DIR) + "/probeVert.glsl",
                                          std::string(FIXTURE_DIR) + "/probeFrag.glsl"),
                  "");
        Program::Options options = harness::in(dir.path);
        options.windowSeconds = guardSeconds;
        options.exitSeconds = guardSeconds;  // Escape waits behind the ticks queued before it
        program = std::make_unique<Program>(options);
        ASSERT_TRUE(program->start()) << program->finish().describe();
        // Wait until the loop draws: the first frame shows the probe cells.
        readUntil([](const Reading &) { return true; });
    }
    void TearDown() override {
        if (!program) {
            return;  // SetUp failed before it started one
        }
        program->keyUntilExit("Escape");
        const harness::Result r = program->finish();
        EXPECT_EQ(r.error, "") << r.describe();
        EXPECT_EQ(r.out, harness::normalRun()) << r.describe();
        EXPECT_EQ(r.status, 0) << r.describe();
    }

    struct Sample {
        bool drawn;
        Reading reading;
    };
    // The window read back and the probe's cells decoded.
    Sample read(double since = 0.0) {
        const pixels::Image image = pixels::fromWindow(program->window());
        const double at = now() - since;
        if (image.width < 800 || image.height < 600) {
            return {false, {}};
        }
        auto value = [&](int cell) { return pixels::probeValue(image, cell); };
        const bool drawn = value(2) == 800 && value(3) == 600;  // dim
        const int mouseY = 600 - value(1);
        bool warp = false;
        const int mouseX = pixels::probeValue(image, 0, &warp);
        return {drawn, {at, warp, value(4) / 4.0, mouseX, mouseY}};
    }
    // Reads the window until a drawn frame satisfies `done` and returns
    // every drawn reading up to it; `guardSeconds` only ends a hang, and a
    // guard that runs out fails the test.
    std::vector<Reading> readUntil(const std::function<bool(const Reading &)> &done,
                                   double since = 0.0) {
        std::vector<Reading> readings;
        const double guard = now() + guardSeconds;
        while (now() < guard) {
            const Sample s = read(since);
            if (s.drawn) {
                readings.push_back(s.reading);
                if (done(s.reading)) {
                    return readings;
                }
            }
            // A breath between reads: reading the window back costs the
            // display and the machine what the program needs to draw.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no frame showed what was waited for within the guard of " << guardSeconds
                      << " s\n"
                      << describe(readings);
        return readings;
    }
    // Moves the pointer and waits until the frames show the program has seen
    // it (the motion makes its way through X and the event queue first), so
    // that what follows is not read against the old position.
    Reading moveAndWait(int x, int y) {
        program->moveTo(x, y);
        const std::vector<Reading> r =
            readUntil([&](const Reading &at) { return at.mouseX == x && at.mouseY == y; });
        return r.empty() ? Reading{} : r.back();
    }
    // Input the program handles in the order sent: a frame showing a pointer
    // move sent after some input is drawn after that input was handled.
    // Returns the readings up to the first frame that shows the marker.
    std::vector<Reading> markAndWait(double since) {
        program->moveTo(markerX, markerY);
        return readUntil(
            [&](const Reading &at) { return at.mouseX == markerX && at.mouseY == markerY; }, since);
    }

    static constexpr double guardSeconds = 300.0;
    static constexpr int markerX = 611;
    static constexpr int markerY = 77;
    ScratchDir dir;
    std::unique_ptr<Program> program;
};

TEST_F(Input, LeftClickRipplesFromThePointerAndFallsBack) {
    const Reading idle = moveAndWait(300, 200);
    EXPECT_FALSE(idle.warp) << idle;
    EXPECT_EQ(idle.mouseX, 300) << idle;
    EXPECT_EQ(idle.mouseY, 200) << "the shader gets 600 - y: " << idle;

    program->click(1);
    const double click = now();
    // Every frame until the ripple has come and gone.
    bool seenWarp = false;
    const std::vector<Reading> r = readUntil(
        [&](const Reading &at) {
            seenWarp = seenWarp || at.warp;
            return seenWarp && !at.warp;
        },
        click);
    const std::string all = describe(r);
    ASSERT_FALSE(r.empty());

    size_t first = r.size();  // first reading with warp on
    size_t peak = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].mouseX, 300) << all;
        EXPECT_EQ(r[i].mouseY, 200) << all;
        EXPECT_LE(r[i].radius, 305.0) << all;
        EXPECT_EQ(std::fmod(r[i].radius, 5.0), 0.0) << "whole ticks of 5 pixels\n" << all;
        if (!r[i].warp) {
            EXPECT_EQ(r[i].radius, 0.0) << all;
            continue;
        }
        first = std::min(first, i);
        if (r[i].radius > r[peak].radius) {
            peak = i;
        }
    }
    ASSERT_LT(first, r.size()) << "no ripple\n" << all;
    EXPECT_GE(r[peak].radius, 150.0) << "it spreads to about 300\n" << all;
    // Rising up to the peak, falling after it, then off.
    for (size_t i = first + 1; i <= peak; ++i) {
        EXPECT_GE(r[i].radius, r[i - 1].radius) << all;
    }
    bool fellBack = false;
    for (size_t i = peak + 1; i < r.size(); ++i) {
        if (r[i].warp) {
            EXPECT_LE(r[i].radius, r[i - 1].radius) << all;
            fellBack = fellBack || r[i].radius < r[peak].radius;
        }
    }
    EXPECT_TRUE(fellBack) << all;
    EXPECT_FALSE(r.back().warp) << all;
}

struct ButtonCase {
    int xButton;
    const char *what;
    bool starts;
};
void PrintTo(const ButtonCase &c, std::ostream *os) {
    *os << c.what;
}

class Buttons : public Input, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(Buttons, OnlyOddLibraryButtonsStartARipple) {
    const Reading seen = moveAndWait(420, 310);
    ASSERT_EQ(seen.mouseX, 420) << seen;
    program->click(GetParam().xButton);
    const double click = now();
    // The first frame that shows the marker comes after the click was
    // handled, so it shows the ripple if the click started one.
    std::vector<Reading> r = markAndWait(click);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().warp, GetParam().starts) << describe(r);
    if (GetParam().starts) {
        // And the ticks after it spread the ring.
        r = readUntil([](const Reading &at) { return !at.warp || at.radius >= 25.0; }, click);
        EXPECT_TRUE(r.back().warp) << describe(r);
    }
    EXPECT_EQ(r.back().mouseX, markerX);
    EXPECT_EQ(r.back().mouseY, markerY);
}

// X numbers the middle button 2 and the right 3; buttons 4 and 5 are the
// wheel (mouse-axes events), and X's 8 and 9 reach the program as 4 and 5.
INSTANTIATE_TEST_SUITE_P(
    Table, Buttons,
    ::testing::Values(ButtonCase{1, "Left", true}, ButtonCase{2, "Middle", true},
                      ButtonCase{3, "Right", false}, ButtonCase{4, "WheelUp", false},
                      ButtonCase{5, "WheelDown", false}, ButtonCase{8, "Button4", false},
                      ButtonCase{9, "Button5", true}),
    ::testing::PrintToStringParamName());

TEST_F(Input, OtherKeysChangeNothing) {
    const Reading seen = moveAndWait(200, 100);
    ASSERT_EQ(seen.mouseX, 200) << seen;
    ASSERT_EQ(seen.mouseY, 100) << seen;
    const double start = now();
    for (const char *key : {"space", "a", "Return", "F1", "Left"}) {
        program->key(key);
    }
    // Every frame until one shows the marker sent after the keys.
    const std::vector<Reading> r = markAndWait(start);
    ASSERT_FALSE(r.empty());
    for (const Reading &reading : r) {
        EXPECT_FALSE(reading.warp) << describe(r);
        EXPECT_EQ(reading.radius, 0.0);
    }
    EXPECT_TRUE(program->running()) << "only Escape quits";
}

TEST_F(Input, ClickDuringARippleRestartsItFromZero) {
    moveAndWait(400, 300);
    program->click(1);
    // Three quarters of a second of the timer between the two clicks: about
    // 45 ticks stand between them in the queue, so the second lands on a
    // growing ring of about 225 pixels however far behind real time the
    // queue runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(750));
    const double second = now();
    program->click(1);
    // The frames are counted from the second click by the timer itself: the
    // ticks queued after it are at most those the timer made since it was
    // sent, plus any the timer thread still owed at that moment (it catches
    // up on a late wake-up), which `owed` allows for. A busy machine only
    // draws and reads these frames later, which loosens the bounds below
    // and never breaks them.
    constexpr double owed = 15.0;  // ticks, a quarter of a second
    constexpr double tickSeconds = 1.0 / 60.0;
    // The first frame showing the marker, sent straight after the click, is
    // one of the new ring's: it is no larger than the ticks since allow.
    std::vector<Reading> r = markAndWait(second);
    ASSERT_FALSE(r.empty());
    const Reading marked = r.back();
    EXPECT_TRUE(marked.warp) << describe(r);
    EXPECT_LE(marked.radius, 5.0 * (1.0 + owed + marked.at / tickSeconds))
        << "the ring started again from 0 at the second click\n"
        << describe(r);
    // Then it runs its whole course, on in every frame, and goes off no
    // sooner than the 123rd tick after the second click: a lost click, a
    // ring that only turned back, or one restarted part-way ends sooner.
    const std::vector<Reading> rest = readUntil([](const Reading &at) { return !at.warp; }, second);
    r.insert(r.end(), rest.begin(), rest.end());
    ASSERT_FALSE(rest.empty());
    const std::string all = describe(r);
    // A queue far behind real time may still show frames from before the
    // first click; from the first ring on, it never goes off in between.
    size_t i = 0;
    while (i < r.size() && !r[i].warp) {
        ++i;
    }
    for (; i + 1 < r.size(); ++i) {
        EXPECT_TRUE(r[i].warp) << "the ring never goes off in between\n" << all;
        EXPECT_EQ(std::fmod(r[i].radius, 5.0), 0.0) << "whole ticks of 5 pixels\n" << all;
    }
    EXPECT_EQ(rest.back().radius, 0.0) << all;
    EXPECT_GE(rest.back().at, (122.0 - owed) * tickSeconds) << "a whole ripple after the click\n"
                                                            << all;
}

}  // namespace
