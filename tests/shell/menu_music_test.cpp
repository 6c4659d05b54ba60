// The menu music across scene loads: silent in the game scene and whenever the setting is not
// "True", one player for the whole run.
#include "shell/menu_music.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "tests/shell/flow_fixture.h"

namespace shell::testing {
namespace {

class MenuMusicTest : public FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        for (const char* name : {"Menu", "Category", "TestScene"})
            engine::SceneManager::Register(name, [] {
                // Every menu scene brings its own copy, as a scene file would.
                engine::GameObject::Create("MenuMusic")->AddComponent<MenuMusic>();
            });
    }
    static void Load(const std::string& name) {
        engine::SceneManager::LoadScene(name);
        Frames(2);
    }
    static bool Muted() {
        MenuMusic* m = MenuMusic::playerInstance.get();
        return !m || !m->source || m->source->mute;
    }
};

TEST_F(MenuMusicTest, SettingDecidesInMenusAndTheGameSceneIsAlwaysSilent) {
    struct Case {
        std::optional<std::string> music;  // none: the key is missing
        bool mutedInMenu;
    };
    // A missing key is on, as the settings' switch and the game scene show and play it.
    for (const Case& c : std::vector<Case>{{std::nullopt, false},
                                           {std::string("False"), true},
                                           {std::string("false"), true},
                                           {std::string("true"), false},
                                           {std::string("True"), false}}) {
        SCOPED_TRACE(c.music.value_or("<missing>"));
        if (c.music)
            engine::Prefs::SetString("Music", *c.music);
        else
            engine::Prefs::DeleteKey("Music");
        Load("Menu");
        ASSERT_TRUE(MenuMusic::playerInstance);
        EXPECT_EQ(Muted(), c.mutedInMenu);
        Load("TestScene");
        EXPECT_TRUE(Muted());
        Load("Category");
        EXPECT_EQ(Muted(), c.mutedInMenu);
    }
}

// The settings screen and the home screen's switch change "Music" while a menu shows: heard at
// once, not at the next scene load; the game scene stays silent whatever the setting says.
TEST_F(MenuMusicTest, TheSettingIsFollowedWhileAMenuShows) {
    engine::Prefs::SetString("Music", "False");
    Load("Menu");
    ASSERT_TRUE(Muted());
    engine::Prefs::SetString("Music", "True");
    Frames(1);
    EXPECT_FALSE(Muted());
    engine::Prefs::SetString("Music", "False");
    Frames(1);
    EXPECT_TRUE(Muted());
    Load("TestScene");
    engine::Prefs::SetString("Music", "True");
    Frames(1);
    EXPECT_TRUE(Muted());
}

TEST_F(MenuMusicTest, OnePlayerSurvivesEveryLoad) {
    engine::Prefs::SetString("Music", "True");
    Load("Menu");
    MenuMusic* first = MenuMusic::playerInstance.get();
    ASSERT_NE(first, nullptr);
    for (const char* name : {"TestScene", "Menu", "Category", "Menu"}) {
        Load(name);
        EXPECT_TRUE(MenuMusic::playerInstance == first) << name;
        EXPECT_EQ(engine::GameObject::FindObjectsOfType<MenuMusic>().size(), 1u) << name;
    }
    EXPECT_FALSE(Muted());
}

}  // namespace
}  // namespace shell::testing
