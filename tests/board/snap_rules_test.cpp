// When a released piece (or group) of a puzzle made with the generator's own settings snaps
// home: only about upright, and only when its picture lies mostly on its place; and the same
// whatever the picture's pixel size.
#include <gtest/gtest.h>

#include <string>

#include "board/id_list.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "board/puzzle_piece_group.h"
#include "engine/core/quaternion.h"
#include "generator_fixture.h"

namespace board {
namespace {

using engine::Vector3;

class SnapRulesTest : public testing::GeneratorTest {
  protected:
    // A 12 x 8 puzzle with turned pieces, scattered, with the settings the game plays with.
    PuzzleController* MakeTurnedPuzzle(int pictureWidth = 1600, int pictureHeight = 1200) {
        generator->boardSize = PuzzleGenerator_Runtime().boardSize;
        generator->cols = 12;
        generator->rows = 8;
        generator->EnableRandomizeRotation();
        PuzzleController* pc =
            generator->CreatePuzzleFromImage(Picture(pictureWidth, pictureHeight));
        if (!pc) return nullptr;
        pc->DecomposePuzzle(false);
        for (int i = 0; i < 60; ++i) engine::World::RunFrame(1.0 / 60.0, {});  // the glides out
        return pc;
    }
    Vector3 Home(PuzzleController* pc, int id) const {
        return pc->transform()->TransformPoint(pc->pieces[static_cast<size_t>(id)]->startPosition);
    }
    // The solved centre of the piece's picture.
    Vector3 HomeCentre(PuzzleController* pc, int id) const {
        const PuzzlePiece& p = *pc->pieces[static_cast<size_t>(id)];
        const engine::Quaternion turn = p.transform->rotation();
        p.transform->setRotation(engine::Quaternion::identity());
        const engine::Vector2 upright = p.GetPieceCenterOffset();
        p.transform->setRotation(turn);
        return Home(pc, id) + Vector3(upright.x, upright.y, 0);
    }
    // Picks the object at `at` and lets go without moving: what the player's drop there does.
    static PuzzleState PickAndDrop(PuzzleController* pc, Vector3 at) {
        pc->ProcessPuzzle(at, true, 0);
        EXPECT_GE(pc->currentPiece, 0);
        return pc->ProcessPuzzle(at, false, 0).first;
    }
};

TEST_F(SnapRulesTest, APieceSnapsOnlyUprightAndWithItsPictureOnItsPlace) {
    PuzzleController* pc = MakeTurnedPuzzle();
    ASSERT_NE(pc, nullptr);
    const float cellWidth = 8.f / 12;
    struct Case {
        const char* what;
        float turn;     // degrees
        float offCell;  // cells to the right of its place
        bool snaps;
        bool byCorner = false;  // its pivot (the cell's top-left corner) on its place instead
    };
    const Case cases[] = {
        {"upright on its place", 0, 0, true},
        {"upright a fifth of a cell off", 0, 0.2f, true},
        {"a few degrees off upright", 6, 0, true},
        {"upside down on its place", 180, 0, false},
        {"a quarter turn on its place", 90, 0, false},
        {"upright most of a cell off", 0, 0.9f, false},
        {"upside down with its corner on its place", 180, 0, false, true},
    };
    int id = 13;  // inner pieces, one per case
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PuzzlePiece& p = *pc->pieces[static_cast<size_t>(id)];
        p.transform->setRotation(engine::Quaternion::Euler(0, 0, c.turn));
        Vector3 want = HomeCentre(pc, id) + Vector3(c.offCell * cellWidth, 0, 0);
        p.transform->setPosition(p.transform->position() + want - PieceBounds(p).center);
        if (c.byCorner) {
            const Vector3 home = Home(pc, id);
            p.transform->setPosition(Vector3(home.x, home.y, p.transform->position().z));
            want = PieceBounds(p).center;
        }
        EXPECT_EQ(PickAndDrop(pc, want),
                  c.snaps ? PuzzleState::ReturnPiece : PuzzleState::DropPiece);
        EXPECT_EQ(!Contains(pc->movedPieces, id), c.snaps);
        ++id;
    }
}

TEST_F(SnapRulesTest, AGroupUpsideDownDoesNotSnapHomeOnItsFirstPiecesCorner) {
    PuzzleController* pc = MakeTurnedPuzzle();
    ASSERT_NE(pc, nullptr);
    // 25 and 26 side by side as in the picture, away from the board, joined.
    for (int id : {25, 26}) {
        PuzzlePiece& p = *pc->pieces[static_cast<size_t>(id)];
        p.transform->setRotation(engine::Quaternion::identity());
        p.transform->setPosition(Home(pc, id) + Vector3(0, 12, -0.03f));
    }
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[26], pc->pieces[25], pc));
    auto* group =
        pc->pieces[25]->transform->parent()->gameObject()->GetComponent<PuzzlePieceGroup>();
    ASSERT_NE(group, nullptr);
    engine::Transform* g = group->transform();
    // Turned over, with its first piece's corner on that piece's place.
    g->RotateAround(g->position(), Vector3(0, 0, 1), 180);
    const PuzzlePiece& first = *group->puzzlePieces[0];
    g->setPosition(g->position() + Home(pc, pc->GetPieceId(&first)) - first.transform->position());

    EXPECT_EQ(PickAndDrop(pc, g->position()), PuzzleState::DropPiece);
    EXPECT_TRUE(Contains(pc->movedPieces, 25));
    EXPECT_TRUE(Contains(pc->movedPieces, 26));
}

TEST_F(SnapRulesTest, TheSnapDistanceIsTheSameShareOfACellForEveryPictureSize) {
    float reference = 0;
    for (const auto& [w, h] : {std::pair{1600, 1200}, std::pair{2400, 1800}, std::pair{48, 36}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        PuzzleController* pc = MakeTurnedPuzzle(w, h);
        ASSERT_NE(pc, nullptr);
        // The board is the same size in the world, and so is the snap distance.
        EXPECT_NEAR(pc->puzzleBounds.size().x, 8, 0.5f);
        if (reference == 0) reference = pc->allowedDistance;
        EXPECT_NEAR(pc->allowedDistance, reference, 1e-4f);
        EXPECT_LT(pc->allowedDistance, 0.5f * 8 / 12);
        engine::DestroyImmediate(pc->gameObject());
    }
}

}  // namespace
}  // namespace board
