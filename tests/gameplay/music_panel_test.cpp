// The game scene's music list over a real music folder: its entries, its marks, the switch,
// and the choice found again by file name when the list is built anew.
#include "gameplay/music_panel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "content/music_catalogue.h"
#include "engine/audio/audio_source.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "gameplay/audio_prikol.h"
#include "tests/support/engine_reset.h"
#include "tests/support/temp_data_dir.h"

namespace {

using engine::GameObject;
using engine::Prefs;
using gameplay::MusicPanel;
using gameplay::MusicPanelController;

// Builds the entry that both the music and the sound list use as their panel factory. The mark is
// the text on SelectedIcon itself and the name sits on a child of it, so the paths here must match
// the ones the tests search.
GameObject* MakeEntry(engine::Transform* parent) {
    GameObject* entry = GameObject::Create("entry", parent);
    entry->AddComponent<engine::Button>();
    GameObject* icon = GameObject::Create("SelectedIcon", entry->transform());
    icon->AddComponent<engine::Text>();
    GameObject::Create("NameText", icon->transform())->AddComponent<engine::Text>();
    return entry;
}

class MusicPanelTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The temporary directory has to exist before the music folder is made and filled;
        // TearDown releases it last.
        data_.emplace();
        engine::Files::CreateDirectory(content::MusicDirectory());
        // The files hold just one letter, which is enough because the list tests look at file
        // names and never play a track.
        for (const char* f : {"Harbour Lights.ogg", "Morning.flac"}) Put(f);
    }
    void TearDown() override {
        EngineTest::TearDown();
        // The switches and the chosen names live in the prefs, so leaving them would let one test
        // decide the marks of the next.
        Prefs::DeleteAll();
        data_.reset();
    }
    static void Put(const std::string& name) {
        ASSERT_TRUE(engine::Files::WriteAllText(content::MusicDirectory() + "/" + name, "x"));
    }

    // A list as the game scene builds it, with "Off" first.
    MusicPanel* Build() {
        // Each call makes a fresh list and leaves earlier ones standing, while prefs and folder
        // carry over. That is how a test stands in for the next game. The fields are all set
        // before GenerateViewMusic, which reads them to build the entries.
        GameObject* list = GameObject::Create("content");
        auto* panel = GameObject::Create("MusicPanel")->AddComponent<MusicPanel>();
        panel->content = list;
        panel->musicController = list->AddComponent<MusicPanelController>();
        panel->panel = MakeEntry;
        panel->offPanel = true;
        panel->offText = "Off";
        panel->GenerateViewMusic();
        return panel;
    }
    struct Entry {
        std::string mark, name;
        bool clickable;
    };
    // Reads the entries back from the scene objects in list order, so index 0 is "Off" and the
    // tracks follow from 1.
    static std::vector<Entry> Entries(MusicPanel* p) {
        std::vector<Entry> out;
        engine::Transform* list = p->content->transform();
        for (int i = 0; i < list->childCount(); ++i) {
            engine::Transform* e = list->GetChild(i);
            out.push_back(
                {e->Find("SelectedIcon")->gameObject()->GetComponent<engine::Text>()->text,
                 e->Find("SelectedIcon/NameText")->gameObject()->GetComponent<engine::Text>()->text,
                 e->gameObject()->GetComponent<engine::Button>()->interactable()});
        }
        return out;
    }
    static void Click(MusicPanel* p, int i) {
        // Goes through the button rather than the controller, so a press on an entry that is not
        // interactable is tested as the player would meet it.
        p->content->transform()->GetChild(i)->gameObject()->GetComponent<engine::Button>()->Press();
    }

    std::optional<testsupport::TempDataDir> data_;
};

TEST_F(MusicPanelTest, OffFirstThenTracksWithoutExtensionsAndTheSwitchDecidesClicks) {
    // Switch off (missing): nothing marked, nothing reacts.
    MusicPanel* off = Build();
    std::vector<Entry> e = Entries(off);
    // "Off" plus the two files written in SetUp.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].name, "Off");
    EXPECT_EQ(e[1].name, "Harbour Lights");
    EXPECT_EQ(e[2].name, "Morning");
    for (const Entry& x : e) {
        // An unmarked entry holds a single space, not an empty text.
        EXPECT_EQ(x.mark, " ");
        EXPECT_FALSE(x.clickable);
    }
    Click(off, 1);
    EXPECT_FALSE(Prefs::HasKey(gameplay::kSelectedMusicKey));

    Prefs::SetInt(gameplay::kToggleMusicKey, 1);
    // The switch was turned on after the list was built, so the same panel is asked again: it must
    // keep its three entries, not grow to six, and the next click must take.
    off->GenerateViewMusic();
    EXPECT_EQ(Entries(off).size(), 3u) << "a second call builds nothing again";
    Click(off, 2);
    e = Entries(off);
    EXPECT_EQ(e[2].mark, MusicPanelController::kMark);
    EXPECT_EQ(e[1].mark, " ");
    EXPECT_TRUE(e[2].clickable);
}

