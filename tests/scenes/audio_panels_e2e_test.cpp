// The game's music and snap-sound choices end to end, against the reference server: its three
// tracks arrive on the first start, the music panel lists "Off" and them, a chosen track plays
// (streamed), "Off" silences the game and stays off after a restart, and the snap sound chosen
// (and previewed) in the sound panel is the one the next join plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "board/puzzle_generator.h"
#include "content/music_catalogue.h"
#include "engine/audio/audio_source.h"
#include "engine/io/files.h"
#include "engine/io/web_request.h"
#include "engine/ui/text.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/music_panel.h"
#include "scenes/test_scene_snapshot.h"
#include "server/server_properties.h"
#include "shell/theme.h"
#include "snapshot/snapshot_mode.h"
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

    static void ExpectOnScreen(const std::string& path) {
        engine::GameObject* go = Ui(path);
        if (!go) return;
        const engine::Rect r = engine::RectTransform::Of(go)->worldRect();
        EXPECT_GE(r.x, -0.5f) << path;
        EXPECT_GE(r.y, -0.5f) << path;
        EXPECT_LE(r.x + r.width, engine::Screen::width + 0.5f) << path;
        EXPECT_LE(r.y + r.height, engine::Screen::height + 0.5f) << path;
    }
    // Every board piece to its place: the finish screen follows (this run is about that screen).
    static void Finish(board::PuzzleController& pc) {
        while (!pc.movedPieces.empty()) pc.ReturnPiece(pc.movedPieces.front(), 0);
        Frames(150);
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
    // The list opens on its mark; two above it is in view too.
    const int chosen = gameplay::SoundsPanel::kDefaultEntry - 2;
    heard_.clear();
    TapEntry("SoundsPanel", chosen);
    Frames(1);
    auto* soundsPanel = Ui("SoundsPanel/Card")->GetComponent<gameplay::SoundsPanel>();
    EXPECT_TRUE(HeardOneShot(sounds[chosen], soundsPanel->audioSource)) << "the preview";
    TapUi("SoundsPanel/Card/CloseButton");
    Frames(2);
    TapUi("ContinueButton");
    Frames(3);
    heard_.clear();
    board::PuzzleController* pc = Board();
    ASSERT_TRUE(pc);
    ASSERT_GE(PlaceOnePiece(*pc), 0);
    EXPECT_TRUE(HeardOneShot(sounds[chosen], gc->soundPlayer.get())) << "the join's snap";

    // The next launch: still silent, the same snap sound.
    Quit();
    Open(kPortraitPhone);
    ASSERT_TRUE(SetUpGame(6, false));
    gc = Controller();
    Frames(5);
    EXPECT_FALSE(gc->musicPlayer && gc->musicPlayer->isPlaying()) << "Off is remembered";
    ASSERT_TRUE(gc->soundAssemble);
    EXPECT_EQ(gc->soundAssemble->name(), sounds[chosen]);
}

// The two panels fit every screen (a 720-pixel window too) in both looks, the switch turns the
// sound off (no mark, no reaction to a tap, no snap at a join), and back on.
TEST_F(AudioPanelsTest, PanelsFitInBothLooksAndTheSoundSwitchSilences) {
    struct Case {
        const char* device;
        Device d;
    };
    // The server's three tracks, as a first start leaves them.
    engine::Files::CreateDirectory(content::MusicDirectory());
    for (const char* track : {"evening-lanterns.ogg", "morning-light.ogg", "river-stones.ogg"}) {
        auto bytes = engine::Files::ReadAllBytes(std::string(TESSELLAR_RESOURCE_DIR) +
                                                 "/Audio/Tracks/" + track);
        ASSERT_TRUE(bytes) << track;
        ASSERT_TRUE(engine::Files::WriteAllBytes(content::MusicDirectory() + "/" + track, *bytes));
    }
    for (const Case& c :
         {Case{"portrait_phone", kPortraitPhone}, Case{"desktop_window", kDesktopWindow}}) {
        for (const bool dark : {true, false}) {
            SCOPED_TRACE(std::string(c.device) + (dark ? " dark" : " light"));
            engine::Prefs::SetBool("Theme", dark);
            Open(c.d);
            ASSERT_TRUE(SetUpGame(6, false));
            TapUi("PauseButton");
            Frames(2);
            ExpectOnScreen("MusicButton");
            ExpectOnScreen("SoundsButton");
            ShotIfAsked(std::string("pause_card") + (dark ? "_dark" : "_light"), c.device);
            for (const char* panel : {"MusicPanel", "SoundsPanel"}) {
                TapUi(std::string(panel) == "MusicPanel" ? "MusicButton" : "SoundsButton");
                Frames(30);  // the looks' fades
                ExpectOnScreen(std::string(panel) + "/Card");
                EXPECT_EQ(engine::GameObject::Find("Pause/Card"), nullptr)
                    << "the pause card steps aside";
                ShotIfAsked(std::string(panel) + (dark ? "_dark" : "_light"), c.device);
                TapUi(std::string(panel) + "/Card/CloseButton");
                Frames(2);
            }
            Quit();
        }
    }

    Open(kPortraitPhone);
    ASSERT_TRUE(SetUpGame(6, false));
    gameplay::GameController* gc = Controller();
    TapUi("PauseButton");
    Frames(2);
    TapUi("SoundsButton");
    Frames(2);
    TapUi("SoundsPanel/Card/ToggleSound");
    Frames(2);
    EXPECT_EQ(engine::Prefs::GetInt(gameplay::kToggleSoundKey, -1), 0);
    const size_t entries = Shown("SoundsPanel").size();
    for (size_t i = 0; i < entries; ++i) {
        EXPECT_EQ(MarkOf("SoundsPanel", static_cast<int>(i)), " ") << i;
        EXPECT_FALSE(EntryOf("SoundsPanel", static_cast<int>(i))
                         ->GetComponent<engine::Button>()
                         ->interactable());
    }
    heard_.clear();
    TapEntry("SoundsPanel", 2);
    Frames(2);
    EXPECT_TRUE(heard_.empty()) << "no preview";
    EXPECT_FALSE(engine::Prefs::HasKey(gameplay::kSelectedSoundKey));
    TapUi("SoundsPanel/Card/CloseButton");
    TapUi("ContinueButton");
    Frames(3);
    ASSERT_GE(PlaceOnePiece(*Board()), 0);
    EXPECT_TRUE(heard_.empty()) << "no snap, nor any other game sound";

    // On again: the mark is back on the default entry and the join snaps with its sound.
    TapUi("PauseButton");
    Frames(2);
    TapUi("SoundsButton");
    Frames(2);
    TapUi("SoundsPanel/Card/ToggleSound");
    Frames(2);
    const std::string marked = Shown("SoundsPanel")[gameplay::SoundsPanel::kDefaultEntry];
    EXPECT_EQ(MarkOf("SoundsPanel", gameplay::SoundsPanel::kDefaultEntry),
              gameplay::MusicPanelController::kMark);
    TapUi("SoundsPanel/Card/CloseButton");
    TapUi("ContinueButton");
    Frames(3);
    heard_.clear();
    ASSERT_GE(PlaceOnePiece(*Board()), 0);
    EXPECT_TRUE(HeardOneShot(marked, gc->soundPlayer.get())) << "the marked sound is the one heard";
}

