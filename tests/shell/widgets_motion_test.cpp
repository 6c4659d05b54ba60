// The widgets that move or wait: the tool list that folds away on a press over the toolbar, a
// delayed click, the spinner, a steady turn and a hover.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/quaternion.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/scene/transform.h"
#include "engine/ui/animation.h"
#include "engine/ui/image.h"
#include "shell/menu_widgets_motion.h"
#include "widgets_fixture.h"

namespace shell::testing {
namespace {

using engine::GameObject;
using engine::Time;
using engine::Vector2;
using engine::Vector3;

// Drives time-based widgets with frames of a fixed length, so each expected state follows from the
// number of steps and not from the machine's speed. Mouse input is queued before a Step, which
// takes it in and then runs the widgets. The tests compare objects switched on or off, event
// counts, angles and positions after each step. Time scale and the random seed are global, so the
// tests that depend on them set them before the widget is built.
class WidgetsMotionTest : public WidgetsTest {};

// Angles compared on the circle.
float AngleGap(float a, float b) {
    // The remainder lies between -180 and 180, so 359 and 1 degrees are 2 apart: 358 becomes -2.
    return std::fabs(std::remainder(a - b, 360.f));
}

TEST_F(WidgetsMotionTest, ButtonListFoldsOnlyAfterAPressOnTheToolBarAndItsAnimation) {
    constexpr Vector2 kOnToolBar{100, 50}, kOnOther{500, 50}, kOnNothing{400, 400};
    const struct Case {
        const char* name;
        Vector2 press;
        bool folds;
    } cases[] = {
        {"on the toolbar", kOnToolBar, true},
        {"on another element", kOnOther, false},
        {"on nothing", kOnNothing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetEngine();
        engine::Canvas* canvas = MakeCanvas();
        // The toolbar carries the name the controller defines, and nothing else here links the
        // two. Its image gives the press something to hit.
        Box(canvas->transform(), ButtonListController::kToolBarName, {0, 0, 300, 100})
            ->AddComponent<engine::Image>();
        Box(canvas->transform(), "Other", {400, 0, 300, 100})->AddComponent<engine::Image>();
        GameObject* list = Box(canvas->transform(), "List", {0, 500, 100, 100});
        GameObject* folded = Box(canvas->transform(), "Folded", {0, 500, 100, 100});
        folded->SetActive(false);
        auto* anim = list->AddComponent<engine::Animation>();
        auto clip = std::make_shared<engine::AnimationClip>(ButtonListController::kFoldClip);
        clip->AddKey("", engine::AnimationClip::Property::PositionY, 0, 0);
        // The last key makes the clip 0.25 seconds long, so it is still running after two steps of
        // 0.1 and over after three.
        clip->AddKey("", engine::AnimationClip::Property::PositionY, 0.25f, 200);
        anim->AddClip(clip);
        auto* controller = list->AddComponent<ButtonListController>();
        controller->getButton = folded;
        Step(0.1);

        MouseDown(c.press);
        Step(0.1);
        EXPECT_EQ(anim->IsPlaying(ButtonListController::kFoldClip), c.folds);
        EXPECT_TRUE(list->activeSelf()) << "the list stays while its animation plays";
        // The release comes while the clip is playing and must neither cut the fold short nor
        // cancel it.
        MouseUp(c.press);
        Step(0.1);
        EXPECT_TRUE(list->activeSelf());
        Step(0.1);
        Step(0.1);
        EXPECT_EQ(list->activeSelf(), !c.folds);
        EXPECT_EQ(folded->activeSelf(), c.folds);
    }
}

TEST_F(WidgetsMotionTest, ButtonListWithoutItsClipFoldsAtOnce) {
    engine::Canvas* canvas = MakeCanvas();
    Box(canvas->transform(), ButtonListController::kToolBarName, {0, 0, 300, 100})
        ->AddComponent<engine::Image>();
    GameObject* list = GameObject::Create("List");
    GameObject* folded = GameObject::Create("Folded");
    folded->SetActive(false);
    // The list has no Animation at all, so there is nothing to wait for and the swap must happen
    // in the very frame of the press.
    list->AddComponent<ButtonListController>()->getButton = folded;
    MouseDown({100, 50});
    Step(0.1);
    EXPECT_FALSE(list->activeSelf());
    EXPECT_TRUE(folded->activeSelf());
}

TEST_F(WidgetsMotionTest, DelayButtonEventRaisesAfterThreeTenthsEvenWhilePaused) {
    for (float timeScale : {1.f, 0.f}) {
        SCOPED_TRACE(timeScale);
        testsupport::ResetEngine();
        // At a time scale of 0 game time stands still, so the delay can only run out if it is
        // counted in real time.
        Time::timeScale = timeScale;
        auto* delayed = GameObject::Create("Button")->AddComponent<DelayButtonEvent>();
        int clicks = 0;
        delayed->click.AddListener([&] { ++clicks; });
        Step(0.1);
        delayed->OnClick();
        EXPECT_EQ(clicks, 0) << "never at once";
        // The later entries stay at 1, so a delay that kept raising the event after it ran out
        // would fail.
        const int expected[] = {0, 0, 1, 1, 1};  // after 0.1 .. 0.5 s
        for (int want : expected) {
            Step(0.1);
            EXPECT_EQ(clicks, want);
        }
    }
}

TEST_F(WidgetsMotionTest, RotateUiStartsAtItsRandomAngleAndTurnsClockwise) {
    engine::Random::InitState(1234);
    const int r = engine::Random::Range(0, 360);
    // The random number goes in as the raw z of a quaternion with w = 1, so it is not an angle in
    // degrees. Normalized, it turns by twice the arctangent of r: r = 1 gives 90 degrees, and
    // larger values crowd towards 180.
    const float start =
        engine::Quaternion(0, 0, static_cast<float>(r), 1).normalized().eulerAngles().z;
    // Seeding again makes the spinner draw the same number as the test did. A draw added between
    // here and the component would break the match.
    engine::Random::InitState(1234);
    GameObject* go = GameObject::Create("Spinner");
    go->AddComponent<RotateUI>();
    for (int frame = 1; frame <= 3; ++frame) {
        Step(0.1);  // 200 degrees a second: 20 a frame
        EXPECT_LT(AngleGap(go->transform()->localEulerAngles().z, start - 20.f * frame), 0.01f)
            << "frame " << frame;
    }
    Time::timeScale = 0;
    Step(0.1);
    EXPECT_LT(AngleGap(go->transform()->localEulerAngles().z, start - 60.f), 0.01f)
        << "a paused game holds the spinner";
}

TEST_F(WidgetsMotionTest, RotateTurnsItsTargetAndHoverFloatsAboutTheStart) {
    GameObject* turned = GameObject::Create("Turned");
    auto* rotate = GameObject::Create("Rotate")->AddComponent<Rotate>();
    rotate->eulerAngles = {0, 0, 90};
    rotate->rotationTransform = turned->transform();

    // As a scene builds it: the object placed, the component added, then its fields set.
    GameObject* floating = GameObject::Create("Floating");
    floating->transform()->setLocalPosition({5, 5, 0});
    auto* hover = floating->AddComponent<Hover>();
    // The component was added before its fields were set, so it has to take its starting point
    // later, from the transform given here.
    hover->hoverVector = {0, 10, 0};
    hover->hoverTransform = floating->transform();

    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        Step(0.5);
        EXPECT_LT(AngleGap(turned->transform()->localEulerAngles().z, 45.f * frame), 0.01f);
        // The offset is the hover vector times the sine of game time: at 1 second, 5 + 10 * 0.841
        // gives about 13.41. It is measured from the start, so offsets do not add up from frame to
        // frame.
        const Vector3 want{5, 5 + 10 * static_cast<float>(std::sin(Time::time)), 0};
        EXPECT_EQ(floating->transform()->localPosition(), want);
    }
    // If time stood at 0 the sine would be 0 as well, and a widget that never moved would pass the
    // loop.
    EXPECT_GT(Time::time, 1.0) << "the hover has moved away from its start";
}

}  // namespace
}  // namespace shell::testing