TEST_F(MusicPanelTest, TheChoiceIsFoundByFileNameInTheNextGame) {
    Prefs::SetInt(gameplay::kToggleMusicKey, 1);
    // The list is "Off", "Harbour Lights", "Morning", so index 2 is the last track.
    Click(Build(), 2);  // "Morning"
    // A track before it is withdrawn and a new one arrives: the places shift.
    ASSERT_TRUE(engine::Files::Delete(content::MusicDirectory() + "/Harbour Lights.ogg"));
    Put("Night.ogg");
    std::vector<Entry> e = Entries(Build());
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[1].name, "Morning");
    // "Morning" has moved from index 2 to 1 and "Night" now stands at 2; a choice remembered by
    // place would mark "Night".
    EXPECT_EQ(e[1].mark, MusicPanelController::kMark);
    EXPECT_EQ(e[2].mark, " ");

    // "Off" is remembered as "Off".
    Click(Build(), 0);
    EXPECT_EQ(Prefs::GetString(gameplay::kSelectedMusicKey), "Off");
    e = Entries(Build());
    EXPECT_EQ(e[0].mark, MusicPanelController::kMark);

    // The chosen track withdrawn: no entry is marked rather than a wrong one.
    Click(Build(), 2);  // "Night"
    // The saved name now matches neither of the entries left, "Off" and "Morning".
    ASSERT_TRUE(engine::Files::Delete(content::MusicDirectory() + "/Night.ogg"));
    for (const Entry& x : Entries(Build())) EXPECT_EQ(x.mark, " ");
}

TEST_F(MusicPanelTest, SoundListMarksEntry14UntilChosenAndIsDeadWhileSwitchedOff) {
    // The argument decides whether an "Off" entry is added, not whether sound is switched on. Both
    // uses pass false, so entry i belongs to audioClips[i].
    auto build = [](bool off) {
        GameObject* list = GameObject::Create("content");
        auto* sounds = GameObject::Create("SoundsPanel")->AddComponent<gameplay::SoundsPanel>();
        sounds->content = list;
        sounds->musicController = list->AddComponent<MusicPanelController>();
        sounds->panel = MakeEntry;
        sounds->offPanel = off;
        sounds->GenerateViewSounds();
        return sounds;
    };
    // Returns every marked index rather than the first, so a stale second mark would fail the
    // comparison.
    auto marked = [](gameplay::SoundsPanel* p) {
        std::vector<int> at;
        engine::Transform* list = p->content->transform();
        for (int i = 0; i < list->childCount(); ++i)
            if (list->GetChild(i)
                    ->Find("SelectedIcon")
                    ->gameObject()
                    ->GetComponent<engine::Text>()
                    ->text == MusicPanelController::kMark)
                at.push_back(i);
        return at;
    };

    // Switched off: no mark, and a click changes nothing.
    gameplay::SoundsPanel* dead = build(false);
    // Entry 14 exists only if there are at least 15 clips.
    ASSERT_GE(dead->audioClips.size(), 15u);
    EXPECT_TRUE(marked(dead).empty());
    dead->content->transform()->GetChild(3)->gameObject()->GetComponent<engine::Button>()->Press();
    EXPECT_FALSE(Prefs::HasKey(gameplay::kSelectedSoundKey));

    Prefs::SetInt(gameplay::kToggleSoundKey, 1);
    gameplay::SoundsPanel* live = build(false);
    // The press on the dead list stored nothing, so with the switch on the default entry 14 is
    // marked.
    EXPECT_EQ(marked(live), std::vector<int>{14});
    live->content->transform()->GetChild(3)->gameObject()->GetComponent<engine::Button>()->Press();
    // The mark moves from 14 to 3 and does not stay on both.
    EXPECT_EQ(marked(live), std::vector<int>{3});
    // The clip's name is stored, not its index.
    EXPECT_EQ(Prefs::GetString(gameplay::kSelectedSoundKey), live->audioClips[3]->name());
    // The next game marks what was chosen.
    EXPECT_EQ(marked(build(false)), std::vector<int>{3});
}

TEST_F(MusicPanelTest, ClipPlayerPlaysTheClipAskedForAndIgnoresUnknownIds) {
    auto* player = GameObject::Create("buttons")->AddComponent<gameplay::AudioPrikol>();
    player->_clips = engine::AudioClip::LoadAll(gameplay::SoundsPanel::pathToSounds);
    ASSERT_GE(player->_clips.size(), 2u);
    // The test never sets an audio source, so the component must have one by itself once added.
    ASSERT_NE(player->audioSource, nullptr);
    player->PlayAudioLoop(1);
    EXPECT_EQ(player->audioSource->clip, player->_clips[1]);
    EXPECT_TRUE(player->audioSource->loop);
    // Another clip and the other loop setting than the call before, so both have to change for the
    // checks to hold.
    player->PlayAudioOnce(0);
    EXPECT_EQ(player->audioSource->clip, player->_clips[0]);
    EXPECT_FALSE(player->audioSource->loop);
    // The ids just outside the valid range of 0 to size - 1; clip 0 from the call before must stay
    // in place.
    for (int id : {-1, static_cast<int>(player->_clips.size())}) {
        player->PlayAudioLoop(id);
        EXPECT_EQ(player->audioSource->clip, player->_clips[0]) << id;
    }
}

}  // namespace
