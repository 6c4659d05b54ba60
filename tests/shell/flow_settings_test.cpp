// The settings screen's component: what each switch stores, the language choice, the panel.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "services/fullscreen.h"
#include "shell/privacy_policy_tmp.h"
#include "shell/settings.h"
#include "shell/theme.h"
#include "tests/shell/flow_fixture.h"

namespace shell::testing {
namespace {

class SettingsTest : public FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        ThemeAnimationProperties::Reset();
        engine::SceneManager::Register("Settings", [] {});
        engine::SceneManager::LoadSceneImmediate("Settings");
        panel_ = engine::GameObject::Create("LanguagesPanel");
        settings_ = engine::GameObject::Create("Settings")->AddComponent<Settings>();
        settings_->languagesPanel = engine::Ref<engine::GameObject>(panel_);
    }
    void TearDown() override {
        ThemeAnimationProperties::Reset();
        FlowTest::TearDown();
    }
    engine::GameObject* panel_ = nullptr;
    Settings* settings_ = nullptr;
};

TEST_F(SettingsTest, TheLanguagePanelStartsHiddenAndOpensOnRequest) {
    Frame();
    EXPECT_FALSE(panel_->activeSelf());
    settings_->SetActiveLanguagesPanel(true);
    EXPECT_TRUE(panel_->activeSelf());
}

