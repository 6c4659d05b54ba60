// Light and dark looks: the look shown at wake, the 0.4 s fade, buttons, hidden elements, the
// transition overlay and the palette's contrast.
#include "shell/theme.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/time.h"
#include "engine/io/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/image.h"
#include "engine/ui/outline.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "shell/scene_transition.h"
#include "shell/theme_palette.h"
#include "tests/support/engine_reset.h"
#include "tests/support/temp_data_dir.h"

namespace shell::testing {
namespace {

using engine::Color;
using engine::GameObject;

// Drives themed elements through stored looks and timed fades and compares their colours after
// each step. An element takes the stored look when it wakes; StartAnimation stores a new look and
// raises a shared flag, and the elements then move towards it frame by frame until the flag drops.
// That flag and the stored preference are global, so the fixture resets the fade state around each
// test. Dark and light differ in every channel, which makes a half-finished fade distinct from
// both ends.
const Color kDark{0.1f, 0.2f, 0.3f, 1};
const Color kLight{0.9f, 0.8f, 0.7f, 1};
const Color kOutlineDark{0, 0, 0, 0.5f};
const Color kOutlineLight{1, 1, 1, 0.25f};

class ThemeTest : public testsupport::EngineTest {
  protected:
    // The fade state is static and would otherwise carry a running fade from one test into the
    // next. TearDown undoes the steps in reverse, dropping data_ before the base class is torn
    // down.
    void SetUp() override {
        EngineTest::SetUp();
        ThemeAnimationProperties::Reset();
        data_.emplace();
    }
    void TearDown() override {
        ThemeAnimationProperties::Reset();
        data_.reset();
        EngineTest::TearDown();
    }

    // An element whose Image (with an Outline) follows the look.
    static Theme* Element(const std::string& name, GameObject* parent = nullptr) {
        // Without a parent the element becomes a root object. The Image and Outline are added
        // before Themed(), because the theme colours them as soon as it wakes.
        GameObject* go = GameObject::Create(name, parent ? parent->transform() : nullptr);
        go->AddComponent<engine::Image>();
        go->AddComponent<engine::Outline>();
        return Themed(go, "Image");
    }
    // Adds a Theme with the test colours to an object that already has the component to be
    // coloured. The type string selects which component that is.
    static Theme* Themed(GameObject* go, const std::string& type) {
        // Filled in before it wakes, as a scene file does: the object wakes it when shown.
        const bool wasActive = go->activeSelf();
        go->SetActive(false);
        auto* theme = go->AddComponent<Theme>();
        theme->typeObject = type;
        theme->darkThemeAndroid = kDark;
        theme->lightThemeAndroid = kLight;
        // Set for every kind, so objects without an Outline, such as the sprite and the camera,
        // must cope with it too.
        theme->outline = true;
        theme->outlineDark = kOutlineDark;
        theme->outlineLight = kOutlineLight;
        // Restores the earlier state instead of forcing the object active, so a hidden one would
        // stay hidden and its theme asleep.
        go->SetActive(wasActive);
        return theme;
    }
    static Color ImageOf(const Theme* t) {
        return t->gameObject()->GetComponent<engine::Image>()->color;
    }
    static Color OutlineOf(const Theme* t) {
        return t->gameObject()->GetComponent<engine::Outline>()->effectColor;
    }
    // With the default step of 0.1 s, four frames make up one whole 0.4 s fade, a quarter per
    // frame.
    static void Frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) engine::World::RunFrame(dt);
    }

    // Optional so that SetUp and TearDown decide when the directory exists, not the fixture's
    // construction.
    std::optional<testsupport::TempDataDir> data_;
};

