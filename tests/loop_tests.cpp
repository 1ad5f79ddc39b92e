// The event loop's logic without a display: the ripple timeline, the handling
// of each kind of event, and which events make a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo.h"

namespace {

// Turns the fixture's phases, whole thirtieths of pi, into radians.
constexpr double pi = 3.141592653589793;

// Holds the ripple state that the loop's functions take by reference, starting idle, so a test can
// drive it with no queue, timer or display.
struct Ripple {
    float radius = 0.0f;
    float speed = 0.0f;
    float dt = 0.0f;
    bool warp = false;
    // Goes through handleEvent rather than setting the fields, so the timeline tests cover the
    // real response to a button. The pointer, redraw and quit results are thrown away.
    void click() {
        ALLEGRO_EVENT e{};
        e.type = ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
        e.mouse.button = 1;
        int x = 0, y = 0;
        bool redraw = false, quit = false;
        handleEvent(e, radius, speed, dt, warp, x, y, redraw, quit);
    }
    // Calls rippleStep directly, without timer events. A count of 0 leaves the state as the click
    // made it.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            rippleStep(radius, speed, dt, warp);
        }
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Ripple timeline
// ---------------------------------------------------------------------------
struct TimelineRow {
    // Ticks since the click. It is also the case's name through PrintTo, so no two rows may share
    // it.
    int tick;
    float radius;
    float speed;
    double phase;  // radians, exact
    bool warp;
};
void PrintTo(const TimelineRow &c, std::ostream *os) {
    *os << "tick" << c.tick;
}

// The rows of tests/fixtures/timeline.txt, the table the page's tests read too.
std::vector<TimelineRow> timeline() {
    // If the file can't be opened, the first getline fails and the list comes back empty, with no
    // error raised here.
    std::vector<TimelineRow> rows;
    std::ifstream file(FIXTURE_DIR "/timeline.txt");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        TimelineRow row{};
        // Kept as a whole number so that the table needs no rounded decimals: 10 stands for 10 *
        // pi / 30, about 1.0472 radians.
        int thirtieths = 0;
        int warp = 0;
        // The test for an empty line must come first, as it guards line[0]. The extraction is part
        // of the condition: a line that doesn't yield all five numbers is skipped silently, which
        // is why the row count is tested separately.
        if (line.empty() || line[0] == '#' ||
            !(in >> row.tick >> row.radius >> row.speed >> thirtieths >> warp)) {
            continue;
        }
        row.phase = thirtieths * pi / 30;
        row.warp = warp != 0;
        rows.push_back(row);
    }
    return rows;
}

class RippleTimeline : public ::testing::TestWithParam<TimelineRow> {};

// With no rows there would be no timeline cases to fail, so this plain test notices a lost table.
// It sets only a minimum; rows can be added freely.
TEST(RippleTimelineTable, HasItsRows) {
    EXPECT_GE(timeline().size(), 9U) << "tests/fixtures/timeline.txt is missing or cut";
}

// Radius and speed are compared exactly, since small multiples of 5 have no rounding error in a
// float. The phase is checked twice: it must equal phaseOf for that radius to the bit, and lie
// within 1e-6 of the table's own figure, so an error in phaseOf itself shows too.
TEST_P(RippleTimeline, ValuesAfterTickMatchTable) {
    const TimelineRow row = GetParam();
    Ripple r;
    r.click();
    r.ticks(row.tick);
    EXPECT_EQ(r.radius, row.radius);
    EXPECT_EQ(r.speed, row.speed);
    EXPECT_EQ(r.warp, row.warp);
    EXPECT_EQ(r.dt, phaseOf(row.radius));
    EXPECT_NEAR(r.dt, row.phase, 1e-6);
}

// The table is read when the cases are registered, before any test runs.
INSTANTIATE_TEST_SUITE_P(AfterClick, RippleTimeline, ::testing::ValuesIn(timeline()),
                         ::testing::PrintToStringParamName());

// A click restarts radius and speed but leaves the phase alone; the next tick computes it again
// from the new radius.
TEST(Ripple, ClickKeepsOldPhaseUntilNextTick) {
    Ripple r;
    r.click();
    r.ticks(70);
    const float before = r.dt;
    r.click();
    EXPECT_EQ(r.radius, 0.0f);
    EXPECT_EQ(r.speed, 5.0f);
    EXPECT_TRUE(r.warp);
    EXPECT_EQ(r.dt, before);
}

