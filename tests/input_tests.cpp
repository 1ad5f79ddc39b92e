// Real input through the real event path: the kit drives the pointer, buttons
// and keys of the running program on a private Xvfb through XTEST, as real
// devices would, and the window read back with the probe shader pair shows
// what the shader received. Wall-clock timing on a
// shared machine is loose, so these check order and ranges, never counts of
// frames; the tick-by-tick timeline is the unit tests' job.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
        program = std::make_unique<Program>(harness::in(dir.path));
        ASSERT_TRUE(program->start()) << program->finish().describe();
        // Wait until the loop draws: the first frame shows the probe cells.
        for (int i = 0; i < 100 && !read().drawn; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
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
    // Moves the pointer and waits until the frames show the program has seen
    // it (the motion makes its way through X and the event queue first), so
    // that what follows is not read against the old position.
    Reading moveAndWait(int x, int y) {
        program->moveTo(x, y);
        const double start = now();
        Reading latest{};
        while (now() - start < 5.0 && !(latest.mouseX == x && latest.mouseY == y)) {
            const Sample s = read(start);
            if (s.drawn) {
                latest = s.reading;
            }
        }
        return latest;
    }
    // Reads the window repeatedly for the given time.
    std::vector<Reading> watch(double seconds, double since) {
        std::vector<Reading> readings;
        const double end = now() + seconds;
        while (now() < end) {
            const Sample s = read(since);
            if (s.drawn) {
                readings.push_back(s.reading);
            }
        }
        return readings;
    }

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
    const std::vector<Reading> r = watch(4.0, click);
    const std::string all = describe(r);
    ASSERT_FALSE(r.empty());

    size_t first = r.size();  // first reading with warp on
    size_t peak = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].mouseX, 300) << all;
        EXPECT_EQ(r[i].mouseY, 200) << all;
        EXPECT_LE(r[i].radius, 305.0) << all;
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
    EXPECT_LT(r[first].at, 1.0) << "the ripple starts with the next ticks\n" << all;
    EXPECT_GE(r[peak].radius, 250.0) << "it spreads to about 300\n" << all;
    // Rising up to the peak, falling after it, then off.
    for (size_t i = first + 1; i <= peak; ++i) {
        EXPECT_GE(r[i].radius, r[i - 1].radius) << all;
    }
    bool fellBack = false;
    double lastWarp = r[first].at;
    for (size_t i = peak + 1; i < r.size(); ++i) {
        if (r[i].warp) {
            EXPECT_LE(r[i].radius, r[i - 1].radius) << all;
            fellBack = fellBack || r[i].radius < r[peak].radius - 100.0;
            lastWarp = r[i].at;
        }
    }
    EXPECT_TRUE(fellBack) << all;
    // 122 ticks with warp on, about 2.03 s: never shorter than the timer
    // allows (less a dump interval at each end), and over before the watch ends.
    EXPECT_GE(lastWarp - r[first].at, 1.6) << all;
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
    const std::vector<Reading> r = watch(0.7, click);
    bool warped = false;
    for (const Reading &reading : r) {
        warped = warped || reading.warp;
    }
    EXPECT_EQ(warped, GetParam().starts) << describe(r);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().mouseX, 420);
    EXPECT_EQ(r.back().mouseY, 310);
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
    const std::vector<Reading> r = watch(0.6, start);
    ASSERT_FALSE(r.empty());
    for (const Reading &reading : r) {
        EXPECT_FALSE(reading.warp) << describe(r);
        EXPECT_EQ(reading.radius, 0.0);
        EXPECT_EQ(reading.mouseX, 200);
        EXPECT_EQ(reading.mouseY, 100);
    }
    EXPECT_TRUE(program->running()) << "only Escape quits";
}

TEST_F(Input, ClickDuringARippleRestartsItFromZero) {
    moveAndWait(400, 300);
    program->click(1);
    const double first = now();
    // Let the ring spread to at least 150 pixels.
    Reading latest{};
    while (now() - first < 3.0 && !(latest.warp && latest.radius >= 150.0)) {
        const Sample s = read(first);
        if (s.drawn) {
            latest = s.reading;
        }
    }
    ASSERT_GE(latest.radius, 150.0) << latest;
    program->click(1);
    const double second = now();
    const std::vector<Reading> r = watch(0.8, second);
    ASSERT_GE(r.size(), 2U);
    // The first dump may still show the ring before the click was handled.
    size_t lowest = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_TRUE(r[i].warp) << describe(r);
        if (r[i].radius < r[lowest].radius) {
            lowest = i;
        }
    }
    EXPECT_LT(r[lowest].radius, 100.0) << "restarted from 0\n" << describe(r);
    EXPECT_GT(r.back().radius, r[lowest].radius) << "and growing again\n" << describe(r);
}

}  // namespace
