// Toggles: a tap flips them and reports it, a group keeps one on, and the animated switch
// slides, fades its track and remembers its state as "Toggle" + its name.
#include <unistd.h>

#include <filesystem>

#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "tests/support/temp_data_dir.h"
#include "ui_fixture.h"

namespace engine::testing {
namespace {

// Runs toggles through simulated mouse input, one frame at a time, and checks both their state and
// what they show. Each test builds its toggles on the canvas made in SetUp, then presses and
// releases at a point inside a toggle's box. The tests cover change reports, a group's hold on its
// members, and a sliding switch that reads and writes a stored preference.
class UiToggleTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas();
    }
    void TearDown() override { UiTest::TearDown(); }
    Toggle* MakeToggle(const std::string& name, Rect r) {
        GameObject* go = Box(canvas->transform(), name, r);
        go->AddComponent<Image>();
        GameObject* mark = Box(go->transform(), "Checkmark", {5, 5, r.width - 10, r.height - 10});
        auto* t = go->AddComponent<Toggle>();
        t->graphic = mark->AddComponent<Image>();
        return t;
    }
    // Press and release each get their own frame, so the toggle has handled the whole tap by the
    // time this returns.
    void Tap(Vector2 p) {
        MouseDown(p);
        Frame();
        MouseUp(p);
        Frame();
    }
    testsupport::TempDataDir dataDir_;
    Canvas* canvas = nullptr;
};

TEST_F(UiToggleTest, TapFlipsAndReportsAndTheMarkFollows) {
    Toggle* t = MakeToggle("Sounds", {100, 100, 60, 60});
    std::vector<bool> seen;
    t->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
    Frame();
    EXPECT_FALSE(t->isOn());
    EXPECT_NEAR(t->graphic->tint().a, 0, 1e-5f);
    Tap({130, 130});
    EXPECT_TRUE(t->isOn());
    // The state is checked right after the tap, but the mark gets ten more frames to reach full
    // alpha.
    Frame(10);
    EXPECT_NEAR(t->graphic->tint().a, 1, 1e-5f);
    Tap({130, 130});
    EXPECT_FALSE(t->isOn());
    // Turned on silently, then tapped while disabled: neither step may add to the reports, so the
    // list below holds just the two earlier taps.
    t->SetIsOnWithoutNotify(true);
    t->setInteractable(false);
    Tap({130, 130});
    EXPECT_TRUE(t->isOn());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(UiToggleTest, GroupKeepsExactlyOneOn) {
    auto* group = GameObject::Create("Group")->AddComponent<ToggleGroup>();
    Toggle* a = MakeToggle("A", {0, 0, 50, 50});
    Toggle* b = MakeToggle("B", {100, 0, 50, 50});
    // Switched on before joining, so the group starts with one member on.
    a->setIsOn(true);
    a->setGroup(group);
    b->setGroup(group);
    Frame();
    Tap({125, 25});
    EXPECT_TRUE(b->isOn());
    EXPECT_FALSE(a->isOn());
    Tap({125, 25});  // the last one on stays on
    EXPECT_TRUE(b->isOn());
    group->allowSwitchOff = true;
    Tap({125, 25});
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(UiToggleTest, AnimatedSwitchSlidesAndRemembersItsState) {
    // Stored before the first frame, since the switch has taken up the saved state by the end of
    // it.
    Prefs::SetInt("ToggleToggleMusic", 1);
    Toggle* t = MakeToggle("ToggleMusic", {100, 100, 100, 50});
    GameObject* knob = Box(t->transform(), "Knob", {0, 0, 40, 40});
    auto* sw = t->gameObject()->AddComponent<ToggleSwitch>();
    sw->handle = RectTransform::Of(knob);
    sw->background = t->gameObject()->GetComponent<Image>();
    sw->savePreference = true;
    sw->duration = 0.2f;
    Frame();
    // Restored from the preferences, shown at once.
    EXPECT_TRUE(t->isOn());
    EXPECT_EQ(sw->preferenceKey(), "ToggleToggleMusic");
    EXPECT_NEAR(sw->handle->anchoredPosition().x, sw->handleOnX, 1e-4f);
    EXPECT_EQ(sw->background->color, sw->onColor);
    Tap({150, 125});
    EXPECT_FALSE(t->isOn());
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(Prefs::GetInt("ToggleToggleMusic", -1), 0);
    EXPECT_TRUE(sw->animating());
    // The release frame has begun the slide but not finished it, so the position lies strictly
    // between the ends.
    float mid = sw->position();
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 1);
    Frame(15);  // past the 0.2 s slide
    EXPECT_FALSE(sw->animating());
    EXPECT_NEAR(sw->handle->anchoredPosition().x, sw->handleOffX, 1e-4f);
    EXPECT_EQ(sw->background->color, sw->offColor);
    Tap({150, 125});
    EXPECT_EQ(Prefs::GetInt("ToggleToggleMusic", -1), 1);
}

}  // namespace
}  // namespace engine::testing