// The colours are compared before any frame runs, so waking alone must apply the look. A missing
// key means dark, and the case of the stored word does not matter.
TEST_F(ThemeTest, EachKindOfElementShowsTheStoredLookWhenItWakes) {
    const struct {
        const char* stored;  // nullptr: a first start, nothing stored
        bool dark;
    } looks[] = {
        {nullptr, true}, {"True", true}, {"true", true}, {"False", false}, {"FALSE", false}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.stored ? look.stored : "(missing)");
        // Clears the value stored by the previous row, without which a "nothing stored" row would
        // depend on its place in the table.
        engine::Prefs::DeleteAll();
        if (look.stored) engine::Prefs::SetString("Theme", look.stored);
        const Color want = look.dark ? kDark : kLight;

        GameObject* img = GameObject::Create("Image");
        img->AddComponent<engine::Image>();
        img->AddComponent<engine::Outline>();
        Themed(img, "Image");
        GameObject* spr = GameObject::Create("Sprite");
        spr->AddComponent<engine::SpriteRenderer>();
        Themed(spr, "Sprite");
        GameObject* txt = GameObject::Create("Text");
        txt->AddComponent<engine::Text>();
        Themed(txt, "Text");
        GameObject* btn = GameObject::Create("Button");
        btn->AddComponent<engine::Image>()->color = Color::white();
        auto* button = btn->AddComponent<engine::Button>();
        // A copy taken before the theme is added, to prove later that the pressed colour was left
        // alone.
        const engine::ColorBlock before = button->colors;
        Themed(btn, "Button");
        GameObject* cam = GameObject::Create("Camera");
        cam->setTag("MainCamera");
        auto* camera = cam->AddComponent<engine::Camera>();
        Themed(cam, "Camera");
        GameObject* other = GameObject::Create("Other");
        other->AddComponent<engine::Image>()->color = Color::red();
        // "Panel" is not a kind the theme colours, so the red picture has to survive.
        Themed(other, "Panel");

        EXPECT_EQ(img->GetComponent<engine::Image>()->color, want);
        EXPECT_EQ(img->GetComponent<engine::Outline>()->effectColor,
                  look.dark ? kOutlineDark : kOutlineLight);
        EXPECT_EQ(spr->GetComponent<engine::SpriteRenderer>()->color, want);
        EXPECT_EQ(txt->GetComponent<engine::Text>()->color, want);
        EXPECT_EQ(button->colors.normalColor, want);
        EXPECT_EQ(button->colors.pressedColor, before.pressedColor);
        EXPECT_EQ(btn->GetComponent<engine::Image>()->color, Color::white())
            << "a button's theme colours the button, not its picture";
        EXPECT_EQ(camera->backgroundColor, want);
        EXPECT_EQ(other->GetComponent<engine::Image>()->color, Color::red());
        // Fails only when the key exists although this row stored none, that is, when reading the
        // default wrote it back.
        EXPECT_FALSE(engine::Prefs::HasKey("Theme") && !look.stored) << "reading stores nothing";
        for (GameObject* go : {img, spr, txt, btn, cam, other}) engine::Destroy(go);
        Frames(1);
    }
}

TEST_F(ThemeTest, ASwitchFadesEveryElementInFourTenthsOfASecond) {
    // Each row: the look switched to, the look it fades from. The same fade must hold with the
    // game paused (time scale 0): the interface runs on the real clock.
    const struct {
        bool toDark;
        float timeScale;
    } rows[] = {{false, 1}, {true, 1}, {false, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.toDark ? "to dark" : "to light") +
                     (row.timeScale == 0 ? ", paused" : ""));
        // Stores the look opposite to the target, so that both elements wake in the colour the
        // fade starts from.
        engine::Prefs::SetBool("Theme", !row.toDark);
        engine::Time::timeScale = row.timeScale;
        Theme* a = Element("A");
        Theme* b = Element("B");
        const Color from = row.toDark ? kLight : kDark, to = row.toDark ? kDark : kLight;
        const Color outlineFrom = row.toDark ? kOutlineLight : kOutlineDark;
        ASSERT_EQ(ImageOf(a), from);

        // The new look is stored at once, before the first frame of the fade, so anything that
        // wakes from now on reads the target.
        ThemeAnimationProperties::StartAnimation(row.toDark);
        EXPECT_EQ(engine::Prefs::GetString("Theme"), row.toDark ? "True" : "False");
        // Each frame adds 0.1 s of 0.4 s, which gives 0.25, 0.5 and 0.75.
        for (const float progress : {0.25f, 0.5f, 0.75f}) {
            Frames(1);
            SCOPED_TRACE(progress);
            EXPECT_EQ(ImageOf(a), Color::Lerp(from, to, progress));
            EXPECT_EQ(ImageOf(b), ImageOf(a)) << "all elements move together";
            EXPECT_EQ(OutlineOf(a), outlineFrom) << "the outline does not fade";
            EXPECT_TRUE(a->anim);
        }
        Frames(1);  // 0.4 s
        for (const Theme* t : {a, b}) {
            EXPECT_EQ(ImageOf(t), to);
            EXPECT_FALSE(t->anim);
            EXPECT_EQ(t->time, 0.f);
            EXPECT_EQ(OutlineOf(t), row.toDark ? kOutlineDark : kOutlineLight)
                << "the outline takes the new look when the fade ends";
        }
        // The shared flag has to drop along with the elements' own flags, or the fade would count
        // as still running.
        EXPECT_FALSE(ThemeAnimationProperties::anim);
        Frames(3);
        EXPECT_EQ(ImageOf(a), to) << "a finished fade stays put";

        // The time scale is global, so the paused row must not leave it at 0 for what follows.
        engine::Time::timeScale = 1;
        engine::Destroy(a->gameObject());
        engine::Destroy(b->gameObject());
        Frames(1);
    }
}

