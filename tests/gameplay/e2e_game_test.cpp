// Whole games of the game scene, played with scripted touches on the phones and the tablet and
// with a mouse alone on a desktop window.
#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "board/board_random.h"
#include "board/grid_controller.h"
#include "board/puzzle_generator.h"
#include "e2e_fixture.h"
#include "engine/io/json.h"
#include "engine/io/prefs.h"
#include "engine/render/picture_loader.h"
#include "engine/ui/carousel.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "gameplay/game_menu.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/save_controller.h"

namespace gameplay::e2e {
namespace {

class GameE2E : public GameSceneTest {
  protected:
    // Edge codes (top, left, bottom, right) of every piece of the current puzzle.
    static std::vector<std::array<int, 4>> Shapes() {
        std::vector<std::array<int, 4>> out;
        if (auto* gen = Cam()->GetComponent<board::PuzzleGenerator_Runtime>())
            for (const board::PuzzleElement& e : gen->puzzleGrid())
                out.push_back({e.top, e.left, e.bottom, e.right});
        return out;
    }
};

struct PlayCase {
    const char* name;
    Device device;
};

// A whole game on each device the way its player plays it: fingers on the phones and the
// tablet, the mouse alone on the desktop window.
class WholeGame : public GameSceneTest, public ::testing::WithParamInterface<PlayCase> {
  protected:
    // Screen points over open ground, nearest the middle of the screen first: on no piece, no
    // UI and not on the tray's strip (a press there would pick up, click or scroll).
    // About a fingertip: 30 screen pixels in world units at the current zoom.
    static float FingerWorld() {
        return 30.f * 2.f * Cam()->orthographicSize / static_cast<float>(engine::Screen::height);
    }
    std::vector<Vector2> OpenGround(const board::PuzzleController& pc) {
        std::vector<Vector2> spots;
        const float w = static_cast<float>(engine::Screen::width);
        const float h = static_cast<float>(engine::Screen::height);
        for (float fy = 0.04f; fy <= 0.96f; fy += 0.02f) {
            for (float fx = 0.04f; fx <= 0.96f; fx += 0.02f) {
                const Vector2 at{w * fx, h * fy};
                if (InTrayStrip(at) || !engine::EventSystem::RaycastAll(at).empty()) continue;
                const Vector3 world = Cam()->ScreenToWorldPoint(Vector3(at.x, at.y, 0));
                bool onPiece = false;
                for (const auto& piece : pc.pieces) {
                    if (!board::RendererEnabled(*piece)) continue;
                    engine::Bounds b = board::PieceBounds(*piece);
                    // A finger's width of room on the screen, whatever the zoom: a press that close
                    // picks the piece up.
                    b.Expand(2.f * FingerWorld());
                    onPiece = onPiece || b.Contains(Vector3(world.x, world.y, b.center.z));
                }
                if (!onPiece) spots.push_back(at);
            }
        }
        const Vector2 middle{w / 2, h / 2};
        std::sort(spots.begin(), spots.end(), [&](Vector2 a, Vector2 b) {
            return (a - middle).sqrMagnitude() < (b - middle).sqrMagnitude();
        });
        return spots;
    }
    // The strip lies along the bottom in portrait and down the right edge in landscape.
    static bool InTrayStrip(Vector2 at) {
        const bool portrait = engine::Screen::width < engine::Screen::height;
        return portrait ? at.y < engine::Screen::height * 0.2f
                        : at.x > engine::Screen::width * 0.8f;
    }