// Without a click the ring is off, and ticks alone must neither start it nor move any value.
TEST(Ripple, IdleTicksStayAtZero) {
    Ripple r;
    r.ticks(10);
    EXPECT_EQ(r.radius, 0.0f);
    EXPECT_EQ(r.speed, 0.0f);
    EXPECT_EQ(r.dt, 0.0f);
    EXPECT_FALSE(r.warp);
}

TEST(Ripple, ClickWhileGrowingOrShrinkingRestartsTimeline) {
    // The clicks fall at different stages of the ripple. At 5 pixels a tick, 61 ticks make 305,
    // the largest radius the invariants test allows, and 121 is one short of the last frame with
    // the ring on.
    for (int ticksBefore : {20, 61, 90, 121}) {
        Ripple r;
        r.click();
        r.ticks(ticksBefore);
        r.click();
        r.ticks(1);
        EXPECT_EQ(r.radius, 5.0f) << "clicked after " << ticksBefore;
        EXPECT_EQ(r.speed, 5.0f) << "clicked after " << ticksBefore;
        // With the tick above this makes 122 since the second click, and the ring is still on; the
        // 123rd turns it off. A click that failed to restart the count would end it sooner.
        r.ticks(121);
        EXPECT_TRUE(r.warp) << "a restarted ripple runs its full 122 frames";
        r.ticks(1);
        EXPECT_FALSE(r.warp);
    }
}

TEST(Ripple, InvariantsHoldOnEveryTick) {
    // How long it lasts is the timeline table's business.
    Ripple r;
    r.click();
    // 200 ticks go well past the 123rd, where the ring goes off, so both branches below are
    // exercised.
    for (int tick = 1; tick <= 200; ++tick) {
        r.ticks(1);
        if (r.warp) {
            EXPECT_TRUE(r.speed == 5.0f || r.speed == -5.0f) << "tick " << tick;
            EXPECT_GE(r.radius, 0.0f);
            EXPECT_LE(r.radius, 305.0f);
            EXPECT_EQ(std::fmod(r.radius, 5.0f), 0.0f) << "tick " << tick;
        } else {
            // Once off, the state must be back at the idle values, the phase included.
            EXPECT_EQ(r.radius, 0.0f);
            EXPECT_EQ(r.speed, 0.0f);
            EXPECT_EQ(r.dt, 0.0f);
        }
    }
}

// ---------------------------------------------------------------------------
// Handling of one event
// ---------------------------------------------------------------------------
namespace {

// The type sits at the start of every member of the event union, so it can be set here before a
// helper fills in the payload that belongs to it.
ALLEGRO_EVENT makeEvent(ALLEGRO_EVENT_TYPE type) {
    ALLEGRO_EVENT e{};
    e.type = type;
    return e;
}
ALLEGRO_EVENT key(int keycode) {
    ALLEGRO_EVENT e = makeEvent(ALLEGRO_EVENT_KEY_DOWN);
    e.keyboard.keycode = keycode;
    return e;
}
ALLEGRO_EVENT axes(int x, int y) {
    ALLEGRO_EVENT e = makeEvent(ALLEGRO_EVENT_MOUSE_AXES);
    e.mouse.x = x;
    e.mouse.y = y;
    return e;
}
// Position (11, 22) is a decoy: the button cases expect the pointer to stay at (7, 9), so a
// handler that copied it would fail them.
ALLEGRO_EVENT button(unsigned b) {
    ALLEGRO_EVENT e = makeEvent(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN);
    e.mouse.button = b;
    e.mouse.x = 11;  // the button's own position is never used
    e.mouse.y = 22;
    return e;
}

struct EventCase {
    const char *name;
    ALLEGRO_EVENT event;
    bool quit;
    // Set only for a tick; the test then also expects the ring to have moved one step.
    bool redraw;
    // Looked at before redraw when the test picks the values to expect.
    bool startsRipple;
    // The pointer expected afterwards; 7 and 9 mean that the event left it alone.
    int mouseX;
    int mouseY;
};
void PrintTo(const EventCase &c, std::ostream *os) {
    *os << c.name;
}

}  // namespace