// Turning back continues from the colour reached instead of jumping to the other end. The way back
// takes only as long as the way already gone, here 0.1 s rather than 0.4 s.
TEST_F(ThemeTest, ASwitchBackDuringAFadeTurnsRoundFromWhereItIs) {
    Theme* a = Element("A");
    ThemeAnimationProperties::StartAnimation(false);
    Frames(1);
    ASSERT_EQ(ImageOf(a), Color::Lerp(kDark, kLight, 0.25f));
    ThemeAnimationProperties::StartAnimation(true);
    // 0.05 s is an eighth of the fade, so progress towards light falls from 0.25 to 0.125; the
    // second half step brings it to 0.
    Frames(1, 0.05);
    // A quarter of the way to light, then an eighth of a fade back: an eighth from dark.
    EXPECT_EQ(ImageOf(a), Color::Lerp(kDark, kLight, 0.125f));
    Frames(1, 0.05);
    EXPECT_EQ(ImageOf(a), kDark);
    EXPECT_FALSE(a->anim);
    EXPECT_FALSE(ThemeAnimationProperties::anim);
}

TEST_F(ThemeTest, AButtonKeepsItsPressedColourThroughAFade) {
    GameObject* go = GameObject::Create("Button");
    go->AddComponent<engine::Image>();
    auto* button = go->AddComponent<engine::Button>();
    // Removes the button's own colour transition, so that its tint can be compared exactly after
    // one frame.
    button->colors.fadeDuration = 0;
    const Color pressed = button->colors.pressedColor;
    const Color highlighted = button->colors.highlightedColor;
    Themed(go, "Button");
    auto* image = go->GetComponent<engine::Image>();

    engine::PointerEventData pointer;
    // Enter and down together put the button in the pressed state, which it keeps until the
    // matching up and exit below.
    button->OnPointerEnter(pointer);
    button->OnPointerDown(pointer);
    Frames(1);
    ASSERT_EQ(image->tint(), pressed);

    ThemeAnimationProperties::StartAnimation(false);
    // Five frames cover the whole 0.4 s fade and one frame beyond it, so the moment the fade ends
    // is checked too.
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        SCOPED_TRACE(i);
        EXPECT_EQ(image->tint(), pressed);
        EXPECT_EQ(button->colors.pressedColor, pressed);
        EXPECT_EQ(button->colors.highlightedColor, highlighted);
    }
    // The normal colour has faded underneath although the held button never showed it.
    EXPECT_EQ(button->colors.normalColor, kLight);

    // Both events are undone, so neither the pressed nor the highlighted colour can hide the
    // normal one.
    button->OnPointerUp(pointer);
    button->OnPointerExit(pointer);
    Frames(1);
    EXPECT_EQ(image->tint(), kLight) << "let go, it rests in the new look";
}

// Covers three ways of missing part of a fade: hidden for all of it, hidden after 0.2 s, and shown
// only after 0.2 s. Each must end up in the stored look.
TEST_F(ThemeTest, AnElementHiddenDuringASwitchShowsTheCurrentLook) {
    Theme* shown = Element("Shown");
    Theme* hiddenThroughout = Element("HiddenThroughout");
    Theme* hiddenMidway = Element("HiddenMidway");
    Theme* shownMidway = Element("ShownMidway");
    hiddenThroughout->gameObject()->SetActive(false);
    shownMidway->gameObject()->SetActive(false);

    ThemeAnimationProperties::StartAnimation(false);
    Frames(2);
    hiddenMidway->gameObject()->SetActive(false);
    shownMidway->gameObject()->SetActive(true);
    // Six more frames are well past the 0.2 s left, so the fade is over before the hidden elements
    // return.
    Frames(6);
    ASSERT_EQ(ImageOf(shown), kLight);
    EXPECT_EQ(ImageOf(shownMidway), kLight) << "shown during the fade, it joins it";

    // No frame runs between showing these two and checking them, so the look must be applied on
    // activation and not by a later update. The one hidden midway had stopped at a half-mixed
    // colour.
    hiddenThroughout->gameObject()->SetActive(true);
    hiddenMidway->gameObject()->SetActive(true);
    for (const Theme* t : {hiddenThroughout, hiddenMidway}) {
        SCOPED_TRACE(t->gameObject()->name());
        EXPECT_EQ(ImageOf(t), kLight);
        EXPECT_EQ(OutlineOf(t), kOutlineLight);
    }
    Frames(2);
    EXPECT_EQ(ImageOf(hiddenMidway), kLight) << "no fade is left to run when it is shown";
    EXPECT_FALSE(hiddenMidway->anim);
}

// What separates the two cases is whether a frame has passed since StartAnimation. An element that
// wakes ends an older request but must leave one made in the same frame running.
TEST_F(ThemeTest, OnlyARequestFromAnEarlierFrameIsLeftOver) {
    // Left over: asked for with nothing on screen; a new screen's element ends it and shows the
    // stored look at once.
    ThemeAnimationProperties::StartAnimation(false);
    Frames(1);
    Theme* late = Element("Late");
    EXPECT_FALSE(ThemeAnimationProperties::anim);
    EXPECT_EQ(ImageOf(late), kLight);
    // The extra frame proves that the ended request does not start a fade on the new element
    // afterwards.
    Frames(1);
    EXPECT_EQ(ImageOf(late), kLight);
    engine::Destroy(late->gameObject());
    Frames(1);

    // Asked for this frame: an element made in the same frame (a panel opened by the same tap)
    // must not cancel the fade of the elements already on screen.
    Theme* onScreen = Element("OnScreen");
    ThemeAnimationProperties::StartAnimation(true);
    // Only the waking of this element matters, so its pointer is dropped; the checks look at the
    // flag and at the element that was there before.
    Element("Opened");
    EXPECT_TRUE(ThemeAnimationProperties::anim);
    Frames(1);
    EXPECT_EQ(ImageOf(onScreen), Color::Lerp(kLight, kDark, 0.25f));
}

TEST_F(ThemeTest, TheTransitionOverlayTakesTheNewLookWithoutFading) {
    // The overlay is the object that carries the scene transition.
    GameObject* overlay = GameObject::Create("SceneTransition");
    overlay->AddComponent<shell::SceneTransition>();
    // The cover has no SceneTransition of its own; being a child of the object that carries one is
    // enough to treat it as part of the overlay.
    Theme* cover = Element("Cover", overlay);
    Theme* other = Element("Other");
    ThemeAnimationProperties::StartAnimation(false);
    Frames(1);
    // The cover takes the light colour in full but with alpha 0, so the switch does not make it
    // visible over the screen.
    Color want = kLight;
    want.a = 0;
    EXPECT_EQ(ImageOf(cover), want);
    EXPECT_FALSE(cover->anim);
    EXPECT_EQ(ImageOf(other), Color::Lerp(kDark, kLight, 0.25f)) << "the others still fade";

    // Together with the frame above this makes 0.4 s, which ends the fade for the other element
    // and drops the shared flag.
    Frames(3);
    EXPECT_EQ(ImageOf(other), kLight);
    EXPECT_FALSE(ThemeAnimationProperties::anim);

    // Once the switch is over, the overlay's own animation owns the alpha again.
    cover->gameObject()->GetComponent<engine::Image>()->color.a = 1;
    // Two frames with no fade running show that the theme no longer writes the alpha back to 0.
    Frames(2);
    EXPECT_EQ(ImageOf(cover).a, 1.f);
}