    // Zooms in: the mouse wheel turned towards the player over the first spot, or two fingers
    // put on two open spots and spread apart.
    void ZoomIn(const std::vector<Vector2>& ground) {
        const Vector2 a = ground.front();
        if (mouse_) {
            engine::HeadlessInput::MoveMouse(a);
            engine::Platform::Step();
            for (int i = 0; i < 3; ++i) {
                engine::HeadlessInput::Scroll({0, 1});
                engine::Platform::Step();
            }
            return;
        }
        Vector2 b = a;
        for (Vector2 g : ground)
            if ((g - a).magnitude() >= 150) {
                b = g;
                break;
            }
        ASSERT_NE(a, b) << "no room for two fingers";
        // The first finger rests on open ground (moving, it would pick up what it crosses);
        // the second moves away from it.
        engine::HeadlessInput::TouchBegin(0, a);
        engine::HeadlessInput::TouchBegin(1, b);
        engine::Platform::Step();
        for (int i = 1; i <= 8; ++i) {
            engine::HeadlessInput::TouchMove(1, a + (b - a) * (1.f + 0.3f * static_cast<float>(i)));
            engine::Platform::Step();
        }
        engine::HeadlessInput::TouchEnd(1, a + (b - a) * 3.4f);
        engine::Platform::Step();
        engine::HeadlessInput::TouchEnd(0, a);
        Frames(3);
    }

    // Drags the view with one finger or the left button held on open ground.
    void Pan(Vector2 from, Vector2 by) {
        if (mouse_) engine::HeadlessInput::MoveMouse(from);
        Press(from);
        engine::Platform::Step();
        for (int i = 1; i <= 6; ++i) {
            MoveTo(from + by * (static_cast<float>(i) / 6.f));
            engine::Platform::Step();
        }
        Release(from + by);
        Frames(3);
    }

    static int ShownPieces(const board::PuzzleController& pc) {
        int n = 0;
        for (const auto& piece : pc.pieces) n += board::RendererEnabled(*piece) ? 1 : 0;
        return n;
    }
};

TEST_P(WholeGame, TurnedPiecesPlayedToTheEndWithTheToolbarThenPlayAgain) {
    Open(GetParam().device);
    Frames(30);
    const int coinsBefore = content::MoneyManager::Money();
    ASSERT_GE(coinsBefore, 0);

    board::PuzzleController* pc = SetUpGame(24, true);
    ASSERT_NE(pc, nullptr);
    ASSERT_EQ(pc->pieces.size(), 24u);
    EXPECT_TRUE(pc->randomizeRotation);
    EXPECT_TRUE(GenerateUIController::IsShown("Game"));
    EXPECT_FALSE(GenerateUIController::IsShown("Setup"));
    EXPECT_GT(pc->parkedPieces.size(), 0u) << "a new game starts with its pieces in the tray";
    const std::string puzzleName = pc->gameObject()->name();

    // Grid: every piece's outline shows. (After each tool the player looks a moment: two
    // presses within the double-tap time would be a double tap.)
    TapUi("GridButton");
    Frames(20);
    auto* grid = pc->GetComponent<board::GridController>();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->click);
    ASSERT_TRUE(grid->grid);
    EXPECT_TRUE(grid->grid->activeInHierarchy());
    EXPECT_GT(grid->grid->transform()->childCount(), 0);

    // Edge: only the border pieces stay in play (a 6 x 4 cut has 16), then all come back.
    TapUi("BorderButton");
    Frames(20);
    EXPECT_TRUE(GameMenu::BorderModeOn());
    EXPECT_EQ(ShownPieces(*pc), 16);
    TapUi("BorderButton");
    Frames(20);
    EXPECT_FALSE(GameMenu::BorderModeOn());
    EXPECT_EQ(ShownPieces(*pc), 24);

    // Mix: the pieces come out of the tray and lie where the player can see and reach them.
    TapUi("ShuffleButton");
    Frames(20);
    EXPECT_TRUE(pc->parkedPieces.empty());
    for (int id : pc->movedPieces) {
        const Vector2 at = ScreenOf(CenterOfPiece(*pc->pieces[static_cast<size_t>(id)]));
        EXPECT_TRUE(OnScreen(at, 0)) << "piece " << id << " at " << at.x << "," << at.y;
    }

