// Orientation rules, phone or tablet, the frame-rate target and the turn events raised one
// frame after the screen changed between portrait and landscape.
#include "gameplay/great_screen_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "tests/support/engine_reset.h"

namespace gameplay::testing {
namespace {

using engine::Screen;
using engine::ScreenOrientation;

// Starts each test on an upright 1080 x 2400 screen and records the turn events. Tests that need
// another starting shape set it before making the manager.
class GreatScreenManagerTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Screen::SetSize(1080, 2400);
        Screen::dpi = 400;
    }
    void TearDown() override {
        EngineTest::TearDown();
        // Waking a manager writes this global and one test sets it to 30, so it is put back for
        // whatever runs next.
        engine::Application::targetFrameRate = 60;
    }

    // A manager built inactive so its settings are in place when it wakes; the turn events are
    // recorded in order.
    GreatScreenManager* Make(bool horizontal, bool vertical) {
        auto* go = engine::GameObject::Create("ScreenManager");
        go->SetActive(false);
        auto* m = go->AddComponent<GreatScreenManager>();
        m->horizontal = horizontal;
        m->vertical = vertical;
        // The listeners write to the fixture, so events from all managers made in one test land in
        // the same list.
        m->horizontalEvent.AddPersistentListener([this] { events.push_back("horizontal"); });
        m->verticalEvent.AddPersistentListener([this] { events.push_back("vertical"); });
        go->SetActive(true);
        return m;
    }
    static void Frame() { engine::World::RunFrame(1.0 / 60.0); }

    // Never cleared within a test, so expected lists and sizes count everything raised since the
    // test began.
    std::vector<std::string> events;
};

// The complete screen state that a pair of switches should produce. Tests fill it by position, so
// the order of the fields matters.
struct Allowed {
    ScreenOrientation orientation;
    bool portrait, portraitUpsideDown, landscapeLeft, landscapeRight;
};

// Uses EXPECT throughout, so one wrong pair reports all its differing settings and not just the
// first.
void ExpectScreen(const Allowed& want) {
    EXPECT_EQ(Screen::orientation, want.orientation);
    EXPECT_EQ(Screen::autorotateToPortrait, want.portrait);
    EXPECT_EQ(Screen::autorotateToPortraitUpsideDown, want.portraitUpsideDown);
    EXPECT_EQ(Screen::autorotateToLandscapeLeft, want.landscapeLeft);
    EXPECT_EQ(Screen::autorotateToLandscapeRight, want.landscapeRight);
}

// Equal switches give the same result: both off is treated as both on, so a manager never leaves
// the screen without an allowed orientation. Upside-down portrait stays off in all four cases.
TEST_F(GreatScreenManagerTest, TheFourSwitchPairsAllowTheirOrientations) {
    const Allowed landscapeOnly{ScreenOrientation::LandscapeLeft, false, false, true, false};
    const Allowed portraitOnly{ScreenOrientation::Portrait, true, false, false, false};
    const Allowed automatic{ScreenOrientation::AutoRotation, true, false, true, true};
    struct Case {
        bool horizontal, vertical;
        Allowed want;
    };
    const Case cases[] = {{true, false, landscapeOnly},
                          {false, true, portraitOnly},
                          {true, true, automatic},
                          {false, false, automatic}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "horizontal " << c.horizontal << " vertical " << c.vertical);
        // Start from the opposite of what is wanted so a manager that does nothing fails.
        Screen::orientation = c.want.orientation == ScreenOrientation::Portrait
                                  ? ScreenOrientation::LandscapeLeft
                                  : ScreenOrientation::Portrait;
        Screen::autorotateToPortrait = !c.want.portrait;
        Screen::autorotateToLandscapeLeft = !c.want.landscapeLeft;
        Screen::autorotateToLandscapeRight = !c.want.landscapeRight;
        // No case wants this one, so true is the opposite for all of them.
        Screen::autorotateToPortraitUpsideDown = true;
        // Managers from earlier cases stay in the world, but no frame runs in this test, so only
        // the waking of the new one changes the screen.
        Make(c.horizontal, c.vertical);  // waking applies the switches
        ExpectScreen(c.want);
    }
}

// Walks through all four switch pairs on one living manager. No frame runs between a setter and
// its check, so each setter must apply the result at once.
TEST_F(GreatScreenManagerTest, TheSettersChangeOneSwitchAndApplyIt) {
    GreatScreenManager* m = Make(false, true);
    ExpectScreen({ScreenOrientation::Portrait, true, false, false, false});
    // The game controller allows landscape while a puzzle is played...
    m->SetHorizontalOrientation(true);
    EXPECT_TRUE(m->horizontal);
    ExpectScreen({ScreenOrientation::AutoRotation, true, false, true, true});
    // ...and returns to portrait for the finish screen.
    m->SetHorizontalOrientation(false);
    ExpectScreen({ScreenOrientation::Portrait, true, false, false, false});
    // Both switches are off now, which falls back to automatic turning. Switching horizontal on
    // next leaves it as the only one, hence landscape.
    m->SetVerticalOrientation(false);
    EXPECT_FALSE(m->vertical);
    ExpectScreen({ScreenOrientation::AutoRotation, true, false, true, true});
    m->SetHorizontalOrientation(true);
    ExpectScreen({ScreenOrientation::LandscapeLeft, false, false, true, false});
}

TEST_F(GreatScreenManagerTest, WakingSetsTheFrameRateTo60) {
    // Starts from a value other than 60, since the usual setting would let a manager that does
    // nothing pass.
    engine::Application::targetFrameRate = 30;
    Make(true, true);
    EXPECT_EQ(engine::Application::targetFrameRate, 60);
}

