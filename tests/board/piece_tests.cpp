// Piece records: what they remember, the glide home and assembling.
#include <random>

#include "board_fixture.h"

namespace board::testing {
namespace {

using engine::Vector3;

class PieceTest : public BoardFixture {};

TEST_F(PieceTest, RecordRemembersSolvedPlaceSizeAndMaterials) {
    auto* pc = MakeBoard(3, 2, 2.f);
    ASSERT_EQ(pc->pieces.size(), 6u);
    // Pieces are stored row by row, so column 1 of row 1 on a board 3 wide is 1 * 3 + 1 = 4.
    const PuzzlePiece& p = *pc->pieces[4];  // col 1, row 1
    // Rows grow downwards from the first piece, hence the negative y: with pieces of size 2,
    // column 1 and row 1 give (2, -2).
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
    // The offset is about 0.07 long, under the 0.1 at which a glide counts as arrived.
    const Vector3 target = p.transform->position() + Vector3(0.05f, 0.05f, 0);
    // No frame is run after this, so the checks below hold only if StartCoroutine carries out the
    // first step at once. The glide is then over before its handle is stored, and the handle must
    // read as not running.
    p.move = pc->StartCoroutine(p.Move(target, false, 0.1f));
    EXPECT_FALSE(p.isMoving);
    EXPECT_FALSE(p.move.running());
    EXPECT_EQ(p.transform->position(), target);
}

TEST_F(PieceTest, GlideHomeArrivesExactlyAndAssembles) {
    auto* pc = MakeBoard(2, 2, 1.f, /*withShadows=*/true);
    PuzzlePiece& p = *pc->pieces[3];
    p.transform->setLocalPosition(Vector3(6, 4, 0));
    // The second argument asks for assembling on arrival. The target is the piece's solved place,
    // compared in local coordinates below.
    p.move = pc->StartCoroutine(p.Move(p.startPosition, true, 0.1f));
    EXPECT_TRUE(p.isMoving);
    // Two frames are enough to see the piece under way, with its shadow still shown; assembling
    // must wait for the arrival.
    Frames(2);
    EXPECT_TRUE(p.isMoving);
    EXPECT_NE(p.transform->localPosition(), p.startPosition);
    EXPECT_TRUE(p.transform->GetChild(0)->gameObject()->activeSelf());
    Frames(120);
    EXPECT_FALSE(p.isMoving);
    EXPECT_FALSE(p.move.running());
    // Exact equality requires the glide to end by setting the target itself, not by stopping close
    // to it.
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
    // Null is the default material here, so the piece reached its target without being assembled.
    EXPECT_EQ(p.renderer->material, nullptr);
}

TEST_F(PieceTest, GrabbingATravellingPieceJumpsItToItsTarget) {
    auto* pc = MakeBoard(2, 2);
    PuzzlePiece& p = *pc->pieces[2];
    const Vector3 target(-8, 3, -0.003f);
    p.move = pc->StartCoroutine(p.Move(target, false, 0.5f));
    Frames(3);
    ASSERT_TRUE(p.isMoving);
    // Setting the flag during a glide is how a grab is signalled. The next frame must finish the
    // move at its target, so the piece is never left halfway.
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
    // A material of its own lets the last check tell a true restore from a plain reset to null.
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

// The board's scans skip pieces whose reach square misses what they look for, so the square must
// hold the bounds whatever the piece's pivot, turn, drag tilt (written unnormalised), flips and
// the scales of its parents (the tray shrinks pieces, a group carries the turn).
TEST_F(PieceTest, ReachHoldsTheBoundsHoweverThePieceIsPlaced) {
    auto* pc = MakeBoard(2, 2, 0.7f, false, 0.25f);
    // The fixed seed repeats the same placements on each run, so the round number printed by a
    // failure is enough to reproduce it.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    auto* holder = engine::GameObject::Create("holder");
    PuzzlePiece& p = *pc->pieces[3];
    for (int round = 0; round < 2000; ++round) {
        holder->transform()->setPosition(Vector3(u(rng) * 5, u(rng) * 5, u(rng)));
        holder->transform()->setLocalRotation(engine::Quaternion::Euler(0, 0, u(rng) * 180));
        // Each factor stays between 0.1 and 1.9, so scales are uneven but never zero or negative;
        // mirroring comes from the flips alone.
        holder->transform()->setLocalScale(
            Vector3(1 + u(rng) * 0.9f, 1 + u(rng) * 0.9f, 1 + u(rng) * 0.9f));
        // Parent, flipX and flipY change with periods 3, 2 and 5, which share no factor, so all
        // their combinations occur within 30 rounds.
        p.transform->SetParent(round % 3 == 0 ? root_->transform() : holder->transform(), true);
        p.transform->setLocalPosition(Vector3(u(rng) * 3, u(rng) * 3, u(rng)));
        engine::Quaternion q = engine::Quaternion::Euler(0, 0, u(rng) * 180);
        // Overwriting x and y after the turn is built leaves a quaternion that is no longer of
        // unit length, and the raw setter is used to store it that way.
        q.x = u(rng) * 0.6f;  // a drag tilt
        q.y = u(rng) * 0.6f;
        p.transform->setLocalRotationRaw(q);
        p.transform->setLocalScale(Vector3(1 + u(rng) * 0.8f, 1 + u(rng) * 0.8f, 1));
        p.renderer->flipX = round % 2 == 0;
        p.renderer->flipY = round % 5 == 0;
        const engine::Bounds b = PieceBounds(p);
        const PieceReach r = ReachOf(p);
        // The square may be larger than needed but never smaller: too large only costs an exact
        // check, too small would make a scan skip a piece it should have found.
        ASSERT_LE(r.x - r.radius, b.min().x) << round;
        ASSERT_GE(r.x + r.radius, b.max().x) << round;
        ASSERT_LE(r.y - r.radius, b.min().y) << round;
        ASSERT_GE(r.y + r.radius, b.max().y) << round;
        ASSERT_TRUE(MayOverlapXY(r, b));
        ASSERT_TRUE(MayContainXY(r, b.center.x, b.center.y));
    }
    // Far from a box or a point, it says so.
    p.transform->SetParent(root_->transform(), true);
    // Reparenting with true keeps the piece's place in the world, so the last round's turn and
    // scale would otherwise remain and enlarge the reach tested below.
    p.transform->setLocalRotation(engine::Quaternion::identity());
    p.transform->setLocalScale(Vector3(1, 1, 1));
    p.transform->setPosition(Vector3(0, 0, 0));
    const PieceReach r = ReachOf(p);
    EXPECT_FALSE(MayContainXY(r, 3, 0));
    EXPECT_FALSE(MayOverlapXY(r, engine::Bounds(Vector3(0, 4, 0), Vector3(1, 1, 0))));
}

}  // namespace
}  // namespace board::testing