    // A zoom and a pan on open ground, then Fit brings the whole board back.
    const float fitSize = Cam()->orthographicSize;
    const Vector3 fitPlace = Cam()->transform()->position();
    std::vector<Vector2> ground = OpenGround(*pc);
    ASSERT_FALSE(ground.empty()) << "no open ground to zoom or pan on";
    ZoomIn(ground);
    EXPECT_LT(Cam()->orthographicSize, fitSize * 0.95f) << "zoomed in";
    EXPECT_EQ(pc->GetCurrentPiece(), nullptr) << "zooming picked nothing up";
    ground = OpenGround(*pc);
    ASSERT_FALSE(ground.empty()) << "no open ground to pan on";
    const Vector3 before = Cam()->transform()->position();
    Pan(ground.front(), {engine::Screen::width * 0.08f, engine::Screen::height * 0.05f});
    EXPECT_GT((Cam()->transform()->position() - before).magnitude(), 0.01f) << "panned";
    EXPECT_EQ(pc->GetCurrentPiece(), nullptr) << "panning picked nothing up";
    TapUi("FitButton");
    Frames(25);
    EXPECT_NEAR(Cam()->orthographicSize, fitSize, fitSize * 0.01f);
    EXPECT_NEAR((Cam()->transform()->position() - fitPlace).magnitude(), 0, 0.01f);
    for (const auto& piece : pc->pieces) {
        const Vector2 home = ScreenOf(pc->transform()->TransformPoint(piece->startPosition));
        EXPECT_TRUE(OnScreen(home, 0)) << "the board is in view: " << home.x << "," << home.y;
    }

    // A hint places a piece and costs one.
    const size_t looseBeforeHint = pc->movedPieces.size();
    const int hintsBefore = Controller()->remainingHints();
    ASSERT_GT(hintsBefore, 0);
    TapUi("HintButton");
    Frames(30);
    EXPECT_LT(pc->movedPieces.size(), looseBeforeHint);
    EXPECT_EQ(Controller()->remainingHints(), hintsBefore - 1);

    // Pause stops the clock; Continue runs it again and zooming is back.
    TapUi("PauseButton");
    Frames(2);
    EXPECT_EQ(engine::Time::timeScale, 0);
    EXPECT_TRUE(GenerateUIController::IsShown("Pause"));
    const double pausedClock = Controller()->ClockValue();
    Frames(20);
    EXPECT_DOUBLE_EQ(Controller()->ClockValue(), pausedClock);
    TapUi("ContinueButton");
    Frames(2);
    EXPECT_EQ(engine::Time::timeScale, 1);
    EXPECT_FALSE(GenerateUIController::IsShown("Pause"));
    Frames(20);
    EXPECT_GT(Controller()->ClockValue(), pausedClock);

    // Every piece left dragged to its place and turned upright with taps or clicks.
    std::set<int> placed;
    for (int guard = 0; guard < 80 && !pc->movedPieces.empty(); ++guard) {
        const int id = PlaceOnePiece(*pc);
        if (id < 0) break;
        placed.insert(id);
    }
    EXPECT_TRUE(pc->movedPieces.empty()) << pc->movedPieces.size() << " pieces left loose";
    EXPECT_GE(placed.size(), 10u);  // the rest may have come along in groups

    // The finish: the finish screen with the coins paid and the game saved as done.
    Frames(120);
    EXPECT_TRUE(Controller()->gameFinished);
    EXPECT_TRUE(GenerateUIController::IsShown("Finish"));
    engine::GameObject* coinsText = Ui("Finish/Card/CoinsText");
    ASSERT_NE(coinsText, nullptr);
    EXPECT_EQ(coinsText->GetComponent<engine::Text>()->text, "6");
    EXPECT_EQ(GuestCoins(), coinsBefore + 6);
    EXPECT_EQ(content::MoneyManager::Money(), coinsBefore + 6);
    {
        SaveController saves;
        const engine::Json list = saves.GetSaves();
        const engine::Json* entry = nullptr;
        for (const auto& e : list)
            if (e["name"] == puzzleName) entry = &e;
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ((*entry)["game_progress"], 100);
        EXPECT_EQ((*entry)["pieces"], 24);
        EXPECT_EQ((*entry)["rotation_enabled"], true);
        EXPECT_EQ((*entry)["positions"], "");
    }

