// Whole games of the game scene, played with scripted touches on a phone-sized headless screen.
#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "board/board_random.h"
#include "board/puzzle_generator.h"
#include "e2e_fixture.h"
#include "engine/io/json.h"
#include "engine/ui/carousel.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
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

TEST_F(GameE2E, NewGameWithRotationPlayedToTheEndByTouch) {
    Open(kPortraitPhone);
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

    // Every piece dragged to its place and turned upright by taps.
    std::set<int> placed;
    for (int guard = 0; guard < 80 && !pc->movedPieces.empty(); ++guard) {
        const int id = PlaceOnePiece(*pc);
        if (id < 0) break;
        placed.insert(id);
    }
    EXPECT_TRUE(pc->movedPieces.empty()) << pc->movedPieces.size() << " pieces left loose";
    EXPECT_GE(placed.size(), 12u);  // the rest may have come along in groups

    // The finish: fade-in, then the finish screen with the coins paid.
    Frames(120);
    EXPECT_TRUE(Controller()->gameFinished);
    EXPECT_TRUE(GenerateUIController::IsShown("Finish"));
    EXPECT_FALSE(GenerateUIController::IsShown("Game"));
    engine::GameObject* coinsText = Ui("CoinsText");
    ASSERT_NE(coinsText, nullptr);
    EXPECT_EQ(coinsText->GetComponent<engine::Text>()->text, "6");
    EXPECT_EQ(GuestCoins(), coinsBefore + 6);
    EXPECT_EQ(content::MoneyManager::Money(), coinsBefore + 6);

    SaveController saves;
    const engine::Json* entry = nullptr;
    engine::Json list = saves.GetSaves();
    for (const auto& e : list)
        if (e["name"] == pc->gameObject()->name()) entry = &e;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ((*entry)["game_progress"], 100);
    EXPECT_EQ((*entry)["pieces"], 24);
    EXPECT_EQ((*entry)["rotation_enabled"], true);
    EXPECT_EQ((*entry)["positions"], "");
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