// Each switch stores its own key; a first switch also stores the switches the game scene reads
// before it at the values the screen shows, so that the game sees the player's choice.
TEST_F(SettingsTest, EachSwitchStoresItsKeyAndTheGameSeesItAlone) {
    using Set = void (*)(Settings&, bool);
    const struct {
        const char* key;
        Set set;
    } cases[] = {
        {kMusicKey, [](Settings& s, bool on) { s.SetMusic(on); }},
        {kSoundsKey, [](Settings& s, bool on) { s.SetSounds(on); }},
        {kTimerKey, [](Settings& s, bool on) { s.SetTimer(on); }},
        {kPushEnabledKey, [](Settings& s, bool on) { s.SetNotification(on); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        engine::Prefs::DeleteAll();
        c.set(*settings_, false);
        EXPECT_EQ(engine::Prefs::GetString(c.key), "False");
        for (const char* chained : {kMusicKey, kSoundsKey, kTimerKey}) {
            if (std::string(chained) == c.key) continue;
            EXPECT_EQ(engine::Prefs::GetString(chained), "True") << chained;
        }
        c.set(*settings_, true);
        EXPECT_EQ(engine::Prefs::GetString(c.key), "True");
    }
    // An earlier choice is kept, not reset to the default.
    engine::Prefs::DeleteAll();
    settings_->SetMusic(false);
    settings_->SetTimer(false);
    EXPECT_EQ(engine::Prefs::GetString(kMusicKey), "False");
    EXPECT_EQ(engine::Prefs::GetString(kTimerKey), "False");
}

TEST_F(SettingsTest, SwitchesShowTheirDefaultsUntilStored) {
    for (const char* key : {kMusicKey, kSoundsKey, kTimerKey, kPushEnabledKey, kThemeKey})
        EXPECT_TRUE(Settings::SwitchValue(key)) << key;
    engine::Prefs::SetString(kTimerKey, "false");
    EXPECT_FALSE(Settings::SwitchValue(kTimerKey));
}

// Full screen is what the window does: the switch goes through the window, and a window that
// refuses, or cannot change at all, stores nothing.
TEST_F(SettingsTest, FullScreenSwitchesTheWindowAndStoresOnlyWhatItDid) {
    auto owned = std::make_unique<services::ScriptedFullscreen>();
    services::ScriptedFullscreen* window = owned.get();
    services::Fullscreen::Set(std::move(owned));
    EXPECT_TRUE(settings_->SetFullscreen(true));
    EXPECT_TRUE(window->on);
    EXPECT_TRUE(Settings::SwitchValue(services::Fullscreen::kPreference));
    EXPECT_EQ(engine::Prefs::GetString(services::Fullscreen::kPreference), "True");
    window->refuse = true;
    EXPECT_FALSE(settings_->SetFullscreen(false));
    EXPECT_TRUE(Settings::SwitchValue(services::Fullscreen::kPreference));
    EXPECT_EQ(engine::Prefs::GetString(services::Fullscreen::kPreference), "True");
    window->refuse = false;
    window->supported = false;
    EXPECT_FALSE(settings_->SetFullscreen(false));
    EXPECT_EQ(engine::Prefs::GetString(services::Fullscreen::kPreference), "True");
    services::Fullscreen::Set(nullptr);
}

TEST_F(SettingsTest, TheThemeSwitchStoresTheLookAndStartsTheFade) {
    settings_->SwitchTheme(false);
    EXPECT_EQ(engine::Prefs::GetString(kThemeKey), "False");
    EXPECT_TRUE(ThemeAnimationProperties::anim);
    EXPECT_FALSE(ThemeAnimationProperties::IsDark());
}

// A language is stored, the panel closes and the screen is rebuilt, once per change; a value that
// is not one of the four languages is refused and changes nothing.
TEST_F(SettingsTest, ALanguageIsStoredAndTheScreenRebuiltOnlyWhenItChanges) {
    int rebuilt = 0;
    settings_->languageChanged = [&rebuilt] { ++rebuilt; };
    engine::Prefs::SetString(kLanguageKey, "en");
    settings_->SetActiveLanguagesPanel(true);
    settings_->SetLanguage("ja");
    EXPECT_EQ(engine::Prefs::GetString(kLanguageKey), "ja");
    EXPECT_FALSE(panel_->activeSelf());
    EXPECT_EQ(rebuilt, 1);
    settings_->SetLanguage("ja");
    EXPECT_EQ(rebuilt, 1);
    for (const char* bad : {"de", "", "../trap", "english"}) {
        settings_->SetLanguage(bad);
        EXPECT_EQ(engine::Prefs::GetString(kLanguageKey), "ja") << bad;
    }
    EXPECT_EQ(rebuilt, 1);
}

// The words of the two titles, as the four languages write them, choose their document; any
// other word, and a word in another case, chooses none.
TEST(PrivacyPolicyWords, EachTitleWordChoosesItsDocument) {
    using S = PrivacyPolicyTMP;
    const struct {
        const char* word;
        S::State state;
    } cases[] = {
        {"Privacy", S::PrivacyPolicy},
        {"Policy", S::PrivacyPolicy},
        {"Terms", S::TermsOfUse},
        {"Use", S::TermsOfUse},
        {"Политику", S::PrivacyPolicy},
        {"конфиденциальности", S::PrivacyPolicy},
        {"Условия", S::TermsOfUse},
        {"использования", S::TermsOfUse},
        {"개인", S::PrivacyPolicy},
        {"정책을", S::PrivacyPolicy},
        {"이용", S::TermsOfUse},
        {"약관", S::TermsOfUse},
        {"個人情報保護方針", S::PrivacyPolicy},
        {"利用規約", S::TermsOfUse},
        {"of", S::None},
        {"terms", S::None},
        {"play", S::None},
        {"약관에", S::None},
        {"", S::None},
    };
    for (const auto& c : cases) EXPECT_EQ(S::StateOfWord(c.word), c.state) << c.word;
}

TEST(PrivacyPolicyWords, TitlePhrasesAreMarkedWhereverTheyStand) {
    EXPECT_EQ(MarkTitlePhrases("Read the Privacy Policy and Terms of Use.", "#FA9E33"),
              "Read the <nobr><b><color=#FA9E33>Privacy Policy</color></b></nobr> and "
              "<nobr><b><color=#FA9E33>Terms of Use</color></b></nobr>.");
    EXPECT_EQ(MarkTitlePhrases("「利用規約」「利用規約」", "#000000"),
              "「<nobr><b><color=#000000>利用規約</color></b></nobr>」「<nobr><b><color=#000000>"
              "利用規約</color></b></nobr>」");
    EXPECT_EQ(MarkTitlePhrases("No titles here", "#000000"), "No titles here");
}

}  // namespace
}  // namespace shell::testing