    // Play again: a fresh game of the same picture and count, nothing placed, the clock at 0.
    TapUi("Finish/Card/PlayAgainButton");
    for (int i = 0; i < 300 && !(Board() && Board()->movedPieces.size() == 24); ++i) Frames(1);
    Frames(30);
    pc = Board();
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->gameObject()->name(), puzzleName);
    EXPECT_EQ(pc->movedPieces.size(), 24u) << "every piece loose again";
    EXPECT_FALSE(Controller()->gameFinished);
    EXPECT_FALSE(GenerateUIController::IsShown("Finish"));
    EXPECT_TRUE(GenerateUIController::IsShown("Game"));
    EXPECT_LT(Controller()->ClockValue(), 2.0);
    EXPECT_EQ(content::MoneyManager::Money(), coinsBefore + 6) << "paid once";
}

INSTANTIATE_TEST_SUITE_P(Devices, WholeGame,
                         ::testing::Values(PlayCase{"portrait_phone", kPortraitPhone},
                                           PlayCase{"landscape_phone", kLandscapePhone},
                                           PlayCase{"tablet", kLandscapeTablet},
                                           PlayCase{"desktop_mouse", kDesktopWindow}),
                         [](const auto& info) { return std::string(info.param.name); });

// While the player only looks, the board's frames draw nothing new except the clock's turn of
// a second, for which the loop is told when to wake; a paused board draws nothing at all.
TEST_F(GameE2E, AStillBoardRedrawsOnlyForTheClock) {
    Open(kDesktopWindow, false, true);
    board::PuzzleController* pc = SetUpGame(24, false);
    ASSERT_NE(pc, nullptr);
    Frames(60);
    engine::Text* clock = Ui("Timer")->GetComponentInChildren<engine::Text>();
    ASSERT_NE(clock, nullptr);
    int presented = 0;
    for (int i = 0; i < 150; ++i) {
        const std::string before = clock->text;
        engine::Platform::Step();
        const bool turned = clock->text != before;
        EXPECT_EQ(engine::Platform::lastFramePresented(), turned)
            << "frame " << i << " at " << clock->text;
        presented += engine::Platform::lastFramePresented() ? 1 : 0;
        const double wake = engine::World::Demand().realDue - engine::Time::unscaledTime;
        EXPECT_GT(wake, 0) << "frame " << i;
        EXPECT_LE(wake, 1.0 + 1e-6) << "frame " << i;
    }
    EXPECT_GE(presented, 2);

    TapUi("PauseButton");
    Frames(30);
    const std::string pausedAt = clock->text;
    const int64_t before = engine::Platform::presentedFrames();
    Frames(120);
    EXPECT_EQ(engine::Platform::presentedFrames(), before) << "a paused board draws nothing";
    EXPECT_EQ(clock->text, pausedAt);
}

TEST_F(GameE2E, APictureDecodedOnTheSetUpScreenIsPlayedTheFrameStartIsReleased) {
    Open(kPortraitPhone);
    ASSERT_TRUE(engine::PictureLoader::Begin(engine::Prefs::GetString("Path"))->done());
    const Vector2 at = CenterOf(Ui("StartButton"));
    Press(at);
    engine::Platform::Step();
    EXPECT_EQ(Board(), nullptr) << "the button acts when the finger lifts";
    Release(at);
    engine::Platform::Step();
    ASSERT_NE(Board(), nullptr);
    EXPECT_TRUE(Controller() && Controller()->enabled() && Controller()->puzzle == Board());
    EXPECT_TRUE(GenerateUIController::IsShown("Game"));
}

