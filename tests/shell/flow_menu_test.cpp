// The menu's music and sound switches remembered across starts, its direct loads, and the intro
// animations' end report.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "engine/ui/animation.h"
#include "engine/ui/toggle.h"
#include "shell/main_menu.h"
#include "shell/start_animation.h"
#include "tests/engine/audio/wav.h"
#include "tests/shell/flow_fixture.h"

namespace shell::testing {
namespace {

// Each call must give a clip of its own, because a test below tells two tones apart by pointer.
std::shared_ptr<engine::AudioClip> Tone() {
    return engine::AudioClip::LoadFromBytes(testing_support::MakeWav(0.05), "tone");
}

class MainMenuTest : public FlowTest {
  protected:
    // A menu with music and a click sound, both switches shown on.
    MainMenu* Menu(bool withSounds = true) {
        // The clips and toggles are assigned after the component is added but before the first
        // frame, because the menu sets itself up in that frame. A test must therefore store its
        // preferences before calling this.
        auto* go = engine::GameObject::Create("Menu");
        auto* menu = go->AddComponent<MainMenu>();
        // The menu makes a player only for a clip it was given, so without sounds both players
        // stay null.
        if (withSounds) {
            menu->musicMain = Tone();
            menu->soundClick = Tone();
        }
        menu->musicToggleUI = engine::GameObject::Create("Music")->AddComponent<engine::Toggle>();
        menu->soundToggleUI = engine::GameObject::Create("Sound")->AddComponent<engine::Toggle>();
        // The toggles are switched on without notifying, so no listener can store a value before
        // the test begins.
        menu->musicToggleUI->SetIsOnWithoutNotify(true);
        menu->soundToggleUI->SetIsOnWithoutNotify(true);
        Frame();
        return menu;
    }
};

struct SwitchCase {
    const char* name;
    std::optional<int> stored;  // none: the key is missing
    bool on;
};

// Joins the menu fixture with a table row, so every stored value runs against a newly built menu.
class StoredSwitch : public MainMenuTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(StoredSwitch, PlayersStartAsStored) {
    // A row without a value writes nothing, which leaves the keys missing as on a first start.
    if (GetParam().stored) {
        engine::Prefs::SetInt(kMusicPlayerKey, *GetParam().stored);
        engine::Prefs::SetInt(kSoundPlayerKey, *GetParam().stored);
    }
    MainMenu* menu = Menu();
    ASSERT_NE(menu->musicPlayer, nullptr);
    ASSERT_NE(menu->soundPlayer, nullptr);
    EXPECT_TRUE(menu->musicPlayer->loop);
    EXPECT_EQ(menu->musicPlayer->enabled(), GetParam().on);
    EXPECT_EQ(menu->musicToggleUI->isOn(), GetParam().on);
    EXPECT_EQ(menu->soundPlayer->enabled(), GetParam().on);
    EXPECT_EQ(menu->soundToggleUI->isOn(), GetParam().on);
}

// A value above zero means on, so 7 is on and 0 and -1 are off. A missing key leaves the players
// and the switches on.
INSTANTIATE_TEST_SUITE_P(Flow, StoredSwitch,
                         ::testing::Values(SwitchCase{"Off", 0, false}, SwitchCase{"On", 1, true},
                                           SwitchCase{"AnyPositiveIsOn", 7, true},
                                           SwitchCase{"NegativeIsOff", -1, false},
                                           SwitchCase{"MissingLeavesOn", std::nullopt, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One call must change three things together: the player, the toggle on screen and the stored
// number.
TEST_F(MainMenuTest, SwitchesAreStoredAndShown) {
    MainMenu* menu = Menu();
    menu->SetMusicActive(false);
    menu->SetSoundActive(false);
    EXPECT_FALSE(menu->musicPlayer->enabled());
    EXPECT_FALSE(menu->musicToggleUI->isOn());
    EXPECT_FALSE(menu->soundToggleUI->isOn());
    // The fallback of -5 would come back if the key were missing, so a result of 0 proves that the
    // zero was really written.
    EXPECT_EQ(engine::Prefs::GetInt(kMusicPlayerKey, -5), 0);
    EXPECT_EQ(engine::Prefs::GetInt(kSoundPlayerKey, -5), 0);

    menu->SetMusicActive(true);
    EXPECT_TRUE(menu->musicPlayer->enabled());
    EXPECT_TRUE(menu->musicToggleUI->isOn());
    EXPECT_EQ(engine::Prefs::GetInt(kMusicPlayerKey), 1);
}

TEST_F(MainMenuTest, AMenuWithoutPlayersIgnoresItsSwitches) {
    MainMenu* menu = Menu(false);
    EXPECT_EQ(menu->musicPlayer, nullptr);
    EXPECT_EQ(menu->soundPlayer, nullptr);
    // With no player there is nothing to switch, so these calls must neither crash nor change the
    // toggles nor store a value that a later start would read.
    menu->SetMusicActive(false);
    menu->SetSoundActive(false);
    menu->PlayMusic(Tone());
    menu->PlayClick();
    EXPECT_TRUE(menu->musicToggleUI->isOn());
    EXPECT_TRUE(menu->soundToggleUI->isOn());
    EXPECT_FALSE(engine::Prefs::HasKey(kMusicPlayerKey));
    EXPECT_FALSE(engine::Prefs::HasKey(kSoundPlayerKey));
}

TEST_F(MainMenuTest, ADisabledMusicPlayerKeepsItsClip) {
    // The stored 0 makes the menu start with its music player disabled, and PlayMusic must then
    // leave the current clip in place.
    engine::Prefs::SetInt(kMusicPlayerKey, 0);
    MainMenu* menu = Menu();
    auto other = Tone();
    menu->PlayMusic(other);
    EXPECT_NE(menu->musicPlayer->clip, other);
}

TEST_F(MainMenuTest, LoadsAndThePicturePath) {
    // Registration order sets the level index used below: Menu is 0 and TestScene is 1.
    engine::SceneManager::Register("Menu", [] {});
    engine::SceneManager::Register("TestScene", [] {});
    engine::SceneManager::LoadSceneImmediate("Menu");
    MainMenu* menu = Menu(false);
    menu->SetPath("/pictures/cat.png");
    EXPECT_EQ(engine::Prefs::GetString(kPathKey), "/pictures/cat.png");

    // A zero time scale stands for a paused game. Loading has to restore it to 1, or the next
    // scene would start frozen.
    engine::Time::timeScale = 0;
    menu->LoadScene("TestScene");
    Frame();
    EXPECT_EQ(Active(), "TestScene");
    EXPECT_EQ(engine::Time::timeScale, 1);

    // The scene change took the old menu with it, so a new one is made before each further load.
    menu = Menu(false);
    menu->LoadLevel(0);
    Frame();
    EXPECT_EQ(Active(), "Menu");

    menu = Menu(false);
    // Only two scenes are registered, so index 5 is out of range. Both this call and the unknown
    // name must leave the active scene alone.
    menu->LoadLevel(5);
    menu->LoadScene("Nowhere");
    Frame();
    EXPECT_EQ(Active(), "Menu") << "a missing scene loads nothing";
}

class StartAnimationTest : public FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        auto* go = engine::GameObject::Create("Intro");
        anim_ = go->AddComponent<engine::Animation>();
        for (const char* name : {"Open", "Wave"}) {
            auto clip = std::make_shared<engine::AnimationClip>(name);
            // The two keys at 0 and 0.5 s make each clip half a second long, and the frame counts
            // in the tests below depend on that length.
            clip->AddKey("", engine::AnimationClip::Property::ScaleX, 0, 0);
            clip->AddKey("", engine::AnimationClip::Property::ScaleX, 0.5f, 1);
            anim_->AddClip(clip);
        }
        intro_ = go->AddComponent<StartAnimation>();
        intro_->finish.AddListener([this] { ++finished_; });
        Frame();
    }
    engine::Animation* anim_ = nullptr;
    StartAnimation* intro_ = nullptr;
    int finished_ = 0;
};

TEST_F(StartAnimationTest, FinishIsReportedOnceWhenTheArmedClipEnds) {
    intro_->PlayAnimation(1);
    EXPECT_TRUE(anim_->IsPlaying("Wave"));
    // Reporting has to be armed after the clip is started. Ten frames are about 0.17 s, short of
    // the clip's 0.5 s; with thirty more it is about 0.67 s, so the end has passed and the count
    // is 1.
    intro_->SetStart();
    Frames(10);
    EXPECT_EQ(finished_, 0);
    Frames(30);
    EXPECT_EQ(finished_, 1);
    // Further frames with the clip already over must not report again.
    Frames(5);
    EXPECT_EQ(finished_, 1);
}

TEST_F(StartAnimationTest, ClipsByIndexAndName) {
    // The index follows the order in which the clips were added, so Open is 0 and Wave is 1; an
    // index outside that range gives null.
    EXPECT_EQ(intro_->GetClipByIndex(0)->name, "Open");
    EXPECT_EQ(intro_->GetClipByIndex(2), nullptr);
    EXPECT_EQ(intro_->GetClipByIndex(-1), nullptr);
    intro_->PlayAnimation("Open");
    EXPECT_TRUE(anim_->IsPlaying("Open"));
    // Open is still playing here, so this also shows that a bad index stops the running clip and
    // does not merely fail to start a new one.
    intro_->PlayAnimation(2);
    EXPECT_FALSE(anim_->isPlaying()) << "past the end: stopped, nothing plays";
}

TEST_F(StartAnimationTest, ADelayedClipStartsAfterFiveSeconds) {
    intro_->PlayDelayAnimation(0);
    // 48 frames of 0.1 s reach 4.8 s, just before the delay ends, and three more reach 5.1 s. The
    // clip lasts 0.5 s, so it is still playing when checked.
    Frames(48, 0.1);
    EXPECT_FALSE(anim_->isPlaying());
    Frames(3, 0.1);
    EXPECT_TRUE(anim_->IsPlaying("Open"));
}

}  // namespace
}  // namespace shell::testing