class HandleEvent : public ::testing::TestWithParam<EventCase> {};

// Every case starts from a shrinking ripple with the pointer at (7, 9), so
// "no change" is visible in every field.
TEST_P(HandleEvent, ChangesExactlyWhatItShould) {
    const EventCase &c = GetParam();
    float radius = 200.0f, speed = -5.0f, dt = phaseOf(200.0f);
    bool warp = true;
    int mouseX = 7, mouseY = 9;
    bool redraw = false, quit = false;
    handleEvent(c.event, radius, speed, dt, warp, mouseX, mouseY, redraw, quit);

    EXPECT_EQ(quit, c.quit);
    EXPECT_EQ(redraw, c.redraw);
    EXPECT_EQ(mouseX, c.mouseX);
    EXPECT_EQ(mouseY, c.mouseY);
    // The ring stays on in every case. Since it is on from the start, a new ripple is recognised
    // by its radius of 0 and its speed of 5 instead.
    EXPECT_TRUE(warp);
    if (c.startsRipple) {
        EXPECT_EQ(radius, 0.0f);
        EXPECT_EQ(speed, 5.0f);
        // The phase still belongs to the old radius of 200, since no tick has followed the click.
        EXPECT_EQ(dt, phaseOf(200.0f));
    } else if (c.redraw) {  // a tick: one step of the shrinking ripple
        EXPECT_EQ(radius, 195.0f);
        EXPECT_EQ(speed, -5.0f);
        EXPECT_EQ(dt, phaseOf(195.0f));
    } else {
        EXPECT_EQ(radius, 200.0f);
        EXPECT_EQ(speed, -5.0f);
        EXPECT_EQ(dt, phaseOf(200.0f));
    }
}

// The three flags in each row are quit, redraw and startsRipple, in that order. Buttons 1, 3 and 5
// start a ripple, while 2 and 4 do nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, HandleEvent,
    ::testing::Values(EventCase{"Escape", key(ALLEGRO_KEY_ESCAPE), true, false, false, 7, 9},
                      EventCase{"OtherKey", key(ALLEGRO_KEY_SPACE), false, false, false, 7, 9},
                      EventCase{"KeyQ", key(ALLEGRO_KEY_Q), false, false, false, 7, 9},
                      EventCase{"EscapeKeyUp",
                                [] {
                                    ALLEGRO_EVENT e = key(ALLEGRO_KEY_ESCAPE);
                                    // Keeps the Escape keycode and changes only the type, so a
                                    // handler that looked at the keycode alone would wrongly quit.
                                    e.type = ALLEGRO_EVENT_KEY_UP;
                                    return e;
                                }(),
                                false, false, false, 7, 9},
                      EventCase{"EscapeChar",
                                [] {
                                    ALLEGRO_EVENT e = key(ALLEGRO_KEY_ESCAPE);
                                    // Holding Escape down must not count as further quit requests;
                                    // only the key-down event does.
                                    e.type = ALLEGRO_EVENT_KEY_CHAR;  // key repeat arrives as this
                                    return e;
                                }(),
                                false, false, false, 7, 9},
                      EventCase{"CloseRequest", makeEvent(ALLEGRO_EVENT_DISPLAY_CLOSE), true, false,
                                false, 7, 9},
                      EventCase{"AxesInside", axes(799, 599), false, false, false, 799, 599},
                      EventCase{"AxesNegative", axes(-40, -3), false, false, false, -40, -3},
                      EventCase{"AxesBeyond", axes(1200, 900), false, false, false, 1200, 900},
                      EventCase{"Button1", button(1), false, false, true, 7, 9},
                      EventCase{"Button2", button(2), false, false, false, 7, 9},
                      EventCase{"Button3", button(3), false, false, true, 7, 9},
                      EventCase{"Button4", button(4), false, false, false, 7, 9},
                      EventCase{"Button5", button(5), false, false, true, 7, 9},
                      EventCase{"ButtonUp",
                                [] {
                                    ALLEGRO_EVENT e = button(1);
                                    e.type = ALLEGRO_EVENT_MOUSE_BUTTON_UP;
                                    return e;
                                }(),
                                false, false, false, 7, 9},
                      EventCase{"Timer", makeEvent(ALLEGRO_EVENT_TIMER), false, true, false, 7, 9},
                      EventCase{"SwitchOut", makeEvent(ALLEGRO_EVENT_DISPLAY_SWITCH_OUT), false,
                                false, false, 7, 9},
                      EventCase{"UnknownType", makeEvent(1234), false, false, false, 7, 9}),
    ::testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// The loop: which events make a frame, with a real queue