TEST_F(GameE2E, HalfDoneGameIsResumedAfterQuit) {
    Open(kPortraitPhone);
    board::PuzzleController* pc = SetUpGame(24, false);
    ASSERT_NE(pc, nullptr);
    const std::string name = pc->gameObject()->name();

    for (int i = 0; i < 10; ++i) ASSERT_GE(PlaceOnePiece(*pc), 0);

    // A group of two loose neighbours, built in the open middle of the board.
    int a = -1;
    for (int id : pc->movedPieces)
        if (id % 6 < 5 && Loose(*pc, id + 1)) a = id;
    ASSERT_GE(a, 0);
    const int b = a + 1;
    const Vector3 spot = Cam()->ScreenToWorldPoint(
        Vector3(engine::Screen::width * 0.5f, engine::Screen::height * 0.55f, 0));
    ASSERT_TRUE(DragPieceTo(*pc, a, spot));
    const board::PuzzlePiece& pa = *pc->pieces[static_cast<size_t>(a)];
    const board::PuzzlePiece& pb = *pc->pieces[static_cast<size_t>(b)];
    // Aim b's pivot at where it belongs beside a: a's pivot plus the solved pivot offset (the
    // pivots are exact; boxes move while a piece leans from the drag or is lifted).
    const Vector3 pivotOffset = pc->transform()->TransformPoint(pb.startPosition) -
                                pc->transform()->TransformPoint(pa.startPosition);
    ASSERT_TRUE(DragPieceTo(*pc, b, pa.transform->position() + pivotOffset, true));
    Frames(10);
    ASSERT_NE(pa.transform->parent(), pc->transform()) << "the two did not join";
    ASSERT_EQ(pa.transform->parent(), pb.transform->parent());

    Frames(90);  // some time on the clock
    const double clock = Controller()->ClockValue();
    const std::vector<int> loose = pc->movedPieces;
    const std::set<int> tray(pc->parkedPieces.begin(), pc->parkedPieces.end());
    std::map<int, Vector3> boardPlaces;
    for (int id : loose)
        if (!tray.count(id))
            boardPlaces[id] = pc->pieces[static_cast<size_t>(id)]->transform->position();
    ASSERT_FALSE(tray.empty());
    ASSERT_LT(loose.size(), 24u);
    const std::vector<std::array<int, 4>> shapes = Shapes();
    ASSERT_EQ(shapes.size(), 24u);

    Quit();
    // The next launch would draw another seed: the pieces keep their shapes all the same.
    board::PinClockSeed(kClockSeed + 1);

    // The next launch resumes it from My puzzles: "Path" and "StartGame" are set.
    engine::Prefs::SetString("StartGame", name);
    Open(kPortraitPhone);
    for (int i = 0; i < 300 && !(Controller() && Controller()->enabled() && Board()); ++i)
        Frames(1);
    Frames(30);
    pc = Board();
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->gameObject()->name(), name);
    EXPECT_FALSE(engine::Prefs::HasKey("StartGame"));
    EXPECT_TRUE(GenerateUIController::IsShown("Game"));

    std::vector<int> nowLoose = pc->movedPieces;
    std::vector<int> before = loose;
    std::sort(nowLoose.begin(), nowLoose.end());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(nowLoose, before) << "the same pieces are in place";
    EXPECT_EQ(std::set<int>(pc->parkedPieces.begin(), pc->parkedPieces.end()), tray);
    for (const auto& [id, at] : boardPlaces) {
        const Vector3 now = pc->pieces[static_cast<size_t>(id)]->transform->position();
        EXPECT_NEAR(now.x, at.x, 1e-3) << id;
        EXPECT_NEAR(now.y, at.y, 1e-3) << id;
    }
    const board::PuzzlePiece& ra = *pc->pieces[static_cast<size_t>(a)];
    const board::PuzzlePiece& rb = *pc->pieces[static_cast<size_t>(b)];
    EXPECT_NE(ra.transform->parent(), pc->transform()) << "the group came back";
    EXPECT_EQ(ra.transform->parent(), rb.transform->parent());
    EXPECT_NEAR(Controller()->ClockValue(), clock + 30.0 / 60.0, 1.0);
    EXPECT_EQ(Shapes(), shapes) << "the resumed pieces were cut into other shapes";
}

}  // namespace
}  // namespace gameplay::e2e
