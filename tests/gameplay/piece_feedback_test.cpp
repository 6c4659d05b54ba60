// How picking and placing looks: a held piece is drawn lifted (larger, with a shadow) while the
// board only ever reads its true placement; it settles when let go; a snap home glows once, a
// piece put in place at once (a restored game) does not.
#include "gameplay/piece_feedback.h"

#include <vector>

#include "board/puzzle_piece.h"
#include "engine/render/sprite_renderer.h"
#include "tests/gameplay/tray_fixture.h"

namespace gameplay::testing {
namespace {

using engine::Vector3;

class PieceFeedbackTest : public TrayTest {
  protected:
    void SetUp() override {
        TrayTest::SetUp();
        MakePuzzle(3, 2, false);
        feedback = engine::GameObject::Create("Feedback")->AddComponent<PieceFeedback>();
        Frames(60);  // the scattered pieces have arrived
    }
    // One frame in which the game controller would feed the board the pointer; `drawn` gets
    // the held object's scale as it is drawn.
    void Step(Vector3 pointer, bool held) {
        board->ProcessPuzzle(pointer, held, 0);
        engine::FrameHooks hooks;
        hooks.gatherInput = [] { engine::Input::BeginFrame(); };
        hooks.draw = [this] {
            engine::Transform* t = Piece(id).transform.get();
            drawnScale = t->lossyScale().x;
            drawnCentre = Piece(id).renderer->bounds().center;
        };
        engine::World::RunFrame(1.0 / 60.0, hooks);
    }
    std::vector<engine::SpriteRenderer*> Shadows() {
        std::vector<engine::SpriteRenderer*> out;
        for (auto* r : engine::GameObject::FindObjectsOfType<engine::SpriteRenderer>())
            if (r->gameObject()->name() == "LiftShadow" && r->enabled() && r->color.a > 0.01f)
                out.push_back(r);
        return out;
    }
    Vector3 Centre() { return Piece(id).renderer->bounds().center; }

    PieceFeedback* feedback = nullptr;
    int id = 4;
    float drawnScale = 0;
    Vector3 drawnCentre;
};

TEST_F(PieceFeedbackTest, AHeldPieceIsDrawnLiftedWhileTheBoardSeesItsTruePlacement) {
    const Vector3 grab = Centre();
    Step(grab, true);
    ASSERT_EQ(board->currentPiece, id);
    for (int i = 0; i < 20; ++i) Step(grab + Vector3(0.01f * i, 0, 0), true);
    EXPECT_FLOAT_EQ(feedback->lift(), 1);
    // As drawn: larger, about the same centre.
    EXPECT_NEAR(drawnScale, feedback->liftScale, 1e-4f);
    const Vector3 truth = Centre();
    EXPECT_NEAR(drawnCentre.x, truth.x, 1e-3f);
    EXPECT_NEAR(drawnCentre.y, truth.y, 1e-3f);
    // Between frames (what the board, the tray and the saves read): untouched.
    EXPECT_FLOAT_EQ(Piece(id).transform->localScale().x, 1);
    EXPECT_NEAR(truth.x, grab.x + 0.19f, 1e-3f);
    // One shadow, of this piece's picture, under it and over the board.
    const auto shadows = Shadows();
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_EQ(shadows[0]->sprite, Piece(id).renderer->sprite);
    const float shadowZ = shadows[0]->transform()->position().z;
    EXPECT_GT(shadowZ, Piece(id).transform->position().z);
    EXPECT_LT(shadowZ, Piece(0).transform->position().z);
    EXPECT_LT(shadows[0]->transform()->position().y, Piece(id).transform->position().y);

    // Let go: it settles back within the lift time and the shadow goes.
    Step(Centre(), false);
    EXPECT_LT(feedback->lift(), 1);
    for (int i = 0; i < 12; ++i) Step(Centre(), false);
    EXPECT_FLOAT_EQ(feedback->lift(), 0);
    EXPECT_NEAR(drawnScale, 1, 1e-5f);
    EXPECT_TRUE(Shadows().empty());
}

// A quick carry leans the piece far over (a corner nearly a cell nearer or farther than its
// pivot): the shadow still lies behind all of it, or it darkens the far side of its own piece.
TEST_F(PieceFeedbackTest, TheShadowLiesBehindEveryCornerOfAPieceLeaningFarOver) {
    const Vector3 grab = Centre();
    Step(grab, true);
    ASSERT_EQ(board->currentPiece, id);
    for (int i = 1; i <= 30; ++i) Step(grab + Vector3(0.3f * i, -0.3f * i, 0), true);
    const engine::Bounds piece = Piece(id).renderer->bounds();
    ASSERT_GT(piece.size().z, 0.5f) << "the carry leans the piece";
    const auto shadows = Shadows();
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_GT(shadows[0]->bounds().min().z, piece.max().z);
}

TEST_F(PieceFeedbackTest, ASnapHomeGlowsOnceAndAPieceSetInPlaceAtOnceDoesNot) {
    // Carried to its place and let go: it glides home and its place glows, briefly.
    const Vector3 home = board->thisTransform->TransformPoint(Piece(id).startPosition) +
                         (Centre() - Piece(id).transform->position());
    Step(Centre(), true);
    for (int i = 1; i <= 10; ++i) Step(Centre() + (home - Centre()) * (i / 10.f), true);
    Step(home, false);
    ASSERT_EQ(board->state, board::PuzzleState::ReturnPiece);
    EXPECT_EQ(feedback->glowCount(), 1);
    for (int i = 0; i < 30; ++i) Step(Vector3(100, 100, 0), false);
    EXPECT_EQ(feedback->glowCount(), 0);
    int left = 0;
    for (auto* r : engine::GameObject::FindObjectsOfType<engine::SpriteRenderer>())
        if (r->gameObject()->name() == "SnapGlow") ++left;
    EXPECT_EQ(left, 0);

    // Put in place without gliding (as a restored game does): no glow.
    const int other = board->movedPieces.front();
    board->MovePiece(other, Piece(other).startPosition, true, 0);
    Step(Vector3(100, 100, 0), false);  // the game feeds the board every frame
    EXPECT_EQ(feedback->glowCount(), 0);
}

}  // namespace
}  // namespace gameplay::testing
