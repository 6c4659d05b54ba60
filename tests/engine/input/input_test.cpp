/*
 * Plays scripted events into the static Input state and checks what a game would read back frame
 * by frame. The usual pattern is to queue events, call Input::BeginFrame to turn them into the
 * state of the new frame, then query that state. Tables of frames run in order against the same
 * state, so a row depends on the rows above it and cannot be moved or removed alone. Button, key
 * and touch changes are reported for one frame, and the first touch also plays the part of the
 * mouse.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/time.h"

using engine::Input;
using engine::KeyCode;
using engine::Time;
using engine::Touch;
using engine::TouchPhase;
using engine::Vector2;

namespace {

// Input keeps its state in statics, so it is cleared on both sides of a test: keys or touches left
// held would leak into the next one.
class InputTest : public ::testing::Test {
  protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

struct Press {
    bool held, down, up;
    bool operator==(const Press&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Press;
// without it a failure would print raw bytes.
void PrintTo(const Press& p, std::ostream* os) {
    *os << "{held " << p.held << ", down " << p.down << ", up " << p.up << "}";
}

Press Mouse0() {
    return {Input::GetMouseButton(0), Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0)};
}

struct TouchRow {
    int fingerId;
    TouchPhase phase;
    Vector2 position;
    Vector2 delta;
};

// Touches are matched by index, so their order counts too. The count is an ASSERT because the loop
// would otherwise compare rows with touches that are not there; it ends this helper, not the test
// that called it.
void ExpectTouches(const std::vector<TouchRow>& want, int frame) {
    ASSERT_EQ(Input::touchCount(), static_cast<int>(want.size())) << "frame " << frame;
    for (size_t i = 0; i < want.size(); ++i) {
        Touch t = Input::GetTouch(static_cast<int>(i));
        EXPECT_EQ(t.fingerId, want[i].fingerId) << "frame " << frame << " touch " << i;
        EXPECT_EQ(t.phase, want[i].phase) << "frame " << frame << " touch " << i;
        EXPECT_EQ(t.position, want[i].position) << "frame " << frame << " touch " << i;
        EXPECT_EQ(t.deltaPosition, want[i].delta) << "frame " << frame << " touch " << i;
    }
}

}  // namespace

TEST_F(InputTest, MouseButtonsGoDownAndUpForOneFrame) {
    struct Frame {
        std::function<void()> events;
        Press button0;
    };
    const Frame frames[] = {
        {[] {}, {false, false, false}},
        {[] { Input::QueueMouseButton(0, true); }, {true, true, false}},
        {[] {}, {true, false, false}},
        {[] { Input::QueueMouseButton(0, true); }, {true, false, false}},  // repeat: no new down
        {[] { Input::QueueMouseButton(0, false); }, {false, false, true}},
        {[] {}, {false, false, false}},
        // A click shorter than a frame is still seen, down and up together.
        {[] { Input::QueueMouseButton(0, true), Input::QueueMouseButton(0, false); },
         {false, true, true}},
        {[] {}, {false, false, false}},
        {[] { Input::QueueMouseButton(0, false); }, {false, false, false}},  // stray release
    };
    int n = 0;
    for (const Frame& f : frames) {
        f.events();
        Input::BeginFrame();
        EXPECT_EQ(Mouse0(), f.button0) << "frame " << n++;
    }
    Input::QueueMouseButton(1, true);
    Input::QueueMouseButton(7, true);  // out of range: ignored
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    // Presses are kept per button: button 1 going down leaves button 0 up.
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_FALSE(Input::GetMouseButton(-1));
}

TEST_F(InputTest, MousePositionAndScrollPerFrame) {
    // Two moves in a frame leave the last position, while two scrolls add up: 1 + 2 = 3.
    Input::QueueMouseMove({10, 20});
    Input::QueueMouseMove({30, 40});
    Input::QueueScroll({0, 1});
    Input::QueueScroll({0, 2});
    Input::BeginFrame();
    EXPECT_EQ(Input::mousePosition(), engine::Vector3(30, 40, 0));
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 3));
    Input::BeginFrame();
    EXPECT_EQ(Input::mousePosition(), engine::Vector3(30, 40, 0)) << "position stays";
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0)) << "scroll is per frame";
}

TEST_F(InputTest, KeysAndTextPerFrame) {
    struct Frame {
        std::function<void()> events;
        bool escHeld, escDown, escUp, ctrlHeld;
        std::string text;
    };
    // A key's down and up flags last one frame, held lasts until the release; Escape stays held in
    // the second row without an event of its own.
    const Frame frames[] = {
        {[] {
             Input::QueueKey(KeyCode::Escape, true), Input::QueueText("a"),
                 Input::QueueText("\xC3\xA9");
         },
         true, true, false, false, "a\xC3\xA9"},
        {[] { Input::QueueKey(KeyCode::LeftControl, true); }, true, false, false, true, ""},
        {[] { Input::QueueKey(KeyCode::Escape, false); }, false, false, true, true, ""},
        {[] { Input::QueueKey(KeyCode::LeftControl, false); }, false, false, false, false, ""},
    };
    int n = 0;
    for (const Frame& f : frames) {
        f.events();
        Input::BeginFrame();
        EXPECT_EQ(Input::GetKey(KeyCode::Escape), f.escHeld) << "frame " << n;
        EXPECT_EQ(Input::GetKeyDown(KeyCode::Escape), f.escDown) << "frame " << n;
        EXPECT_EQ(Input::GetKeyUp(KeyCode::Escape), f.escUp) << "frame " << n;
        EXPECT_EQ(Input::GetKey(KeyCode::LeftControl), f.ctrlHeld) << "frame " << n;
        EXPECT_EQ(Input::inputString(), f.text) << "frame " << n;
        ++n;
    }
    EXPECT_FALSE(Input::GetKey(KeyCode::None));

    Input::SetComposition("\xE3\x81\x8B");
    Input::BeginFrame();
    EXPECT_EQ(Input::compositionString(), "\xE3\x81\x8B") << "composition lasts until changed";
    // Setting the composition works at once: the empty string is read back with no BeginFrame
    // between.
    Input::SetComposition("");
    EXPECT_EQ(Input::compositionString(), "");
}

TEST_F(InputTest, ATouchGoesThroughItsPhasesOnceEach) {
    struct Frame {
        std::function<void()> events;
        std::vector<TouchRow> touches;
    };
    const Frame frames[] = {
        {[] {
             Input::QueueTouch(1, {10, 10}, TouchPhase::Began);
         },
         {{1, TouchPhase::Began, {10, 10}, {0, 0}}}},
        {[] {}, {{1, TouchPhase::Stationary, {10, 10}, {0, 0}}}},
        {[] {
             // The delta is measured from the position of the frame before: 15 - 10 = 5 and 12 -
             // 10 = 2.
             Input::QueueTouch(1, {15, 12}, TouchPhase::Moved);
         },
         {{1, TouchPhase::Moved, {15, 12}, {5, 2}}}},
        // Several moves in one frame: one Moved, delta since the last frame.
        {[] {
             Input::QueueTouch(1, {20, 12}, TouchPhase::Moved),
                 Input::QueueTouch(1, {25, 12}, TouchPhase::Moved);
         },
         {{1, TouchPhase::Moved, {25, 12}, {10, 0}}}},
        // A "move" to the same place is no move.
        {[] {
             Input::QueueTouch(1, {25, 12}, TouchPhase::Moved);
         },
         {{1, TouchPhase::Stationary, {25, 12}, {0, 0}}}},
        {[] {
             // The last position still counts: the release brings a delta of 26 - 25 = 1, and the
             // touch is listed for this one frame before it is gone.
             Input::QueueTouch(1, {26, 12}, TouchPhase::Ended);
         },
         {{1, TouchPhase::Ended, {26, 12}, {1, 0}}}},
        {[] {}, {}},
        {[] {
             Input::QueueTouch(1, {27, 12}, TouchPhase::Moved);
         },  // late move of a gone touch
         {{1, TouchPhase::Began, {27, 12}, {0, 0}}}},
        {[] {
             Input::QueueTouch(1, {27, 12}, TouchPhase::Canceled);
         },
         {{1, TouchPhase::Canceled, {27, 12}, {0, 0}}}},
        {[] {}, {}},
    };
    int n = 0;
    for (const Frame& f : frames) {
        f.events();
        Input::BeginFrame();
        ExpectTouches(f.touches, n++);
    }
}

TEST_F(InputTest, ATapInsideOneFrameIsStillBeganThenEnded) {
    struct Frame {
        std::function<void()> events;
        std::vector<TouchRow> touches;
        Press button0;
    };
    const Frame frames[] = {
        {[] {
             // Began and Ended cannot share one frame, so the end is held back until the next. The
             // touch shows the latest position, {6, 5}, from the start, which makes both deltas
             // zero; the button goes down and up over the same two frames.
             Input::QueueTouch(3, {5, 5}, TouchPhase::Began),
                 Input::QueueTouch(3, {6, 5}, TouchPhase::Ended);
         },
         {{3, TouchPhase::Began, {6, 5}, {0, 0}}},
         {true, true, false}},
        {[] {}, {{3, TouchPhase::Ended, {6, 5}, {0, 0}}}, {false, false, true}},
        {[] {}, {}, {false, false, false}},
    };
    int n = 0;
    for (const Frame& f : frames) {
        f.events();
        Input::BeginFrame();
        ExpectTouches(f.touches, n);
        EXPECT_EQ(Mouse0(), f.button0) << "frame " << n++;
    }
}

TEST_F(InputTest, TheFirstTouchDrivesTheMouse) {
    struct Frame {
        std::function<void()> events;
        int touchCount;
        Press button0;
        Vector2 mouse;
    };
    const Frame frames[] = {
        {[] {
             Input::QueueTouch(7, {100, 50}, TouchPhase::Began);
         },
         1,
         {true, true, false},
         {100, 50}},
        {[] {
             // The first finger keeps hold of the mouse; the second adds to the count but neither
             // presses nor moves it.
             Input::QueueTouch(7, {110, 60}, TouchPhase::Moved),
                 Input::QueueTouch(8, {300, 300}, TouchPhase::Began);
         },
         2,
         {true, false, false},
         {110, 60}},
        // The second finger moving does not move the mouse.
        {[] {
             Input::QueueTouch(8, {310, 300}, TouchPhase::Moved);
         },
         2,
         {true, false, false},
         {110, 60}},
        {[] {
             // An ended touch still counts in its last frame, so there are 2 touches while the
             // button already goes up.
             Input::QueueTouch(7, {111, 60}, TouchPhase::Ended);
         },
         2,
         {false, false, true},
         {111, 60}},
        // The remaining finger does not press the button again; the pointer follows it.
        {[] {}, 1, {false, false, false}, {310, 300}},
        {[] {
             Input::QueueTouch(8, {320, 300}, TouchPhase::Ended);
         },
         1,
         {false, false, false},
         {320, 300}},
        {[] {}, 0, {false, false, false}, {320, 300}},
        {[] {
             // With no touch left, the next one to begin is a first touch again and presses the
             // button.
             Input::QueueTouch(9, {1, 2}, TouchPhase::Began);
         },
         1,
         {true, true, false},
         {1, 2}},
    };
    int n = 0;
    for (const Frame& f : frames) {
        f.events();
        Input::BeginFrame();
        EXPECT_EQ(Input::touchCount(), f.touchCount) << "frame " << n;
        EXPECT_EQ(Mouse0(), f.button0) << "frame " << n;
        EXPECT_EQ(Input::mousePosition(), engine::Vector3(f.mouse)) << "frame " << n;
        ++n;
    }
}

TEST_F(InputTest, TwoFingersKeepTheirOrderAndOwnDeltas) {
    Input::QueueTouch(1, {0, 0}, TouchPhase::Began);
    Input::QueueTouch(2, {100, 0}, TouchPhase::Began);
    Input::BeginFrame();
    // The moves come in reverse, yet the list keeps the order in which the touches began.
    Input::QueueTouch(2, {90, 0}, TouchPhase::Moved);
    Input::QueueTouch(1, {10, 0}, TouchPhase::Moved);
    Input::BeginFrame();
    ExpectTouches(
        {{1, TouchPhase::Moved, {10, 0}, {10, 0}}, {2, TouchPhase::Moved, {90, 0}, {-10, 0}}}, 1);
    // The pinch test of the camera: previous distance from position - delta.
    Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
    // Before this frame the fingers stood at 10 - 10 = 0 and 90 + 10 = 100, so 100 apart; now it
    // is 90 - 10 = 80.
    EXPECT_FLOAT_EQ(((a.position - a.deltaPosition) - (b.position - b.deltaPosition)).magnitude(),
                    100);
    EXPECT_FLOAT_EQ((a.position - b.position).magnitude(), 80);
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0) << "out of range reads as an empty touch";
    EXPECT_EQ(Input::touches().size(), 2u);
}

TEST_F(InputTest, AQuickSecondTapNearTheFirstCountsTwo) {
    // One tap takes three frames: begin, end, and an empty one that lets the touch leave the list.
    // tapCount is read in the first, with the touch at index 0. The clock moves through
    // Time::BeginFrame, which is not called here, so taps follow each other with no time between
    // them unless the test advances it.
    auto tap = [](Vector2 at) {
        Input::QueueTouch(1, at, TouchPhase::Began);
        Input::BeginFrame();
        int count = Input::GetTouch(0).tapCount;
        Input::QueueTouch(1, at, TouchPhase::Ended);
        Input::BeginFrame();
        Input::BeginFrame();
        return count;
    };
    EXPECT_EQ(tap({50, 50}), 1);
    // The offset of (5, 2), about 5.4 long, is near enough to count as the same spot.
    EXPECT_EQ(tap({55, 52}), 2);
    EXPECT_EQ(tap({500, 500}), 1) << "far away starts over";
    // Time is the frame clock's: a second of frames later (run in no time at all by a test)
    // it is a new tap.
    Time::BeginFrame(1.0);
    EXPECT_EQ(tap({500, 500}), 1);
    Time::BeginFrame(0.1);
    EXPECT_EQ(tap({500, 500}), 2);
    // The fixture resets Input but not Time, so the clock is put back here.
    Time::Reset();
}

TEST_F(InputTest, ResetForgetsEverything) {
    Input::QueueMouseButton(0, true);
    Input::QueueTouch(1, {1, 1}, TouchPhase::Began);
    Input::QueueKey(KeyCode::A, true);
    Input::BeginFrame();
    Input::SetTouchSupported(true);
    EXPECT_TRUE(Input::touchSupported());
    Input::Reset();
    // A frame has to run after the reset, so that a button, key or touch that survived it would
    // show up.
    Input::BeginFrame();
    EXPECT_EQ(Mouse0(), (Press{false, false, false}));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetKey(KeyCode::A));
    EXPECT_FALSE(Input::touchSupported());
}
