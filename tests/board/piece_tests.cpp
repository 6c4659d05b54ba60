// Piece records: what they remember, the glide home and assembling.
#include "board_fixture.h"

namespace board::testing {
namespace {

using engine::Vector3;

class PieceTest : public BoardFixture {};

TEST_F(PieceTest, RecordRemembersSolvedPlaceSizeAndMaterials) {
    auto* pc = MakeBoard(3, 2, 2.f);
    ASSERT_EQ(pc->pieces.size(), 6u);
    const PuzzlePiece& p = *pc->pieces[4];  // col 1, row 1
    ExpectNear(p.startPosition, Vector3(2, -2, 0));
    ExpectNear(p.size, Vector3(2, 2, 0));
    EXPECT_EQ(p.materialAssembled, assembled_);
    EXPECT_EQ(p.materialDefault, nullptr);  // the default sprite material
    EXPECT_FALSE(p.isClicked || p.toPark || p.isMoving);
    const engine::Vector2 o = p.GetPieceCenterOffset();
    EXPECT_NEAR(o.x, 1.f, 1e-5f);  // pivot is the top-left corner
    EXPECT_NEAR(o.y, -1.f, 1e-5f);
}

TEST_F(PieceTest, GlideWithinATenthEndsOnTheFirstStepExactlyOnTarget) {
    auto* pc = MakeBoard(2, 2);
    PuzzlePiece& p = *pc->pieces[1];
    const Vector3 target = p.transform->position() + Vector3(0.05f, 0.05f, 0);
    p.move = pc->StartCoroutine(p.Move(target, false, 0.1f));
    EXPECT_FALSE(p.isMoving);
    EXPECT_FALSE(p.move.running());
    EXPECT_EQ(p.transform->position(), target);
}

TEST_F(PieceTest, GlideHomeArrivesExactlyAndAssembles) {
    auto* pc = MakeBoard(2, 2, 1.f, /*withShadows=*/true);
    PuzzlePiece& p = *pc->pieces[3];
    p.transform->setLocalPosition(Vector3(6, 4, 0));
    p.move = pc->StartCoroutine(p.Move(p.startPosition, true, 0.1f));
    EXPECT_TRUE(p.isMoving);
    Frames(2);
    EXPECT_TRUE(p.isMoving);
    EXPECT_NE(p.transform->localPosition(), p.startPosition);
    EXPECT_TRUE(p.transform->GetChild(0)->gameObject()->activeSelf());
    Frames(120);
    EXPECT_FALSE(p.isMoving);
    EXPECT_FALSE(p.move.running());
    EXPECT_EQ(p.transform->localPosition(), p.startPosition);
    EXPECT_FALSE(p.transform->GetChild(0)->gameObject()->activeSelf());  // shadow hidden
    EXPECT_EQ(p.renderer->material, assembled_);
}

TEST_F(PieceTest, GlideElsewhereDoesNotAssemble) {
    auto* pc = MakeBoard(2, 2);
    PuzzlePiece& p = *pc->pieces[0];
    p.move = pc->StartCoroutine(p.Move(Vector3(-5, 1, -0.001f), false, 0.05f));
    Frames(120);
    EXPECT_EQ(p.transform->position(), Vector3(-5, 1, -0.001f));
    EXPECT_EQ(p.renderer->material, nullptr);
}

TEST_F(PieceTest, GrabbingATravellingPieceJumpsItToItsTarget) {
    auto* pc = MakeBoard(2, 2);
    PuzzlePiece& p = *pc->pieces[2];
    const Vector3 target(-8, 3, -0.003f);
    p.move = pc->StartCoroutine(p.Move(target, false, 0.5f));
    Frames(3);
    ASSERT_TRUE(p.isMoving);
    p.isClicked = true;
    Frames(1);
    EXPECT_FALSE(p.isMoving);
    EXPECT_FALSE(p.move.running());
    EXPECT_EQ(p.transform->position(), target);
}

TEST_F(PieceTest, AssembleWithoutShadowChangesOnlyTheMaterialAndDisassembleUndoesIt) {
    auto* pc = MakeBoard(2, 2);
    PuzzlePiece& p = *pc->pieces[0];
    auto own = std::make_shared<engine::Material>("Own");
    p.materialDefault = own;
    p.Assemble();
    EXPECT_EQ(p.renderer->material, assembled_);
    p.Disassemble();
    EXPECT_EQ(p.renderer->material, own);
}

TEST_F(PieceTest, DisassembleShowsTheShadowAgain) {
    auto* pc = MakeBoard(2, 2, 1.f, true);
    PuzzlePiece& p = *pc->pieces[1];
    p.Assemble();
    EXPECT_FALSE(p.transform->GetChild(0)->gameObject()->activeSelf());
    p.Disassemble();
    EXPECT_TRUE(p.transform->GetChild(0)->gameObject()->activeSelf());
}

}  // namespace
}  // namespace board::testing