// Snapshot mode on the finish screen: "Filters" hides the card, a tap steps to "Pride" (a
// secondary click back to "None" on a desktop), the picture handed out for sharing is the
// one shown, and "Done" brings the card back.
TEST_F(AudioPanelsTest, SnapshotModeShowsTheFinishedPictureThroughTheFilters) {
    struct Case {
        const char* device;
        Device d;
    };
    for (const Case& c :
         {Case{"portrait_phone", kPortraitPhone}, Case{"landscape_tablet", kLandscapeTablet},
          Case{"desktop_window", kDesktopWindow}}) {
        SCOPED_TRACE(c.device);
        Open(c.d);
        board::PuzzleController* pc = SetUpGame(6, false);
        ASSERT_TRUE(pc);
        Finish(*pc);
        ASSERT_TRUE(GenerateUIController::IsShown("Finish"));
        ExpectOnScreen("Finish/FiltersButton");
        Frames(30);
        ShotIfAsked("finish_with_filters", c.device);
        EXPECT_FALSE(scenes::SnapshotModeShown());
        const auto plain = scenes::ShownFinishPicture();
        ASSERT_TRUE(plain);

        TapUi("Finish/FiltersButton");
        Frames(20);
        EXPECT_TRUE(scenes::SnapshotModeShown());
        EXPECT_FALSE(Ui("Finish/SnapshotView/FilterBar") == nullptr);
        EXPECT_EQ(engine::GameObject::Find("Finish/Card"), nullptr) << "the card steps aside";
        auto* mode = Cam()->GetComponent<snapshot::SnapshotMode>();
        ASSERT_NE(mode, nullptr);
        engine::Text* name = Ui("Finish/SnapshotView/FilterBar/Name")->GetComponent<engine::Text>();
        ShotIfAsked("snapshot_none", c.device);

        // A tap on the picture (the screen's middle, clear of the bar and Done).
        const Vector2 middle{engine::Screen::width / 2.f, engine::Screen::height / 2.f};
        Tap(middle);
        Frames(2);
        EXPECT_EQ(mode->filterIndex, 13);
        EXPECT_EQ(name->text, "Pride");
        ShotIfAsked("snapshot_pride", c.device);
        for (int i = 0; i < 4; ++i) Tap(middle);  // Painting, Game Boy, SNES, NES
        Frames(2);
        EXPECT_EQ(name->text, "NES");
        ShotIfAsked("snapshot_nes", c.device);
        const auto shown = scenes::ShownFinishPicture();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->width(), plain->width());
        EXPECT_EQ(shown->height(), plain->height());
        EXPECT_NE(shown->GetPixels32(), plain->GetPixels32()) << "the filtered picture";
        const auto again = mode->filters[9]->Apply(*Controller()->generator->GetSourceImage());
        EXPECT_EQ(shown->GetPixels32(), again->GetPixels32()) << "through the filter shown";
        if (!c.d.touch) {
            for (int i = 0; i < 5; ++i) {
                engine::HeadlessInput::PressMouse(middle, 1);
                engine::Platform::Step();
                engine::HeadlessInput::ReleaseMouse(middle, 1);
                engine::Platform::Step();
            }
            EXPECT_EQ(name->text, "None") << "secondary clicks step back";
        }
        // Taps on Done are Done's, not a step.
        const int before = mode->filterIndex;
        TapUi("Finish/SnapshotView/DoneButton");
        Frames(3);
        EXPECT_EQ(mode->filterIndex, before);
        EXPECT_FALSE(scenes::SnapshotModeShown());
        EXPECT_NE(engine::GameObject::Find("Finish/Card"), nullptr);
        EXPECT_FALSE(Cam()->onRenderImage) << "the camera draws unfiltered again";
        Quit();
    }
}

}  // namespace
}  // namespace gameplay::e2e
