// The game scene's flow as a player meets it: pausing and resuming with any control, starting
// again from the pause screen and the finish screen, the finished picture, and pictures that
// cannot be played.
#include <cstdlib>

#include "board/puzzle_generator.h"
#include "e2e_fixture.h"
#include "engine/render/picture_loader.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "gameplay/camera_controller.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/pause_button.h"
#include "gameplay/runtime_generation.h"
#include "gameplay/save_controller.h"

namespace gameplay::e2e {
namespace {

class GameFlow : public GameSceneTest {
  protected:
    void TearDown() override {
        scenes::SetFallbackPicture(nullptr);
        GameSceneTest::TearDown();
    }
    // Waits for the board of a game that is being cut (a restart) to replace `before`, taken
    // while the old board still existed (it reads empty once destroyed).
    board::PuzzleController* WaitForNewBoard(const engine::Ref<board::PuzzleController>& before) {
        for (int i = 0; i < 300; ++i) {
            board::PuzzleController* pc = Board();
            if (!before && pc && Controller()->enabled() && !pc->pieces.empty()) {
                Frames(5);
                return pc;
            }
            Frames(1);
        }
        return nullptr;
    }
    static void FinishByBoard(board::PuzzleController& pc) {
        while (!pc.movedPieces.empty()) pc.ReturnPiece(pc.movedPieces.front(), 0);
        Frames(150);
    }
    static bool PauseFaceShowsPlay() {
        auto* face = Ui("Game/ToolBar/Strip/PauseButton")->GetComponentInChildren<PauseButton>();
        return face->GetComponent<engine::Image>()->sprite == face->playSprite;
    }
    static CameraController* Zoom() { return Cam()->GetComponent<CameraController>(); }
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dataDir_ / std::string(name);
        EXPECT_TRUE(engine::Files::WriteAllBytes(path, bytes));
        return path;
    }
};

// Pause and play are one state, whichever control changed it: the clock, zooming, the pause
// screen and the pause button's face agree after every step.
TEST_F(GameFlow, PauseAndResumeAgreeWhicheverControlIsUsed) {
    Open(kPortraitPhone);
    ASSERT_NE(SetUpGame(6, false), nullptr);
    enum Control { PauseButtonOrContinue, BackKey };
    struct Case {
        const char* what;
        Control pause, resume;
    } cases[] = {
        {"toolbar pause, back key", PauseButtonOrContinue, BackKey},
        {"back key, Continue", BackKey, PauseButtonOrContinue},
        {"back key, back key", BackKey, BackKey},
        {"toolbar pause, Continue", PauseButtonOrContinue, PauseButtonOrContinue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.pause == BackKey)
            engine::HeadlessInput::TapKey(engine::KeyCode::Escape);
        else
            TapUi("Game/ToolBar/Strip/PauseButton");
        Frames(2);
        EXPECT_EQ(engine::Time::timeScale, 0.f);
        EXPECT_TRUE(Zoom()->disableZooming);
        EXPECT_TRUE(GenerateUIController::IsShown("Pause"));
        EXPECT_TRUE(PauseFaceShowsPlay());

        if (c.resume == BackKey)
            engine::HeadlessInput::TapKey(engine::KeyCode::Escape);
        else
            TapUi("Pause/Card/ContinueButton");
        Frames(2);
        EXPECT_EQ(engine::Time::timeScale, 1.f);
        EXPECT_FALSE(Zoom()->disableZooming);
        EXPECT_FALSE(GenerateUIController::IsShown("Pause"));
        EXPECT_TRUE(GenerateUIController::IsShown("Game"));
        EXPECT_FALSE(PauseFaceShowsPlay());
    }
}

// Restart on the pause screen and Play again on the finish screen both start a fresh game of
// the same picture and piece count, never the save of the game just left.
TEST_F(GameFlow, RestartAndPlayAgainStartAFreshGameOfTheSameCount) {
    Open(kPortraitPhone);
    board::PuzzleController* pc = SetUpGame(24, false);
    ASSERT_NE(pc, nullptr);
    const std::string name = pc->gameObject()->name();
    for (int i = 0; i < 5; ++i) pc->ReturnPiece(pc->movedPieces.front(), 0);
    Frames(10);
    Controller()->Save();  // as leaving the game would

    TapUi("Game/ToolBar/Strip/PauseButton");
    Frames(2);
    const engine::Ref<board::PuzzleController> first(pc);
    TapUi("Pause/Card/RestartButton");
    board::PuzzleController* fresh = WaitForNewBoard(first);
    ASSERT_NE(fresh, nullptr) << "no new game after Restart";
    EXPECT_EQ(fresh->gameObject()->name(), name);
    EXPECT_EQ(fresh->movedPieces.size(), 24u) << "pieces of the old game came back";
    EXPECT_EQ(engine::Time::timeScale, 1.f);
    EXPECT_TRUE(GenerateUIController::IsShown("Game"));
    EXPECT_FALSE(GenerateUIController::IsShown("Pause"));
    EXPECT_FALSE(GenerateUIController::IsShown("Setup"));
    EXPECT_LT(Controller()->ClockValue(), 1.0);

    FinishByBoard(*fresh);
    ASSERT_TRUE(GenerateUIController::IsShown("Finish"));
    const int coinsAfterFirst = GuestCoins();
    const engine::Ref<board::PuzzleController> second(fresh);
    TapUi("Finish/Card/PlayAgainButton");
    board::PuzzleController* again = WaitForNewBoard(second);
    ASSERT_NE(again, nullptr) << "no new game after Play again";
    EXPECT_EQ(again->movedPieces.size(), 24u);
    // The camera left the finished picture's framing for the new board.
    for (const auto& piece : again->pieces)
        EXPECT_TRUE(OnScreen(ScreenOf(SolvedCenter(*again, *piece)), 0));
    EXPECT_FALSE(Controller()->gameFinished);
    EXPECT_TRUE(GenerateUIController::IsShown("Game"));
    EXPECT_FALSE(GenerateUIController::IsShown("Finish"));
    EXPECT_LT(Controller()->ClockValue(), 1.0);
    EXPECT_NE(SaveController().SaveExists(name), 1) << "the finished entry was kept";

    // The second game pays its coins too.
    FinishByBoard(*again);
    EXPECT_TRUE(GenerateUIController::IsShown("Finish"));
    EXPECT_EQ(GuestCoins(), coinsAfterFirst + 6);
}

// The finished picture stays on screen beside the finish card, which tells the time taken, the
// coins won and the balance.
TEST_F(GameFlow, TheFinishedPictureStaysInViewBesideTheFinishCard) {
    const Device devices[] = {kPortraitPhone, kLandscapePhone, kLandscapeTablet,
                              Device{1280, 720, 96}};
    for (const Device& d : devices) {
        SCOPED_TRACE(std::to_string(d.width) + "x" + std::to_string(d.height));
        Open(d);
        board::PuzzleController* pc = SetUpGame(6, false);
        ASSERT_NE(pc, nullptr);
        const int coinsBefore = content::MoneyManager::Money();
        Frames(20);  // some time on the clock
        FinishByBoard(*pc);
        ASSERT_TRUE(GenerateUIController::IsShown("Finish"));
        Frames(30);  // the camera settles on the picture

        ASSERT_TRUE(Controller()->background);
        engine::SpriteRenderer* picture = Controller()->background.get();
        EXPECT_TRUE(picture->gameObject()->activeInHierarchy());
        const engine::Bounds b = picture->bounds();
        const Vector2 lo = ScreenOf(b.min()), hi = ScreenOf(b.max());
        const engine::Rect card = engine::RectTransform::Of(Ui("Finish/Card"))->worldRect();
        EXPECT_TRUE(OnScreen(lo, -1) && OnScreen(hi, -1))
            << lo.x << "," << lo.y << " " << hi.x << "," << hi.y;
        const bool overlap = lo.x < card.x + card.width && card.x < hi.x &&
                             lo.y < card.y + card.height && card.y < hi.y;
        EXPECT_FALSE(overlap) << "the card covers the picture";
        // The picture is not a thumbnail: at least a third of the screen's shorter side.
        EXPECT_GT(std::min(hi.x - lo.x, hi.y - lo.y),
                  std::min(engine::Screen::width, engine::Screen::height) / 3.f);

        if (const char* dir = std::getenv("TESSELLAR_SCREENS_DIR"); dir && *dir) {
            std::string error;
            EXPECT_TRUE(engine::Platform::Screenshot(std::string(dir) + "/finish_" +
                                                         std::to_string(d.width) + "x" +
                                                         std::to_string(d.height) + ".png",
                                                     &error))
                << error;
        }
        const std::string time = Ui("Finish/Card/TimeText")->GetComponent<engine::Text>()->text;
        EXPECT_EQ(time, GameController::FormatClock(Controller()->ClockValue()));
        EXPECT_EQ(Ui("Finish/Card/CoinsText")->GetComponent<engine::Text>()->text, "2");
        EXPECT_NE(Ui("Finish/Card/BalanceText")
                      ->GetComponent<engine::Text>()
                      ->text.find(std::to_string(coinsBefore + 2)),
                  std::string::npos);
        Quit();
    }
}

// A picture the game cannot play is reported on screen as soon as the scene opens, not after
namespace {
std::string ActiveScene() {
    engine::Scene* s = engine::SceneManager::GetActiveScene();
    return s ? s->name() : "";
}
}  // namespace

// the set-up screen and not after a wait; Back never quits: with the home screen in the scene
// list (as the game has it) it goes home, and the picture that failed stays where it was. (A JPEG
// cut short is refused by the decoder, see the engine's JPEG tests; here it would read as
// "damaged".)
TEST_F(GameFlow, PicturesThatCannotBePlayedAreReportedAtOnceAndBackNeverQuits) {
    const std::vector<uint8_t> tinyPng = engine::Texture2D(1, 1).EncodeToPNG();
    const std::string text = "not a picture, only some words";
    const std::vector<uint8_t> words(text.begin(), text.end());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;  // empty: no file at all
        const char* says;
        bool fallback;
    } cases[] = {
        {"words in a .png", words, "not a picture", true},
        {"a 1 x 1 PNG", tinyPng, "too small", false},
        {"a file that is gone", {}, "not there", false},
    };
    const std::string good = "file://" + dataDir_ / "picture.png";
    ASSERT_TRUE(engine::SceneManager::Exists("Menu"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dataDir_ / "bad.png";
        std::filesystem::remove(file);
        if (!c.bytes.empty()) WriteFile("bad.png", c.bytes);
        engine::Prefs::SetString("Path", "file://" + file);
        scenes::SetFallbackPicture(
            c.fallback ? std::function<std::string()>([good] { return good; }) : nullptr);
        Open(kPortraitPhone);  // three frames
        engine::GameObject* failed = Ui("Overlay/FailedPanel");
        ASSERT_NE(failed, nullptr);
        EXPECT_TRUE(failed->activeInHierarchy());
        const std::string message =
            Ui("Overlay/FailedPanel/Card/Text")->GetComponent<engine::Text>()->text;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;

        TapUi("Overlay/FailedPanel/Card/BackButton");
        // The change of scene waits for the cover: 0.4 s.
        for (int i = 0; i < 60 && ActiveScene() != "Menu"; ++i) Frames(1);
        EXPECT_FALSE(engine::Application::quitRequested());
        EXPECT_EQ(ActiveScene(), "Menu");
        EXPECT_EQ(engine::Prefs::GetString("Path"), "file://" + file);
        Quit();
    }
}

// The picture is decoded once, beside the frames of the set-up screen: the pieces are cut from
// the decode the set-up began, and the set-up shows that picture averaged down to about the
// size it takes on the screen (at least a pixel for each screen pixel, never the photo's size).
TEST_F(GameFlow, TheSetUpScreenDecodesThePictureOnceAndShowsItAtTheSizeItTakes) {
    const std::string file = dataDir_ / "photo.png";
    auto photo = content::MakeDemoPicture(3000, 2000, content::DemoPattern::Mixed, 5, "photo");
    ASSERT_TRUE(engine::Files::WriteAllBytes(file, photo->EncodeToPNG()));
    const std::string url = "file://" + file;
    engine::Prefs::SetString("Path", url);
    Open(kPortraitPhone);
    const std::shared_ptr<engine::PictureLoad> load = engine::PictureLoader::Begin(url);
    load->Wait();
    auto* setup = engine::GameObject::FindObjectOfType<SetupPicture>();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(setup->picture);
    for (int i = 0; i < 300 && !setup->picture->enabled(); ++i) Frames(1);
    ASSERT_NE(load->texture(), nullptr) << load->error();
    ASSERT_TRUE(setup->picture->texture);
    const engine::Rect shown = engine::RectTransform::Of(setup->picture->gameObject())->worldRect();
    const engine::Texture2D& preview = *setup->picture->texture;
    EXPECT_LT(preview.width(), 3000 / 2);
    EXPECT_GE(preview.width(), shown.width - 1);
    EXPECT_GE(preview.height(), shown.height - 1);
    EXPECT_NEAR(preview.width() / static_cast<float>(preview.height()), 1.5f, 0.02f);

    ASSERT_NE(SetUpGame(6, false), nullptr);
    auto* generator = engine::GameObject::FindObjectOfType<board::PuzzleGenerator_Runtime>();
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->GetSourceImage().get(), load->texture().get());
    Quit();
}

}  // namespace
}  // namespace gameplay::e2e
