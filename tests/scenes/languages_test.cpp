// Every scene in each interface language on a portrait phone, a landscape tablet and a
// 1280 x 720 window: every screen of the game scene (set-up, loading, failure card with each
// message, toolbar with each caption, hints, themes, pause, finish) and of the shell (splash,
// gate and documents, loading, home, settings) shows texts that come from the language's file,
// drawn in real glyphs (no boxes) and whole inside their frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/scene_list.h"
#include "engine/ui/font_library.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/utf8.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/panels_controller.h"
#include "scenes/settings_scene.h"
#include "scenes/splash_scene.h"
#include "scenes/start_scene.h"
#include "shell/language_parser.h"
#include "shell/privacy_policy.h"
#include "shell/privacy_policy_tmp.h"
#include "shell/scene_loader.h"
#include "tests/gameplay/e2e_fixture.h"

namespace scenes {
namespace {

using gameplay::e2e::Device;
using Parser = shell::LanguageJSONUltimateDigitalSuperEditionParser;

struct Case {
    const char* name;
    const char* language;
    Device device;
};

class SceneLanguagesTest : public gameplay::e2e::GameSceneTest,
                           public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        Parser::Instance()->Reset();
        engine::Prefs::SetString("Language", GetParam().language);
    }
    void TearDown() override {
        Parser::Instance()->Reset();
        engine::Text::defaultLanguage = "en";
        GameSceneTest::TearDown();
    }

    // Every text on screen now: real glyphs, inside its frame.
    static void CheckTexts(const std::string& where) {
        SCOPED_TRACE(where);
        int seen = 0;
        for (engine::Text* t : engine::GameObject::FindObjectsOfType<engine::Text>()) {
            if (t->text.empty() || !t->isActiveAndEnabled()) continue;
            ++seen;
            const std::string path = PathOf(t->gameObject()) + " \"" + t->text + "\"";
            const std::string lang =
                t->language.empty() ? engine::Text::defaultLanguage : t->language;
            EXPECT_TRUE(engine::FontLibrary::MissingGlyphs(t->text, lang, t->font).empty())
                << path << ": drawn as boxes";
            const engine::TextLayout& l = t->layout();
            EXPECT_EQ(l.missingGlyphs, 0) << path << ": drawn as boxes";
            const engine::Rect box = engine::RectTransform::Of(t->gameObject())->rect();
            const float ppu = t->pixelsPerUnit();
            bool truncated = false;
            for (const engine::LaidGlyph& g : l.glyphs) truncated |= g.line < 0;
            EXPECT_FALSE(truncated) << path << ": lines cut off at the bottom";
            // A word too long for its line is split wherever the line ends. Japanese has no
            // spaces: its lines break between any two characters, as they should.
            for (const engine::TextWord& w : l.words) {
                const std::u32string cps = engine::utf8::Decode(w.text);
                if (std::any_of(cps.begin(), cps.end(), engine::utf8::IsCjk)) continue;
                EXPECT_LE(w.boxes.size(), 1u) << path << ": \"" << w.text << "\" split in two";
            }
            // Lines below the frame are dropped by the layout (truncated above); a line may be
            // taller than a tight frame, since CJK faces keep a large line gap above the ink.
            EXPECT_LE(l.contentWidth, box.width * ppu + 1) << path << ": wider than its frame";
            // A tool's caption is dark ink on a light button over a dark bar: ink that reaches
            // the button's edge merges with the bar, so the letters look cut off.
            if (t->gameObject()->name() == "Caption")
                if (engine::Transform* button = t->transform()->parent())
                    ExpectInkInside(*t, lang, engine::RectTransform::Of(button->gameObject()),
                                    path);
        }
        EXPECT_GT(seen, 0) << "no text on screen";
    }
    // The glyphs' ink lies inside the frame around the text, a pixel clear of its edges.
    static void ExpectInkInside(engine::Text& t, const std::string& lang,
                                const engine::RectTransform* frame, const std::string& path) {
        const engine::TextLayout& l = t.layout();
        const engine::Rect box = engine::RectTransform::Of(t.gameObject())->worldRect();
        const engine::Rect outer = frame->worldRect();
        const float toWorld = box.height / (t.rectTransform()->rect().height * t.pixelsPerUnit());
        const auto& chain = engine::FontLibrary::Chain(t.font, lang, false, false);
        float inkTop = 1e9f, inkBottom = -1e9f;  // pixels down from the text's top edge
        for (const engine::LaidGlyph& g : l.glyphs) {
            if (g.line < 0 || g.face < 0 || g.face >= static_cast<int>(chain.size()) ||
                engine::utf8::IsSpace(g.cp))
                continue;
            engine::Font* font = engine::FontLibrary::Open(chain[g.face], g.pixelSize);
            const auto m = font ? engine::FontLibrary::Metrics(*font, g.cp) : std::nullopt;
            if (!m) continue;
            const engine::TextLine& line = l.lines[static_cast<size_t>(g.line)];
            const float baseline = line.top + line.ascent;
            inkTop = std::min(inkTop, baseline - static_cast<float>(m->maxY));
            inkBottom = std::max(inkBottom, baseline - static_cast<float>(m->minY));
        }
        if (inkBottom < inkTop) return;
        const float top = box.y + box.height;
        EXPECT_LE(top - inkTop * toWorld, outer.y + outer.height - 1)
            << path << ": letters cut off at the top of " << frame->gameObject()->name();
        EXPECT_GE(top - inkBottom * toWorld, outer.y + 1)
            << path << ": letters cut off at the bottom of " << frame->gameObject()->name();
    }
    static std::string PathOf(engine::GameObject* go) {
        std::string path = go->name();
        for (engine::Transform* t = go->transform()->parent(); t; t = t->parent())
            path = t->gameObject()->name() + "/" + path;
        return path;
    }
    // A picture of the screen for a person to look at, in the build directory.
    static void Shot(const std::string& what) {
        std::string error;
        EXPECT_TRUE(engine::Platform::Screenshot(
            std::string(TESSELLAR_BINARY_DIR) + "/lang-" + what + "-" + GetParam().name + ".png",
            &error))
            << error;
    }
    static void Show(const char* canvas) {
        gameplay::GenerateUIController::Instance()->ShowCanvas(canvas);
        Frames(2);
    }
    // An object by its path from an active root, shown or hidden.
    static engine::GameObject* Panel(const std::string& path, bool on) {
        const size_t slash = path.find('/');
        engine::GameObject* root = engine::GameObject::Find(path.substr(0, slash));
        engine::Transform* t = root ? root->transform()->Find(path.substr(slash + 1)) : nullptr;
        engine::GameObject* go = t ? t->gameObject() : nullptr;
        EXPECT_NE(go, nullptr) << path;
        if (go) go->SetActive(on);
        Frames(1);
        return go;
    }
};

TEST_P(SceneLanguagesTest, EveryScreenSpeaksTheLanguageInWholeRealGlyphs) {
    Open(GetParam().device);
    EXPECT_EQ(Parser::Instance()->code(), GetParam().language);
    CheckTexts("set-up");
    Shot("setup");

    Panel("Overlay/LoadingPanel", true);
    CheckTexts("loading");
    Panel("Overlay/LoadingPanel", false);

    // Each message the failure card can carry, with the longest figures the game puts in.
    engine::GameObject* failed = Panel("Overlay/FailedPanel", true);
    engine::Transform* message = failed ? failed->transform()->Find("Card/Text") : nullptr;
    ASSERT_NE(message, nullptr);
    for (const char* key :
         {"PictureNotChosen", "PictureGone", "PictureUnreadable", "PictureDamaged",
          "PictureNotAPicture", "PictureTooSmall", "PictureNotCut", "PictureDidNotArrive"}) {
        message->gameObject()->GetComponent<engine::Text>()->text =
            shell::Fill(shell::Say(key), {{"width", "31"}, {"height", "10000"}, {"min", "32"}});
        CheckTexts(std::string("failure: ") + key);
    }
    Panel("Overlay/FailedPanel", false);

    Show("Game");
    CheckTexts("toolbar");
    // The view button's caption follows the guide picture's look.
    for (const char* bar :
         {"Game/ToolBar", "Game/ToolBarHorizontal", "Game/ToolBarHorizontalTablet"}) {
        engine::GameObject* b = engine::GameObject::Find(bar);
        if (!b || !b->activeInHierarchy()) continue;
        engine::Transform* caption = b->transform()->Find("Strip/ViewButton/Caption");
        ASSERT_NE(caption, nullptr) << bar;
        for (const char* key : {"ToolView", "ToolShade", "ToolFull"}) {
            caption->gameObject()->GetComponent<engine::Text>()->text = shell::Say(key);
            CheckTexts(std::string("view caption ") + key);
        }
    }
    Panel("Game/HintsPanel", true);
    Panel("Game/HintsPanel/NotMoneyPanel", true);
    CheckTexts("hints");
    Panel("Game/HintsPanel", false);
    Panel("Game/ThemesPanel", true);
    CheckTexts("themes");
    Panel("Game/ThemesPanel", false);

    Show("Pause");
    CheckTexts("pause");
    Shot("pause");
    Show("Finish");
    CheckTexts("finish");

    EXPECT_TRUE(Parser::Instance()->missingKeys().empty())
        << Parser::Instance()->missingKeys().begin()->second << " is missing";
}

// A word of the gate's text that opens `state`'s document, on the screen.
std::optional<engine::Vector2> TitleWord(engine::Text& text, shell::PrivacyPolicyTMP::State state) {
    for (const engine::TextWord& w : text.layout().words) {
        if (w.boxes.empty() || shell::PrivacyPolicyTMP::StateOfWord(w.text) != state) continue;
        const engine::Rect& b = w.boxes.front();
        const engine::Vector2 local = text.LayoutToLocal({b.x + b.width / 2, b.y + b.height / 2});
        return engine::RectTransform::Of(text.gameObject())->LocalToScreen(local);
    }
    return std::nullopt;
}

// The shell's screens, each in every state that shows other texts: the splash, the gate with
// both documents and the loading screen, the home screen, the settings with the language panel
// and both documents. The gate's text must hold a word of each title that a tap opens.
TEST_P(SceneLanguagesTest, EveryShellScreenSpeaksTheLanguageInWholeRealGlyphs) {
    engine::SceneManager::ClearRegistry();
    app::RegisterScenes();
    shell::SceneLoader::ClearHistory();
    Open(GetParam().device);
    auto load = [](const char* scene) {
        engine::SceneManager::LoadSceneImmediate(scene);
        Frames(3);
    };
    load(kSplashSceneName);
    Frames(60);  // faded in
    CheckTexts("splash");

    load(kStartSceneName);
    CheckTexts("gate");
    Shot("gate");
    engine::GameObject* gate = engine::GameObject::Find("PrivacyPolicy/Card/GateText");
    ASSERT_NE(gate, nullptr);
    engine::Text& words = *gate->GetComponent<engine::Text>();
    const struct {
        shell::PrivacyPolicyTMP::State state;
        const char* panel;
    } titles[] = {{shell::PrivacyPolicyTMP::PrivacyPolicy, "PrivacyPolicy/PrivacyPanel"},
                  {shell::PrivacyPolicyTMP::TermsOfUse, "PrivacyPolicy/TermsPanel"}};
    for (const auto& t : titles) {
        SCOPED_TRACE(t.panel);
        const std::optional<engine::Vector2> at = TitleWord(words, t.state);
        ASSERT_TRUE(at.has_value()) << "no title word to tap in: " << words.text;
        Tap(*at);
        Frames(2);
        engine::GameObject* panel = engine::GameObject::Find(t.panel);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->activeInHierarchy());
        CheckTexts(t.panel);
        panel->SetActive(false);
        Frames(1);
    }
    shell::ShowCanvasByName("ScreenLoading");
    Frames(2);
    CheckTexts("loading");

    load(kHomeSceneName);
    CheckTexts("menu");
    Shot("menu");

    load(kSettingsSceneName);
    CheckTexts("settings");
    Shot("settings");
    for (const char* panel :
         {"Settings/LanguagesPanel", "Settings/PrivacyPanel", "Settings/TermsPanel"}) {
        Panel(panel, true);
        CheckTexts(panel);
        Panel(panel, false);
    }
    EXPECT_TRUE(Parser::Instance()->missingKeys().empty())
        << Parser::Instance()->missingKeys().begin()->second << " is missing";
    engine::SceneManager::ClearRegistry();
}

std::vector<Case> Cases() {
    std::vector<Case> out;
    const struct {
        const char* name;
        Device device;
    } devices[] = {{"portrait_phone", gameplay::e2e::kPortraitPhone},
                   {"tablet", gameplay::e2e::kLandscapeTablet},
                   {"window", gameplay::e2e::kDesktopWindow}};
    // Kept for the whole run: the cases hold pointers into these names.
    static std::deque<std::string> names;
    for (const char* lang : {"en", "ru", "ko", "ja"})
        for (const auto& d : devices) {
            names.push_back(std::string(lang) + "_" + d.name);
            out.push_back({names.back().c_str(), lang, d.device});
        }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Languages, SceneLanguagesTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenes
