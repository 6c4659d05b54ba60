// The way through the app, played headless with scripted touches on a fresh data directory: the
// splash, the privacy gate and its documents, the home screen, the settings (a new language and
// the light look, kept across a restart), a built-in picture played and left from the pause
// screen, and the back key from the sub-screens.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/scene_list.h"
#include "engine/ui/text.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/save_controller.h"
#include "scenes/settings_scene.h"
#include "scenes/start_scene.h"
#include "shell/language_parser.h"
#include "shell/privacy_policy.h"
#include "shell/scene_loader.h"
#include "shell/theme.h"
#include "shell/theme_palette.h"
#include "tests/gameplay/e2e_fixture.h"

namespace scenes {
namespace {

using engine::Vector2;
using gameplay::e2e::Device;
using Parser = shell::LanguageJSONUltimateDigitalSuperEditionParser;

class AppFlowTest : public gameplay::e2e::GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        // The game's own list, in its build order (the fixture registered the game scene alone).
        engine::SceneManager::ClearRegistry();
        app::RegisterScenes();
        FreshProcess();
    }
    void TearDown() override {
        FreshProcess();
        engine::Text::defaultLanguage = "en";
        GameSceneTest::TearDown();
        engine::SceneManager::ClearRegistry();
    }
    // What a new process starts with: no history, no texts loaded, no fade running.
    static void FreshProcess() {
        shell::SceneLoader::ClearHistory();
        Parser::Instance()->Reset();
        shell::ThemeAnimationProperties::Reset();
    }
    // The app started with no option: at the first scene of the list.
    void Launch(const Device& d) {
        std::string error;
        ASSERT_TRUE(engine::Platform::Init(DeviceOptions(d, true), &error)) << error;
        engine::SceneManager::LoadSceneImmediate(app::DefaultSceneName());
        Frames(1);
    }
    void Relaunch(const Device& d) {
        Quit();
        FreshProcess();
        Launch(d);
    }

    static std::string Active() {
        engine::Scene* s = engine::SceneManager::GetActiveScene();
        return s ? s->name() : "";
    }
    // Frames until `scene` is on screen and the cover has gone, at most `frames`.
    static bool WaitFor(const std::string& scene, int frames = 600) {
        for (int i = 0; i < frames && Active() != scene; ++i) Frames(1);
        Frames(40);
        return Active() == scene;
    }
    static bool Shown(const std::string& path) {
        engine::GameObject* go = engine::GameObject::Find(path);
        return go && go->activeInHierarchy();
    }
    static void BackKey() {
        engine::Input::QueueKey(engine::KeyCode::Escape, true);
        engine::Platform::Step();
        engine::Input::QueueKey(engine::KeyCode::Escape, false);
        Frames(2);
    }
    // The middle of `word` in the text at `path`, on the screen; nullopt when it is not shown.
    static std::optional<Vector2> WordOnScreen(const std::string& path, const std::string& word) {
        engine::GameObject* go = Ui(path);
        auto* text = go ? go->GetComponent<engine::Text>() : nullptr;
        if (!text) return std::nullopt;
        for (const engine::TextWord& w : text->layout().words) {
            if (w.text != word || w.boxes.empty()) continue;
            const engine::Rect& b = w.boxes.front();
            const Vector2 local = text->LayoutToLocal({b.x + b.width / 2, b.y + b.height / 2});
            return engine::RectTransform::Of(go)->LocalToScreen(local);
        }
        ADD_FAILURE() << "no word \"" << word << "\" in " << path << ": " << text->text;
        return std::nullopt;
    }
    static void TapWord(const std::string& path, const std::string& word) {
        if (auto at = WordOnScreen(path, word)) Tap(*at);
        Frames(2);
    }
    static engine::Color Ground() { return engine::Camera::main()->backgroundColor; }
    static bool Near(engine::Color a, engine::Color b) {
        return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f &&
               std::abs(a.b - b.b) < 0.01f;
    }
};

TEST_F(AppFlowTest, FromTheSplashThroughTheGateAndTheMenuToAGameAndBack) {
    const Device phone = gameplay::e2e::kPortraitPhone;
    Launch(phone);
    EXPECT_EQ(Active(), "Splash");
    ShotIfAsked("splash", "phone");
    ASSERT_TRUE(WaitFor(kStartSceneName, 400));

    // The gate: the short text, its title words open the documents.
    EXPECT_TRUE(Shown("PrivacyPolicy"));
    EXPECT_FALSE(Shown("ScreenLoading"));
    ShotIfAsked("policy", "phone");
    const std::string gate = "PrivacyPolicy/Card/GateText";
    TapWord(gate, "Terms");
    EXPECT_TRUE(Shown("PrivacyPolicy/TermsPanel"));
    EXPECT_FALSE(Shown("PrivacyPolicy/PrivacyPanel"));
    // The open document takes the taps: the title word hidden below it opens nothing.
    TapWord(gate, "Privacy");
    EXPECT_FALSE(Shown("PrivacyPolicy/PrivacyPanel"));
    TapUi("PrivacyPolicy/TermsPanel/Sheet/CloseButton");
    Frames(2);
    EXPECT_FALSE(Shown("PrivacyPolicy/TermsPanel"));
    TapWord(gate, "and");  // in neither title
    EXPECT_FALSE(Shown("PrivacyPolicy/TermsPanel"));
    EXPECT_FALSE(Shown("PrivacyPolicy/PrivacyPanel"));
    TapWord(gate, "Policy");
    EXPECT_TRUE(Shown("PrivacyPolicy/PrivacyPanel"));
    // The back key closes the document and stays on the gate.
    BackKey();
    EXPECT_FALSE(Shown("PrivacyPolicy/PrivacyPanel"));
    BackKey();
    Frames(30);
    EXPECT_EQ(Active(), kStartSceneName);
    EXPECT_FALSE(shell::PrivacyPolicyAccepted());

    TapUi("PrivacyPolicy/Card/AcceptButton");
    Frames(2);
    EXPECT_TRUE(shell::PrivacyPolicyAccepted());
    EXPECT_TRUE(Shown("ScreenLoading"));
    EXPECT_FALSE(Shown("PrivacyPolicy"));
    ASSERT_TRUE(WaitFor(kHomeSceneName));
    ShotIfAsked("menu", "phone");
    // Back from the home screen never returns to the gate.
    BackKey();
    Frames(40);
    EXPECT_EQ(Active(), kHomeSceneName);

    // Settings: Japanese, then the light look; back returns home.
    TapUi("SettingsButton");
    ASSERT_TRUE(WaitFor(kSettingsSceneName));
    TapUi("Settings/Scroll View/List/LanguageRow");
    EXPECT_TRUE(Shown("Settings/LanguagesPanel"));
    TapUi("Settings/LanguagesPanel/Sheet/Language_ja");
    Frames(60);  // built again behind the cover
    ASSERT_EQ(Active(), kSettingsSceneName);
    EXPECT_EQ(engine::Prefs::GetString("Language"), "ja");
    // The screen was built again in the new language.
    EXPECT_EQ(Ui("Settings/Header/Title")->GetComponent<engine::Text>()->text, "設定");
    EXPECT_FALSE(Shown("Settings/LanguagesPanel"));
    const shell::ThemeColors ground = shell::PaletteColors(shell::ThemeRole::Ground);
    EXPECT_TRUE(Near(Ground(), ground.dark));
    TapUi("Settings/Scroll View/List/ThemeSwitch");
    Frames(40);  // the 0.4 s fade
    EXPECT_EQ(engine::Prefs::GetString("Theme"), "False");
    EXPECT_TRUE(Near(Ground(), ground.light));
    ShotIfAsked("settings_light_ja", "phone");
    // A document first takes the back key, then the screen returns home.
    TapUi("Settings/Scroll View/List/TermsRow");
    EXPECT_TRUE(Shown("Settings/TermsPanel"));
    BackKey();
    EXPECT_FALSE(Shown("Settings/TermsPanel"));
    EXPECT_EQ(Active(), kSettingsSceneName);
    BackKey();
    ASSERT_TRUE(WaitFor(kHomeSceneName));
    // And the screen's own back button does the same.
    TapUi("SettingsButton");
    ASSERT_TRUE(WaitFor(kSettingsSceneName));
    TapUi("Settings/Header/BackButton");
    ASSERT_TRUE(WaitFor(kHomeSceneName));
    EXPECT_EQ(shell::SceneLoader::sceneHistory(), std::vector<std::string>{kHomeSceneName});

    // A new run on the same data directory: no gate, Japanese, light.
    Relaunch(phone);
    ASSERT_TRUE(WaitFor(kStartSceneName, 400));
    EXPECT_TRUE(Shown("ScreenLoading"));
    EXPECT_FALSE(Shown("PrivacyPolicy"));
    EXPECT_EQ(Parser::Instance()->code(), "ja");
    EXPECT_TRUE(Near(Ground(), ground.light));
    ShotIfAsked("loading_light_ja", "phone");
    ASSERT_TRUE(WaitFor(kHomeSceneName));
    EXPECT_TRUE(Near(Ground(), ground.light));
    ShotIfAsked("menu_light_ja", "phone");

    // A built-in picture from the menu; pause; Leave: home again, the game saved.
    TapUi("OfflinePicture0");
    ASSERT_TRUE(WaitFor(kTestSceneName));
    board::PuzzleController* pc = SetUpGame(6, false);
    ASSERT_NE(pc, nullptr);
    ASSERT_GE(PlaceOnePiece(*pc), 0);
    const std::string name = pc->gameObject()->name();
    TapUi("PauseButton");
    Frames(2);
    TapUi("Pause/Card/LeaveButton");
    ASSERT_TRUE(WaitFor(kHomeSceneName));
    EXPECT_FALSE(engine::Application::quitRequested());
    const engine::Json doc = gameplay::SaveController::ReadDocument();
    bool saved = false;
    for (const engine::Json& e : doc["saves"])
        saved = saved || (e.value("name", "") == name && e.value("game_progress", 0) > 0);
    EXPECT_TRUE(saved) << name << ": " << doc.dump();
}

// Leave, from the pause screen, keeps the game and goes back to the screen the game was opened
// from; a game opened straight goes home.
TEST_F(AppFlowTest, LeaveSavesTheGameAndGoesBackWhereItCameFrom) {
    std::string error;
    ASSERT_TRUE(engine::Platform::Init(DeviceOptions(gameplay::e2e::kPortraitPhone, true), &error))
        << error;
    engine::SceneManager::LoadSceneImmediate(kSettingsSceneName);
    Frames(2);
    engine::GameObject::FindObjectOfType<shell::SceneLoader>()->LoadScene(kTestSceneName);
    ASSERT_TRUE(WaitFor(kTestSceneName));
    board::PuzzleController* pc = SetUpGame(6, false);
    ASSERT_NE(pc, nullptr);
    ASSERT_GE(PlaceOnePiece(*pc), 0);
    const std::string name = pc->gameObject()->name();
    TapUi("PauseButton");
    Frames(2);
    TapUi("Pause/Card/LeaveButton");
    ASSERT_TRUE(WaitFor(kSettingsSceneName));
    EXPECT_FALSE(engine::Application::quitRequested());
    EXPECT_EQ(engine::Time::timeScale, 1);
    const engine::Json saves = gameplay::SaveController::ReadDocument()["saves"];
    bool saved = false;
    for (const engine::Json& e : saves) saved = saved || e.value("name", "") == name;
    EXPECT_TRUE(saved) << saves.dump();
    EXPECT_EQ(shell::SceneLoader::sceneHistory(), std::vector<std::string>{kSettingsSceneName});

    // Opened straight: the history holds the game alone. (A new game: the one left would be
    // resumed.)
    ASSERT_TRUE(engine::Files::Delete(engine::Files::persistentDataPath() + "/driver.dll"));
    shell::SceneLoader::ClearHistory();
    engine::SceneManager::LoadSceneImmediate(kTestSceneName);
    Frames(40);
    ASSERT_NE(SetUpGame(6, false), nullptr);
    TapUi("PauseButton");
    Frames(2);
    TapUi("Pause/Card/LeaveButton");
    EXPECT_TRUE(WaitFor(kHomeSceneName));
    EXPECT_FALSE(engine::Application::quitRequested());
}

}  // namespace
}  // namespace scenes