// The chain is four levels deep to find where the update stops: the root, its child and its
// grandchild change, and the next level keeps the dark colour it woke with.
TEST_F(ThemeTest, UpdateColorChildsReachesTwoLevelsDown) {
    Theme* root = Element("Root");
    Theme* child = Element("Child", root->gameObject());
    Theme* grandchild = Element("Grandchild", child->gameObject());
    Theme* deeper = Element("Deeper", grandchild->gameObject());
    engine::Prefs::SetBool("Theme", false);  // as the settings switch stores it: no fade
    root->UpdateColorChilds();
    EXPECT_EQ(ImageOf(root), kLight);
    EXPECT_EQ(ImageOf(child), kLight);
    EXPECT_EQ(ImageOf(grandchild), kLight);
    EXPECT_EQ(ImageOf(deeper), kDark);
}

// Each pair must reach the ratio in the dark and the light look separately, so a good pair in one
// look cannot cover for a poor one in the other.
TEST(ThemePalette, TextReadsOnItsGroundsInBothLooks) {
    const struct {
        ThemeRole text, ground;
    } pairs[] = {
        {ThemeRole::Ink, ThemeRole::Ground},      {ThemeRole::Ink, ThemeRole::Card},
        {ThemeRole::SoftInk, ThemeRole::Card},    {ThemeRole::SoftInk, ThemeRole::Ground},
        {ThemeRole::Accent, ThemeRole::Card},     {ThemeRole::Accent, ThemeRole::Ground},
        {ThemeRole::OnAccent, ThemeRole::Accent}, {ThemeRole::OnChoice, ThemeRole::Choice},
    };
    for (const auto& p : pairs) {
        // Packs both roles into one number for the failure message: text role 2 on ground role 3
        // would print 203.
        SCOPED_TRACE(static_cast<int>(p.text) * 100 + static_cast<int>(p.ground));
        const ThemeColors text = PaletteColors(p.text), ground = PaletteColors(p.ground);
        EXPECT_GE(ContrastRatio(text.dark, ground.dark), 4.5f);
        EXPECT_GE(ContrastRatio(text.light, ground.light), 4.5f);
    }
    // Grounds are opaque: a panel or dialog card over a screen must hide what lies below.
    for (const ThemeRole ground : {ThemeRole::Ground, ThemeRole::Card, ThemeRole::Choice}) {
        SCOPED_TRACE(static_cast<int>(ground));
        EXPECT_EQ(PaletteColors(ground).dark.a, 1.f);
        EXPECT_EQ(PaletteColors(ground).light.a, 1.f);
    }
    // Checks the measure itself at both ends of its scale: 21 for black against white, and 1 for a
    // colour against itself.
    EXPECT_NEAR(ContrastRatio(Color::black(), Color::white()), 21.f, 0.01f);
    EXPECT_NEAR(ContrastRatio(Color::gray(), Color::gray()), 1.f, 1e-6f);

    GameObject* go = GameObject::Create("Card");
    go->AddComponent<engine::Image>();
    auto* theme = go->AddComponent<Theme>();
    // Copies both colours of the role into the theme's fields; the checks read those fields, not
    // the picture's colour.
    UsePalette(*theme, ThemeRole::Card);
    EXPECT_EQ(theme->darkThemeAndroid, PaletteColors(ThemeRole::Card).dark);
    EXPECT_EQ(theme->lightThemeAndroid, PaletteColors(ThemeRole::Card).light);
    // This test has no fixture to tidy up after it, so the object it made is cleared by hand.
    testsupport::ResetEngine();
}

}  // namespace
}  // namespace shell::testing
