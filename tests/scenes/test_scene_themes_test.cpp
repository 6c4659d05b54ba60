// The game scene in the light and the dark look, on a portrait phone, a landscape phone, a
// tablet and a 1280 x 720 desktop window: every themed element of its panels shows the stored
// look, every button's text and picture read on its ground, a press and a disabled button show
// in both looks, the "Turned pieces" switch reads off when off, and the themes panel switches
// the look with a 0.4 s fade. Screenshots go to TESSELLAR_SCREENS_DIR when it is set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/headless_input.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "gameplay/panels_controller.h"
#include "scenes/test_scene.h"
#include "shell/language_parser.h"
#include "shell/theme.h"
#include "shell/theme_palette.h"
#include "tests/gameplay/e2e_fixture.h"

namespace scenes {
namespace {

using engine::Color;
using engine::Vector2;
using gameplay::e2e::Device;
using shell::Theme;
using shell::ThemeAnimationProperties;

struct Screen {
    const char* name;
    Device device;
    bool dark;
};

std::string Describe(Color c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a);
}

// The colour a Theme's target shows now.
std::optional<Color> Shown(const Theme& t) {
    engine::GameObject* go = t.gameObject();
    if (t.typeObject == "Text")
        if (auto* x = go->GetComponent<engine::Text>()) return x->color;
    if (t.typeObject == "Image")
        if (auto* x = go->GetComponent<engine::Image>()) return x->color;
    return std::nullopt;
}

class GameThemesTest : public gameplay::e2e::GameSceneTest,
                       public ::testing::WithParamInterface<Screen> {
  protected:
    void OpenInLook() {
        engine::Prefs::SetBool("Theme", GetParam().dark);
        Open(GetParam().device);
    }
    // Every themed element of the scene (shown or not) has its look's colour.
    static void ExpectEveryElementInTheLook(bool dark, const std::string& where) {
        int themed = 0;
        for (Theme* t : engine::GameObject::FindObjectsOfType<Theme>(true)) {
            const std::optional<Color> c = Shown(*t);
            if (!c || !t->gameObject()->activeInHierarchy()) continue;
            ++themed;
            const Color want = dark ? t->darkThemeAndroid : t->lightThemeAndroid;
            EXPECT_EQ(*c, want) << where << ": " << t->gameObject()->name() << " shows "
                                << Describe(*c) << " in the " << (dark ? "dark" : "light")
                                << " look";
        }
        EXPECT_GT(themed, 10) << where;
    }
    // Text and pictures of every shown button read on its ground.
    static void ExpectButtonInkReads(const std::string& where) {
        for (engine::Button* b : engine::GameObject::FindObjectsOfType<engine::Button>()) {
            auto* ground = b->GetComponent<engine::Image>();
            if (!ground || !ground->GetComponent<Theme>()) continue;
            for (const char* part : {"Text", "Caption", "Icon"}) {
                engine::Transform* t = b->transform()->Find(part);
                auto* g = t ? t->GetComponent<engine::Graphic>() : nullptr;
                if (!g) continue;
                Color ink = g->color, under = ground->color;
                ink.a = under.a = 1;
                EXPECT_GE(shell::ContrastRatio(ink, under), 4.5f)
                    << where << ": " << b->gameObject()->name() << "/" << part;
            }
        }
    }
    static engine::GameObject* ShownToolbar() {
        for (const char* bar : {"ToolBar", "ToolBarHorizontal", "ToolBarHorizontalTablet"})
            if (engine::GameObject* b = engine::GameObject::Find(std::string("Game/") + bar);
                b && b->activeInHierarchy())
                return b;
        return nullptr;
    }
    // The frame's colour at a point.
    static Color Pixel(Vector2 at) {
        auto shot = engine::Platform::CaptureScreen();
        return shot ? shot->GetPixel(static_cast<int>(at.x), static_cast<int>(at.y)) : Color();
    }
    static float Distance(Color a, Color b) {
        return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
    }
};

TEST_P(GameThemesTest, EveryPanelShowsTheStoredLookAndItsControlsShowTheirStates) {
    const Screen& s = GetParam();
    const std::string look = s.dark ? "dark" : "light";
    OpenInLook();
    Frames(20);
    ExpectEveryElementInTheLook(s.dark, "set-up");
    ExpectButtonInkReads("set-up");
    ShotIfAsked("themes_setup_" + look, s.name);

    // "Turned pieces" off: the knob at the track's left end and the track plain; on: the knob
    // at the right end over the accent. A player tells the two apart at a glance.
    engine::GameObject* row = Ui("RotationToggle");
    auto* toggle = row->GetComponent<engine::Toggle>();
    ASSERT_FALSE(toggle->isOn());
    engine::GameObject* track = Ui("RotationToggle/Track");
    const engine::Rect tr = engine::RectTransform::Of(track)->worldRect();
    const Vector2 leftEnd(tr.xMin() + tr.height * 0.5f, tr.center().y);
    const Vector2 rightEnd(tr.xMax() - tr.height * 0.5f, tr.center().y);
    const Color offLeft = Pixel(leftEnd), offRight = Pixel(rightEnd);
    const Color accent = s.dark ? shell::PaletteColors(shell::ThemeRole::Accent).dark
                                : shell::PaletteColors(shell::ThemeRole::Accent).light;
    EXPECT_GT(Distance(offRight, accent), 0.3f) << "off looks on: the track shows the accent";
    EXPECT_GT(Distance(offLeft, offRight), 0.15f) << "off: no knob at the left end";
    TapUi("RotationToggle");
    Frames(20);
    ASSERT_TRUE(toggle->isOn());
    const Color onLeft = Pixel(leftEnd), onRight = Pixel(rightEnd);
    EXPECT_LT(Distance(onLeft, accent), 0.06f) << "on: the accent track at the left end";
    EXPECT_GT(Distance(onRight, accent), 0.15f) << "on: no knob at the right end";
    EXPECT_EQ(Ui("RotationToggle/State")->GetComponent<engine::Text>()->text,
              shell::Say("SwitchOn"));
    TapUi("RotationToggle");
    Frames(20);
    ASSERT_FALSE(toggle->isOn());

    ASSERT_NE(SetUpGame(6, false), nullptr);
    ExpectEveryElementInTheLook(s.dark, "game");
    ExpectButtonInkReads("game");
    ShotIfAsked("themes_game_" + look, s.name);

    // A button held down shows it on either ground; Undo with nothing to undo is faded whole.
    engine::GameObject* bar = ShownToolbar();
    ASSERT_NE(bar, nullptr);
    engine::GameObject* mix = bar->transform()->Find("Strip/ShuffleButton")->gameObject();
    const engine::Rect mr = engine::RectTransform::Of(mix)->worldRect();
    // A point of the ground left of the picture, clear of the rounded corners.
    const Vector2 ground(mr.xMin() + 0.025f * mr.width, mr.center().y);
    const Color rest = Pixel(ground);
    Press(ground);
    Frames(12);
    EXPECT_GT(Distance(Pixel(ground), rest), 0.15f) << "a press does not show";
    Release(ground);
    MoveTo({engine::Screen::width * 0.5f, engine::Screen::height * 0.5f});  // a mouse moves off
    Frames(12);
    EXPECT_LT(Distance(Pixel(ground), rest), 0.03f);
    engine::GameObject* undo = bar->transform()->Find("Strip/UndoButton")->gameObject();
    ASSERT_FALSE(undo->GetComponent<engine::Button>()->interactable());
    EXPECT_LT(engine::CanvasGroup::AlphaAt(undo->transform()->Find("Caption")->gameObject()), 0.5f);

    // The pause card and the themes panel take the look too.
    TapUi(std::string("Game/") + bar->name() + "/Strip/PauseButton");
    Frames(5);
    ExpectEveryElementInTheLook(s.dark, "pause");
    ExpectButtonInkReads("pause");
    ShotIfAsked("themes_pause_" + look, s.name);
    TapUi("Pause/Card/ContinueButton");
    Frames(5);
    TapUi(std::string("Game/") + bar->name() + "/Strip/ThemesButton");
    Frames(5);
    ASSERT_TRUE(Ui("Game/ThemesPanel")->activeSelf());
    ExpectEveryElementInTheLook(s.dark, "themes panel");
    ExpectButtonInkReads("themes panel");
    ShotIfAsked("themes_panel_" + look, s.name);

    // The hints offer, as a player with no hints left meets it.
    gameplay::PanelsController::Instance()->ShowPanel("HintsPanel");
    Frames(3);
    ASSERT_TRUE(Ui("Game/HintsPanel")->activeInHierarchy());
    ExpectEveryElementInTheLook(s.dark, "hints panel");
    ExpectButtonInkReads("hints panel");
    ShotIfAsked("themes_hints_" + look, s.name);

    // The finish card.
    gameplay::PanelsController::Instance()->HideAll();
    board::PuzzleController* pc = Board();
    ASSERT_NE(pc, nullptr);
    while (!pc->movedPieces.empty()) pc->ReturnPiece(pc->movedPieces.front(), 0);
    Frames(150);
    ASSERT_TRUE(Ui("Finish/Card")->activeInHierarchy());
    ExpectEveryElementInTheLook(s.dark, "finish");
    ExpectButtonInkReads("finish");
    ShotIfAsked("themes_finish_" + look, s.name);
}

// A picture that cannot be played: the card that says so takes the look.
TEST_P(GameThemesTest, TheFailureCardShowsTheStoredLook) {
    engine::Prefs::SetString("Path", "file://" + (dataDir_ / "gone.png"));
    scenes::SetFallbackPicture(nullptr);
    OpenInLook();
    ASSERT_TRUE(Ui("Overlay/FailedPanel")->activeInHierarchy());
    ExpectEveryElementInTheLook(GetParam().dark, "failure");
    ExpectButtonInkReads("failure");
    // The card shows its own ground: its shadow lies under it, not over it.
    engine::GameObject* card = Ui("Overlay/FailedPanel/Card");
    const engine::Rect r = engine::RectTransform::Of(card)->worldRect();
    const Color ground = card->transform()->Find("Ground")->GetComponent<engine::Image>()->color;
    const Color drawn = Pixel({r.xMin() + 0.1f * r.width, r.yMax() - 0.1f * r.height});
    EXPECT_LT(Distance(drawn, ground), 0.06f)
        << "the card shows " << Describe(drawn) << " for its ground " << Describe(ground);
    ShotIfAsked(std::string("themes_failed_") + (GetParam().dark ? "dark" : "light"),
                GetParam().name);
}

TEST_P(GameThemesTest, TheThemesPanelSwitchesTheLookWithAFourTenthsOfASecondFade) {
    const Screen& s = GetParam();
    OpenInLook();
    ASSERT_NE(SetUpGame(6, false), nullptr);
    engine::GameObject* bar = ShownToolbar();
    ASSERT_NE(bar, nullptr);
    TapUi(std::string("Game/") + bar->name() + "/Strip/ThemesButton");
    Frames(3);
    // Choosing the look already shown changes nothing.
    TapUi(std::string("Game/ThemesPanel/LookRow/") + (s.dark ? "DarkLook" : "LightLook"));
    EXPECT_FALSE(ThemeAnimationProperties::anim);
    EXPECT_EQ(ThemeAnimationProperties::IsDark(), s.dark);

    engine::GameObject* strip = bar->transform()->Find("Strip")->gameObject();
    const Theme* stripTheme = strip->GetComponent<Theme>();
    ASSERT_NE(stripTheme, nullptr);
    const Color from = s.dark ? stripTheme->darkThemeAndroid : stripTheme->lightThemeAndroid;
    const Color to = s.dark ? stripTheme->lightThemeAndroid : stripTheme->darkThemeAndroid;
    TapUi(std::string("Game/ThemesPanel/LookRow/") + (s.dark ? "LightLook" : "DarkLook"));
    EXPECT_EQ(ThemeAnimationProperties::IsDark(), !s.dark);
    EXPECT_EQ(engine::Prefs::GetString("Theme"), s.dark ? "False" : "True");
    Frames(10);  // about a quarter of a second: half way or so
    const Color mid = strip->GetComponent<engine::Image>()->color;
    EXPECT_NE(mid, from);
    EXPECT_NE(mid, to);
    Frames(14);  // past 0.4 s
    ExpectEveryElementInTheLook(!s.dark, "after the switch");
    EXPECT_FALSE(ThemeAnimationProperties::anim);
    // The chosen look is marked in the panel.
    engine::GameObject* chosen =
        Ui(std::string("Game/ThemesPanel/LookRow/") + (s.dark ? "LightLook" : "DarkLook"));
    const auto accent = shell::PaletteColors(shell::ThemeRole::Accent);
    EXPECT_EQ(chosen->GetComponent<engine::Image>()->color, s.dark ? accent.light : accent.dark);
}

INSTANTIATE_TEST_SUITE_P(Looks, GameThemesTest,
                         ::testing::Values(Screen{"portrait_phone_dark", {1080, 2400, 400}, true},
                                           Screen{"portrait_phone_light", {1080, 2400, 400}, false},
                                           Screen{"landscape_phone_dark", {2400, 1080, 400}, true},
                                           Screen{
                                               "landscape_phone_light", {2400, 1080, 400}, false},
                                           Screen{"tablet_dark", {2048, 1536, 264}, true},
                                           Screen{"tablet_light", {2048, 1536, 264}, false},
                                           Screen{"desktop_dark", {1280, 720, 96, false}, true},
                                           Screen{"desktop_light", {1280, 720, 96, false}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenes
