// Swipe classification and the finger's world movement.
#include "board/swipe.h"
#include "board_fixture.h"

namespace board::testing {
namespace {

using engine::TouchPhase;
using engine::Vector2;

// Feeds made-up touches to a board's checkSwipe, and bare points to ClassifySwipe, to pin down
// which finger movements count as a swipe and how far they carry in the world. A touch with phase
// Began sets the starting point, so it has to come before the touch being judged. The table covers
// the direction, and the camera test covers the pixel distances and their conversion to world
// units.
engine::Touch MakeTouch(Vector2 pos, TouchPhase phase) {
    engine::Touch t;
    t.position = pos;
    t.phase = phase;
    return t;
}

struct SwipeCase {
    // Also the suffix of the generated test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    Vector2 to;  // from (100, 100)
    TouchPhase phase;
    Direction expected;
};

class SwipeTest : public BoardFixture, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(SwipeTest, Classifies) {
    const SwipeCase c = GetParam();
    auto* pc = MakeBoard(2, 2);
    EXPECT_EQ(pc->checkSwipe(MakeTouch(Vector2(100, 100), TouchPhase::Began)), Direction::None);
    EXPECT_EQ(pc->checkSwipe(MakeTouch(c.to, c.phase)), c.expected);
    // Asking again about the same touch gives the same answer.
    EXPECT_EQ(pc->checkSwipe(MakeTouch(c.to, c.phase)), c.expected);
}

// Both limits are strict: 25 px up or 10 px sideways is still no swipe. Past them the longer axis
// wins, 30 against 29 being vertical, and a tie of 40 and 40 gives None.
INSTANTIATE_TEST_SUITE_P(
    Table, SwipeTest,
    ::testing::Values(SwipeCase{"up24_is_a_tap", {100, 124}, TouchPhase::Ended, Direction::None},
                      SwipeCase{"up25_strict", {100, 125}, TouchPhase::Ended, Direction::None},
                      SwipeCase{"up26", {100, 126}, TouchPhase::Ended, Direction::Vertical},
                      SwipeCase{"down26", {100, 74}, TouchPhase::Moved, Direction::Vertical},
                      SwipeCase{"side11_up5", {111, 105}, TouchPhase::Moved, Direction::Horizontal},
                      SwipeCase{"left11", {89, 100}, TouchPhase::Ended, Direction::Horizontal},
                      SwipeCase{"side10", {110, 100}, TouchPhase::Moved, Direction::None},
                      SwipeCase{"diagonal_equal", {140, 140}, TouchPhase::Moved, Direction::None},
                      SwipeCase{"up30_side29", {129, 130}, TouchPhase::Moved, Direction::Vertical},
                      SwipeCase{"stationary", {100, 200}, TouchPhase::Stationary, Direction::None},
                      SwipeCase{"cancelled", {100, 200}, TouchPhase::Canceled, Direction::None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SwipeClassify, ThresholdsAreScreenPixels) {
    // The third argument limits sideways travel and the fourth vertical travel: 26 px up passes 25
    // but not 30.
    EXPECT_EQ(ClassifySwipe({0, 0}, {0, 26}, 10, 25), Direction::Vertical);
    EXPECT_EQ(ClassifySwipe({0, 0}, {0, 26}, 10, 30), Direction::None);
    EXPECT_EQ(ClassifySwipe({0, 0}, {11, 0}, 10, 25), Direction::Horizontal);
    EXPECT_EQ(ClassifySwipe({0, 0}, {11, 0}, 12, 25), Direction::None);
}

class SwipeWorldTest : public BoardFixture {};

TEST_F(SwipeWorldTest, PixelDistancesAndWorldMovement) {
    auto* pc = MakeBoard(2, 2);
    auto* camObj = engine::GameObject::Create("Main Camera");
    camObj->setTag("MainCamera");
    auto* cam = camObj->AddComponent<engine::Camera>();
    cam->orthographicSize = 3.6f;  // 720 px high: 100 px per unit
    camObj->transform()->setPosition(engine::Vector3(0, 0, -10));

    pc->checkSwipe(MakeTouch(Vector2(600, 300), TouchPhase::Began));
    pc->checkSwipe(MakeTouch(Vector2(650, 420), TouchPhase::Moved));
    EXPECT_FLOAT_EQ(pc->verticalMove(), 120.f);
    EXPECT_FLOAT_EQ(pc->horizontalValMove(), 50.f);
    EXPECT_NEAR(pc->vertisalMove(), 1.2f, 1e-4f);
    EXPECT_NEAR(pc->vertisalMove(), 0.f, 1e-6f);  // once, then nothing until the finger moves
    // The earlier 50 px to the right were never read, yet the result is -0.5: a new move replaces
    // the unread step, and is measured from the last position, not from the start.
    pc->checkSwipe(MakeTouch(Vector2(600, 420), TouchPhase::Moved));
    EXPECT_NEAR(pc->horisontalMove(), -0.5f, 1e-4f);
    EXPECT_NEAR(pc->horisontalMove(), 0.f, 1e-6f);
    EXPECT_EQ(pc->OnSwipeUp(), Direction::Vertical);
    EXPECT_EQ(pc->OnSwipeLeft(), Direction::Horizontal);
}

}  // namespace
}  // namespace board::testing
