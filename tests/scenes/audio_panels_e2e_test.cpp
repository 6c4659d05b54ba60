// The game's music and snap-sound choices end to end, against the reference server: its three
// tracks arrive on the first start, the music panel lists "Off" and them, a chosen track plays
// (streamed), "Off" silences the game and stays off after a restart, and the snap sound chosen
// (and previewed) in the sound panel is the one the next join plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "content/music_catalogue.h"
#include "engine/audio/audio_source.h"
#include "engine/io/files.h"
#include "engine/io/web_request.h"
#include "engine/ui/text.h"
#include "gameplay/music_panel.h"
#include "server/server_properties.h"
#include "tests/gameplay/e2e_fixture.h"
#include "tests/support/embedded_server_suite.h"

namespace gameplay::e2e {
namespace {

struct Heard {
    std::string clip;
    bool oneShot;
    const engine::AudioSource* source;
};

class AudioPanelsTest : public GameSceneTest {
  protected:
    static void SetUpTestSuite() { testsupport::EmbeddedServerSuite::Start(); }
    static void TearDownTestSuite() { testsupport::EmbeddedServerSuite::Stop(); }

    void SetUp() override {
        GameSceneTest::SetUp();
        ASSERT_TRUE(
            Server::ServerProperties::SetAddress(testsupport::EmbeddedServerSuite::address()));
        engine::AudioSource::played = [this](const engine::AudioSource& s,
                                             const engine::AudioClip& c, bool oneShot) {
            heard_.push_back({c.name(), oneShot, &s});
        };
    }
    void TearDown() override {
        engine::AudioSource::played = nullptr;
        Server::ServerProperties::ResetAddress();
        GameSceneTest::TearDown();
    }

    // Frames until `done`, with a little wall-clock time between them for the server's answers.
    template <class F>
    static bool FramesUntil(F done, double seconds = 60) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Frames(1);
            usleep(2000);
        }
        return true;
    }

    static std::vector<std::string> Shown(const std::string& panel) {
        std::vector<std::string> out;
        engine::Transform* list = Ui(panel + "/Card/List/Content")->transform();
        for (int i = 0; i < list->childCount(); ++i)
            out.push_back(list->GetChild(i)
                              ->Find("SelectedIcon/NameText")
                              ->GetComponent<engine::Text>()
                              ->text);
        return out;
    }
    static engine::GameObject* EntryOf(const std::string& panel, int i) {
        return Ui(panel + "/Card/List/Content")->transform()->GetChild(i)->gameObject();
    }
    static std::string MarkOf(const std::string& panel, int i) {
        return EntryOf(panel, i)
            ->transform()
            ->Find("SelectedIcon")
            ->GetComponent<engine::Text>()
            ->text;
    }
    void TapEntry(const std::string& panel, int i) { Tap(CenterOf(EntryOf(panel, i))); }
    bool HeardOneShot(const std::string& clip, const engine::AudioSource* from) const {
        for (const Heard& h : heard_)
            if (h.oneShot && h.clip == clip && h.source == from) return true;
        return false;
    }

    std::vector<Heard> heard_;
};

TEST_F(AudioPanelsTest, TracksArriveAndTheChoicesPlayAndStay) {
    Open(kPortraitPhone);
    // The menu keeps the music folder in step once a run; the game scene here opens straight.
    engine::GameObject::Create("GetMusic")->AddComponent<content::GetMusic>();
    ASSERT_TRUE(FramesUntil([] {
        return engine::WebRequest::inFlight() == 0 &&
               engine::Files::ListFiles(content::MusicDirectory()).size() >= 3;
    }));
    ASSERT_TRUE(SetUpGame(6, false));
    gameplay::GameController* gc = Controller();

    TapUi("PauseButton");
    Frames(2);
    TapUi("MusicButton");
    Frames(2);
    const std::vector<std::string> names = Shown("MusicPanel");
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "Off");
    for (size_t i = 1; i < names.size(); ++i) {
        EXPECT_EQ(names[i].find(".ogg"), std::string::npos) << names[i];
        const std::string credits = EntryOf("MusicPanel", static_cast<int>(i))
                                        ->transform()
                                        ->Find("Credits")
                                        ->GetComponent<engine::Text>()
                                        ->text;
        EXPECT_NE(credits.find("Tessellar"), std::string::npos) << credits;
        EXPECT_NE(credits.find("CC0-1.0"), std::string::npos) << credits;
    }

    // A track: streamed and playing on the game's music player.
    heard_.clear();
    TapEntry("MusicPanel", 2);
    ASSERT_TRUE(FramesUntil(
        [&] {
            return gc->musicPlayer && gc->musicPlayer->isPlaying() && gc->musicPlayer->clip &&
                   gc->musicPlayer->clip->name() == names[2] + ".ogg";
        },
        10));
    EXPECT_TRUE(gc->musicPlayer->clip->streamed());
    EXPECT_EQ(MarkOf("MusicPanel", 2), gameplay::MusicPanelController::kMark);
    // "Off": silent.
    TapEntry("MusicPanel", 0);
    Frames(2);
    EXPECT_FALSE(gc->musicPlayer->isPlaying());
    EXPECT_EQ(MarkOf("MusicPanel", 0), gameplay::MusicPanelController::kMark);
    TapUi("MusicPanel/Card/CloseButton");
    Frames(2);

    // A snap sound: previewed by the panel, then heard at the next join.
    TapUi("SoundsButton");
    Frames(2);
    const std::vector<std::string> sounds = Shown("SoundsPanel");
    ASSERT_GE(sounds.size(), 15u);
    EXPECT_EQ(MarkOf("SoundsPanel", gameplay::SoundsPanel::kDefaultEntry),
              gameplay::MusicPanelController::kMark)
        << "nothing chosen yet";
    heard_.clear();
    TapEntry("SoundsPanel", 3);
    Frames(1);
    auto* soundsPanel = Ui("SoundsPanel/Card")->GetComponent<gameplay::SoundsPanel>();
    EXPECT_TRUE(HeardOneShot(sounds[3], soundsPanel->audioSource)) << "the preview";
    TapUi("SoundsPanel/Card/CloseButton");
    Frames(2);
    TapUi("ContinueButton");
    Frames(3);
    heard_.clear();
    board::PuzzleController* pc = Board();
    ASSERT_TRUE(pc);
    ASSERT_GE(PlaceOnePiece(*pc), 0);
    EXPECT_TRUE(HeardOneShot(sounds[3], gc->soundPlayer.get())) << "the join's snap";

    // The next launch: still silent, the same snap sound.
    Quit();
    Open(kPortraitPhone);
    ASSERT_TRUE(SetUpGame(6, false));
    gc = Controller();
    Frames(5);
    EXPECT_FALSE(gc->musicPlayer && gc->musicPlayer->isPlaying()) << "Off is remembered";
    ASSERT_TRUE(gc->soundAssemble);
    EXPECT_EQ(gc->soundAssemble->name(), sounds[3]);
}

}  // namespace
}  // namespace gameplay::e2e