// ---------------------------------------------------------------------------
namespace {

// One call of the draw callback, stored with its arguments in the order received.
struct Frame {
    bool warp;
    float radius;
    float dt;
    int mouseX;
    int mouseY;
};
// At namespace scope because eventLoop is given a plain function with no context argument, so
// recordFrame has nowhere else to put its results. Emptied before each test.
std::vector<Frame> frames;
ALLEGRO_TIMER *guardTimer = nullptr;
void recordFrame(bool warp, float radius, float dt, int mouseX, int mouseY) {
    // A frame made by the guard's tick ends a loop that has ignored every
    // quit request (unwinding through eventLoop, which holds no resources).
    if (guardTimer != nullptr && al_get_timer_count(guardTimer) > 0) {
        throw std::runtime_error("the loop ignored its quit requests");
    }
    frames.push_back({warp, radius, dt, mouseX, mouseY});
}

}  // namespace

class EventLoop : public ::testing::Test {
protected:
    // Timers and queues need the Allegro system, so it is installed once before the first test's
    // SetUp. No display is created.
    static void SetUpTestSuite() {
        ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
    }
    void SetUp() override {
        frames.clear();
        queue = al_create_event_queue();
        // Two separate sources let runLoop tell the test's events from its own guard by the source
        // recorded in each event.
        al_init_user_event_source(&source);
        al_init_user_event_source(&guardSource);
        al_register_event_source(queue, &source);
        al_register_event_source(queue, &guardSource);
        // A new timer is stopped; runLoop starts it just before the loop, so the time spent
        // queuing events doesn't count.
        guardTimer = al_create_timer(guardSeconds);
        ASSERT_NE(guardTimer, nullptr);
        al_register_event_source(queue, al_get_timer_event_source(guardTimer));
    }
    void TearDown() override {
        // Destroying the queue first unregisters its sources, so none of them is still attached
        // when it is destroyed in turn.
        al_destroy_event_queue(queue);
        al_destroy_timer(guardTimer);
        // recordFrame looks at this pointer, which must not be left pointing to a destroyed timer.
        guardTimer = nullptr;
        al_destroy_user_event_source(&source);
        al_destroy_user_event_source(&guardSource);
    }
    // Queues events of any type through a user source; the loop reads only
    // the type and payload, just as with the library's own sources.
    void push(ALLEGRO_EVENT e) {
        // Emitting fails if the source is registered with no queue. The queue keeps its own copy
        // of the event, so the local one may go out of scope.
        ASSERT_TRUE(al_emit_user_event(&source, &e, nullptr));
    }
    // Runs the loop over what the test queued and returns the types of the
    // events it left unread. Two guards keep a faulty loop from hanging the
    // suite: a quit request of their own queued last, where a loop that
    // misses the test's quit stops (and the test fails at once), and a
    // one-shot timer whose tick ends a loop that ignores quits altogether.
    std::vector<unsigned> runLoop() {
        // Sent from the other source after everything the test queued, so a loop that stops at the
        // test's own quit never reads it.
        ALLEGRO_EVENT guard = makeEvent(ALLEGRO_EVENT_DISPLAY_CLOSE);
        EXPECT_TRUE(al_emit_user_event(&guardSource, &guard, nullptr));
        al_start_timer(guardTimer);
        try {
            eventLoop(queue, recordFrame);
        } catch (const std::runtime_error &e) {
            // The failure is recorded without leaving the function, so the timer is still stopped
            // and the queue still emptied.
            ADD_FAILURE() << e.what();
        }
        al_stop_timer(guardTimer);
        std::vector<unsigned> unread;
        bool guardUnread = false;
        ALLEGRO_EVENT next;
        // Empties the queue, which also lets a test call runLoop again with a clean start. A tick
        // of the guard timer comes from neither source and is ignored.
        while (al_get_next_event(queue, &next)) {
            if (next.any.source == &guardSource) {
                guardUnread = true;
            } else if (next.any.source == &source) {
                unread.push_back(next.type);
            }
        }
        EXPECT_TRUE(guardUnread) << "the loop ran on past the test's quit request";
        return unread;
    }
    // For tests whose last queued event is the quit itself, so nothing of theirs may remain.
    void runUntilEmpty() {
        EXPECT_EQ(runLoop(), std::vector<unsigned>{}) << "events after the quit are left unread";
    }