// Both conditions must hold. The quotient is the long side over the short side in whole numbers:
// 2048 / 1536 gives 1 and may be a tablet, 2400 / 1080 gives 2 and is a phone even at 6.58 inches.
TEST_F(GreatScreenManagerTest, TabletsAreLargeScreensLessThanTwiceAsLongAsWide) {
    struct Case {
        int width, height;
        float dpi;
        int type;
        float inches;
    };
    const Case cases[] = {
        {2048, 1536, 264, GreatScreenManager::Tablet, 9.70f},  // quotient 1
        {1536, 2048, 264, GreatScreenManager::Tablet, 9.70f},  // the same, upright
        {2400, 1080, 400, GreatScreenManager::Phone, 6.58f},   // large enough, quotient 2
        {1080, 2400, 400, GreatScreenManager::Phone, 6.58f},
        {1920, 1200, 160, GreatScreenManager::Tablet, 14.15f},
        {1920, 1200, 400, GreatScreenManager::Phone, 5.66f},  // quotient 1, too small
        {2600, 1600, 520, GreatScreenManager::Phone, 5.87f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.dpi);
        Screen::SetSize(c.width, c.height);
        Screen::dpi = c.dpi;
        // The diagonal in pixels over the dpi: 2048 x 1536 has a diagonal of 2560, and 2560 / 264
        // = 9.697. The expected values are rounded to two places, hence the tolerance.
        EXPECT_NEAR(GreatScreenManager::DeviceDiagonalSizeInInches(), c.inches, 0.01f);
        EXPECT_EQ(GreatScreenManager::GetDeviceType(), c.type);
    }
}

// The sides give a quotient of 1, so size alone decides. The diagonal is about 2497 pixels, and
// the two densities fall just either side of the limit.
TEST_F(GreatScreenManagerTest, TheDiagonalMustBeMoreThanSixAndAHalfInches) {
    // 1950 x 1560 px is 6.5 inches exactly at 384.2 dpi; a little denser and it is a phone.
    Screen::SetSize(1950, 1560);
    Screen::dpi = 390;  // 6.40 inches
    EXPECT_EQ(GreatScreenManager::GetDeviceType(), GreatScreenManager::Phone);
    Screen::dpi = 380;  // 6.57 inches
    EXPECT_EQ(GreatScreenManager::GetDeviceType(), GreatScreenManager::Tablet);
}

// A portrait opening counts as a turn: the first frame notices it and the second raises the event.
// The ten further frames show that it is not repeated while the screen stays as it is.
TEST_F(GreatScreenManagerTest, ASceneOpenedInPortraitRaisesVerticalOnceAFrameAfterItsFirst) {
    Screen::SetSize(1080, 2400);
    Make(true, true);
    Frame();
    EXPECT_TRUE(events.empty()) << "raised in the frame that saw the screen";
    Frame();
    EXPECT_EQ(events, std::vector<std::string>{"vertical"});
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(events, std::vector<std::string>{"vertical"});
}

TEST_F(GreatScreenManagerTest, EachTurnRaisesExactlyOneEventOneFrameLater) {
    Screen::SetSize(2400, 1080);
    GreatScreenManager* m = Make(true, true);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(events.empty()) << "a scene opened in landscape waits for the device to turn";
    // The flag marks an event that is due in the next frame. Here it must still be off after five
    // frames, because a landscape opening makes nothing due.
    EXPECT_FALSE(m->lateOrientation);

    Screen::SetSize(1080, 2400);
    Frame();
    // The frame that sees the turn only sets the flag; the listeners hear of it in the frame
    // after.
    EXPECT_TRUE(m->lateOrientation);
    EXPECT_TRUE(events.empty());
    Frame();
    EXPECT_EQ(events, std::vector<std::string>{"vertical"});
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(events.size(), 1u);

    Screen::SetSize(2400, 1080);
    Frame();
    EXPECT_EQ(events.size(), 1u);
    Frame();
    EXPECT_EQ(events, (std::vector<std::string>{"vertical", "horizontal"}));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(events.size(), 2u);
}

// Portrait is seen in one frame but gone before its event is raised, so vertical never appears in
// the list. Two frames follow the turn back: one for the event already due and one for the event
// of the turn back itself.
TEST_F(GreatScreenManagerTest, ATurnUndoneWithinAFrameRaisesTheOrientationItEndedIn) {
    Screen::SetSize(2400, 1080);
    Make(true, true);
    Frame();
    Screen::SetSize(1080, 2400);
    Frame();                      // seen as portrait: an event is due next frame
    Screen::SetSize(2400, 1080);  // turned back before it was raised
    Frame();
    Frame();
    // The due event names the screen as it is when raised, and the turn back raises its own.
    EXPECT_EQ(events, (std::vector<std::string>{"horizontal", "horizontal"}));
}

TEST_F(GreatScreenManagerTest, SourceReturnsTheSceneInstanceOrMakesABareOne) {
    GreatScreenManager* inScene = Make(false, true);
    EXPECT_EQ(GreatScreenManager::Source(), inScene);
    // Removes the scene's manager, so the next Source call has none to return. inScene must not be
    // used after this.
    testsupport::ResetEngine();
    GreatScreenManager* bare = GreatScreenManager::Source();
    ASSERT_NE(bare, nullptr);
    // The scene's manager had horizontal off, so finding both switches on shows that this is a new
    // one with its default settings.
    EXPECT_TRUE(bare->horizontal);
    EXPECT_TRUE(bare->vertical);
    EXPECT_EQ(GreatScreenManager::Source(), bare) << "made once, then shared";
}

}  // namespace
}  // namespace gameplay::testing
