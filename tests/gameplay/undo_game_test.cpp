// Undo in the game: the toolbar takes back a hint's placement (the hint stays spent), refuses
// while paused and after the finish, and a piece whose move took it out of the tray goes back
// into the tray's row.
#include <gtest/gtest.h>

#include <vector>

#include "board/id_list.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_move_controller.h"
#include "engine/core/time.h"
#include "engine/io/prefs.h"
#include "gameplay/game_menu.h"
#include "gameplay_fixture.h"
#include "tray_fixture.h"

namespace gameplay::testing {
namespace {

using engine::Vector3;

class UndoGameTest : public GameplayTest {
  protected:
    // Gives a hint and answers the piece it placed (-1 when none).
    int Hint(board::PuzzleController& pc) {
        const std::vector<int> loose = pc.movedPieces;
        gc->ShowHint();
        for (int id : loose)
            if (!board::Contains(pc.movedPieces, id)) return id;
        return -1;
    }
};

TEST_F(UndoGameTest, TheToolbarTakesBackAHintsPlacementButNotWhilePausedOrOnceFinished) {
    engine::Prefs::SetInt("Hints", 5);
    board::PuzzleController* pc = StartGame(3, 2);
    ASSERT_NE(pc, nullptr);
    Frames(40);  // the pieces settle into the tray
    auto* menu = engine::GameObject::Create("ToolBar")->AddComponent<GameMenu>();
    menu->gameController = gc;
    EXPECT_FALSE(menu->CanUndo());

    const std::vector<int> parked = pc->parkedPieces;
    const std::vector<int> loose = pc->movedPieces;
    const int placed = Hint(*pc);
    ASSERT_GE(placed, 0);
    Frames(30);
    EXPECT_TRUE(menu->CanUndo());

    // Paused: nothing is taken back.
    engine::Time::timeScale = 0;
    EXPECT_FALSE(menu->CanUndo());
    menu->Undo();
    EXPECT_FALSE(board::Contains(pc->movedPieces, placed));
    engine::Time::timeScale = 1;

    menu->Undo();
    Frames(40);  // the tray lays its row out again with the piece in it
    EXPECT_EQ(pc->movedPieces, loose);
    EXPECT_EQ(pc->parkedPieces, parked);
    EXPECT_EQ(pc->pieces[static_cast<size_t>(placed)]->transform->parent(), cam->transform());
    EXPECT_EQ(engine::Prefs::GetInt("Hints"), 4) << "a hint taken back stays spent";
    EXPECT_FALSE(menu->CanUndo());

    // After the finish the board is final.
    ASSERT_GE(Hint(*pc), 0);
    gc->gameFinished = true;
    EXPECT_FALSE(menu->CanUndo());
    const std::vector<int> now = pc->movedPieces;
    menu->Undo();
    EXPECT_EQ(pc->movedPieces, now);
}

TEST_F(TrayTest, APieceDraggedOutOfTheTrayGoesBackToItsPlaceInTheRowOnUndo) {
    MakePuzzle(3, 2);
    Settle();
    const std::vector<int> row = board->parkedPieces;
    std::vector<Vector3> slots, scales;
    for (int i = 0; i < static_cast<int>(board->pieces.size()); ++i) {
        slots.push_back(Local(i));
        scales.push_back(Piece(i).transform->localScale());
    }

    // Carried well above the strip and let go on the board. Tray pieces overlap at their tabs:
    // the press picks whichever lies on top there.
    const float line =
        cam->ScreenToWorldPoint(Vector3(0, 0, 0)).y + (tray->offsetFromBorderY + tray->ejectOffset);
    const Vector3 out(0, line + 2, 0);
    board->ProcessPuzzle(board::PieceBounds(Piece(row[1])).center, true, 0);
    const int id = board->currentPiece;
    ASSERT_TRUE(board::Contains(row, id));
    const Vector3 slot = slots[static_cast<size_t>(id)];
    const Vector3 scale = scales[static_cast<size_t>(id)];
    Frame();
    board->ProcessPuzzle(out, true, 0);
    Frame();
    ASSERT_EQ(board->ProcessPuzzle(out, false, 0).first, board::PuzzleState::DropPiece);
    Settle();
    ASSERT_FALSE(board::Contains(board->parkedPieces, id));
    ASSERT_EQ(Piece(id).transform->parent(), board->transform());

    ASSERT_TRUE(board->Undo());
    Settle();
    EXPECT_EQ(board->parkedPieces, row);
    EXPECT_EQ(Piece(id).transform->parent(), cam->transform());
    EXPECT_EQ(Piece(id).renderer->sortingLayerName, "Foreground");
    // Laid in the row (where along it depends on how far the row has scrolled meanwhile: the
    // tray slides a shorter row towards its far edge).
    EXPECT_NEAR(Local(id).y, slot.y, 1e-3f);
    EXPECT_NEAR(Piece(id).transform->localScale().x, scale.x, 1e-4f);
}

}  // namespace
}  // namespace gameplay::testing