    static constexpr double guardSeconds = 10.0;
    ALLEGRO_EVENT_QUEUE *queue = nullptr;
    ALLEGRO_EVENT_SOURCE source{};
    ALLEGRO_EVENT_SOURCE guardSource{};
};

TEST_F(EventLoop, FirstEventOfAnyTypeMakesAFrame) {
    // Not a tick, yet it makes a frame because it comes first. The frame already shows the new
    // position, so the event is handled before drawing. Escape then adds no second frame.
    push(axes(123, 45));
    push(key(ALLEGRO_KEY_ESCAPE));
    runUntilEmpty();
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(frames[0].mouseX, 123);
    EXPECT_EQ(frames[0].mouseY, 45);
    EXPECT_FALSE(frames[0].warp);
}

TEST_F(EventLoop, QuitAsFirstEventStillShowsOneFrame) {
    for (ALLEGRO_EVENT quitEvent :
         {key(ALLEGRO_KEY_ESCAPE), makeEvent(ALLEGRO_EVENT_DISPLAY_CLOSE)}) {
        // SetUp runs once per test, not once per pass, so the first pass's frame has to be cleared
        // here.
        frames.clear();
        push(quitEvent);
        push(makeEvent(ALLEGRO_EVENT_TIMER));  // must stay unread
        EXPECT_EQ(runLoop(), std::vector<unsigned>{ALLEGRO_EVENT_TIMER});
        EXPECT_EQ(frames.size(), 1U);
    }
}

TEST_F(EventLoop, LaterFramesComeOnlyFromTicks) {
    push(makeEvent(ALLEGRO_EVENT_TIMER));  // frame 1
    push(axes(10, 20));
    push(button(1));
    push(key(ALLEGRO_KEY_SPACE));
    push(makeEvent(1234));
    push(makeEvent(ALLEGRO_EVENT_TIMER));  // frame 2: shows the click and the motion
    // An even button must not restart the ring, so the tick after it carries the radius on from 5
    // to 10.
    push(button(2));
    push(makeEvent(ALLEGRO_EVENT_TIMER));  // frame 3
    push(key(ALLEGRO_KEY_ESCAPE));         // no frame
    runUntilEmpty();
    // Nine events give three frames: one for the first event and one for each later tick.
    ASSERT_EQ(frames.size(), 3U);
    EXPECT_FALSE(frames[0].warp);
    // No motion has been read yet, so the pointer is still at its starting value of 0.
    EXPECT_EQ(frames[0].mouseX, 0);
    EXPECT_EQ(frames[0].mouseY, 0);
    EXPECT_TRUE(frames[1].warp);
    EXPECT_EQ(frames[1].radius, 5.0f);
    EXPECT_EQ(frames[1].mouseX, 10);
    EXPECT_EQ(frames[1].mouseY, 20);
    EXPECT_EQ(frames[2].radius, 10.0f);
}

TEST_F(EventLoop, QueuedTicksAreWorkedOffOneByOne) {
    push(button(3));  // first event: a frame showing radius 0
    for (int i = 0; i < 3; ++i) {
        push(makeEvent(ALLEGRO_EVENT_TIMER));
    }
    push(makeEvent(ALLEGRO_EVENT_DISPLAY_CLOSE));
    runUntilEmpty();
    // One frame for the click and one for each of the three ticks, with radii 0, 5, 10 and 15. A
    // loop that merged waiting ticks would draw fewer, and the close request adds none.
    ASSERT_EQ(frames.size(), 4U);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(frames[i].warp);
        EXPECT_EQ(frames[i].radius, 5.0f * static_cast<float>(i)) << "frame " << i;
        // Frame 0 comes from the click, which keeps the old phase, here still the initial 0; the
        // later ones take theirs from the radius.
        EXPECT_EQ(frames[i].dt, i == 0 ? 0.0f : phaseOf(5.0f * static_cast<float>(i)));
    }
}
