// The board controller: preparing, picking, dragging, turning, the in-place test and releases.
#include <cmath>
#include <string>

#include "board_fixture.h"

namespace board::testing {
namespace {

using engine::Vector3;

// Gives the board fixture its own suite name. The tests call ProcessPuzzle directly, one call
// standing for one frame: a world point, whether the pointer is down, and a requested turn in
// degrees. It returns the event of that frame and the id of the piece concerned, or -1.
class ControllerTest : public BoardFixture {};

TEST_F(ControllerTest, PrepareBuildsRecordsBoundsAndAreaOffsets) {
    auto* pc = MakeBoard(4, 3, 1.5f);
    ASSERT_EQ(pc->pieces.size(), 12u);
    // Pieces are laid out row by row, so on a board four wide index 5 is row 1, column 1: 1 * 4 +
    // 1.
    EXPECT_EQ(pc->pieces[5]->transform->gameObject()->name(), "piece_1x1");
    ExpectNear(pc->puzzleBounds.min(), Vector3(0, -4.5f, 0));
    ExpectNear(pc->puzzleBounds.max(), Vector3(6, 0, 0));
    // Half of the 1.5 cell, as is the vertical offset below.
    EXPECT_NEAR(pc->horizontalAreaOffset.x, 0.75f, 1e-5f);
    EXPECT_NEAR(pc->horizontalAreaOffset.y, 0.f, 1e-5f);
    EXPECT_NEAR(pc->horizontalAreaOffset.z, 1.f, 1e-5f);  // unchanged
    EXPECT_NEAR(pc->verticalAreaOffset.y, 0.75f, 1e-5f);
    EXPECT_EQ(root_->tag(), "Puzzle_Main");
}

TEST_F(ControllerTest, PrepareSkipsTheBackgroundAndWarnsWithoutPieces) {
    auto* pc = MakeBoard(2, 2);
    auto bgTex = std::make_shared<engine::Texture2D>(200, 200);
    pc->GenerateBackground(bgTex, true, false);
    // MakeBoard has already prepared this board once, so the count of 4 also shows that a second
    // Prepare replaces the records instead of appending to them.
    pc->Prepare();
    EXPECT_EQ(pc->pieces.size(), 4u);
    EXPECT_EQ(pc->pieces[0]->transform->gameObject()->name(), "piece_0x0");

    engine::LogCapture log;
    auto* empty = engine::GameObject::Create("Empty");
    auto* pc2 = empty->AddComponent<PuzzleController>();
    pc2->Prepare();
    EXPECT_TRUE(pc2->pieces.empty());
    EXPECT_TRUE(log.Contains("In some reason the amount of pieces is 0!"));
}

TEST_F(ControllerTest, InvertedRulesSwitchGroupsOffOnPrepare) {
    auto* pc = MakeBoard(2, 2);
    // MakeBoard prepared the board before this flag was set, so Prepare has to run again to act on
    // it.
    pc->invertedRules = true;
    pc->Prepare();
    EXPECT_FALSE(pc->enablePiecesGroups);
}

TEST_F(ControllerTest, AFreshBoardCountsAsAssembled) {
    auto* pc = MakeBoard(2, 2);
    EXPECT_TRUE(pc->IsAssembled());
    // The press lands on the middle of piece 0, but no piece is loose, so the call reports the
    // assembled board with id -1 and grabs nothing.
    const auto r = pc->ProcessPuzzle(Vector3(0.5f, -0.5f, 0), true, 0);
    EXPECT_EQ(r.first, PuzzleState::PuzzleAssembled);
    EXPECT_EQ(r.second, -1);
    EXPECT_EQ(pc->currentPiece, -1);
}

TEST_F(ControllerTest, PickingTiesGoToTheLatestLoosePieceNotTheNearestDrawn) {
    auto* pc = MakeBoard(3, 3);
    // Piece 8 is drawn nearest (smallest z) but became loose first; piece 2 became loose later.
    Place(pc, 8, Vector3(-5, 2, -0.5f));
    Place(pc, 2, Vector3(-4.8f, 2.1f, -0.001f));
    pc->movedPieces = {8, 2};
    // Piece 8 covers x -5 to -4 and y 1 to 2, piece 2 covers x -4.8 to -3.8 and y 1.1 to 2.1, so
    // this point lies in both. The last entry of movedPieces wins; swapping the two entries below
    // swaps the answer although neither piece has moved.
    EXPECT_EQ(pc->GetPointedPieceId(Vector3(-4.5f, 1.5f, 0), true), 2);
    pc->movedPieces = {2, 8};
    EXPECT_EQ(pc->GetPointedPieceId(Vector3(-4.5f, 1.5f, 0), true), 8);
    // Only the overlap of both is contested.
    EXPECT_EQ(pc->GetPointedPieceId(Vector3(-4.9f, 1.05f, 0), true), 8);
    EXPECT_EQ(pc->GetPointedPieceId(Vector3(-3.85f, 1.95f, 0), true), 2);
    EXPECT_EQ(pc->GetPointedPieceId(Vector3(-10, 0, 0), true), -1);
    // Without "only moved", the highest id that contains the point wins.
    EXPECT_EQ(pc->GetPointedPieceId(Vector3(1.5f, -0.5f, 0), false), 1);
}

TEST_F(ControllerTest, HiddenPiecesAreNotPicked) {
    auto* pc = MakeBoard(2, 2);
    Place(pc, 3, Vector3(-4, 0, -0.004f));
    pc->movedPieces = {3};
    // Only the renderer is switched off. The piece stays in movedPieces and the press hits the
    // middle of its cell, so the disabled renderer alone must keep it from being picked.
    pc->pieces[3]->renderer->setEnabled(false);
    const auto r = pc->ProcessPuzzle(Vector3(-3.5f, -0.5f, 0), true, 0);
    EXPECT_EQ(r.first, PuzzleState::None);
    EXPECT_EQ(r.second, -1);
}

TEST_F(ControllerTest, GrabDragReleaseReportsOneEventPerPhase) {
    auto* pc = MakeBoard(3, 2);
    Place(pc, 4, Vector3(-6, 3, -0.005f));
    pc->movedPieces = {4};
    pc->CreateUngroupedPiecesList();

    auto r = pc->ProcessPuzzle(Vector3(-5.8f, 2.2f, 0), true, 0);
    EXPECT_EQ(r.first, PuzzleState::DragPiece);
    EXPECT_EQ(r.second, 4);
    EXPECT_TRUE(pc->pieces[4]->isClicked);
    // Centred on the pointer and lifted towards the viewer.
    ExpectNear(Centre(pc, 4), Vector3(-5.8f, 2.2f, -0.005f - 2.f));

    r = pc->ProcessPuzzle(Vector3(-3, 1, 0), true, 0);
    EXPECT_EQ(r.first, PuzzleState::None);
    EXPECT_EQ(r.second, 4);
    // The pivot is the top-left corner, so a centre at (-3, 1) puts it half a cell left and up, at
    // (-3.5, 1.5). The lift of 2 stays on while the piece is held.
    ExpectNear(Pos(pc, 4), Vector3(-3.5f, 1.5f, -2.005f));

    r = pc->ProcessPuzzle(Vector3(-3, 1, 0), false, 0);
    EXPECT_EQ(r.first, PuzzleState::DropPiece);
    EXPECT_EQ(r.second, 4);
    // The release takes the lift off again, from -2.005 to -0.005; x and y stay where the last
    // held frame put them.
    ExpectNear(Pos(pc, 4), Vector3(-3.5f, 1.5f, -0.005f));
    EXPECT_FALSE(pc->pieces[4]->isClicked);
    EXPECT_EQ(pc->currentPiece, -1);
    EXPECT_FALSE(pc->currentObject);

    // Piece 4 is still loose, so the board does not count as assembled, and a frame with nothing
    // held reports None with id -1.
    r = pc->ProcessPuzzle(Vector3(-3, 1, 0), false, 0);
    EXPECT_EQ(r.first, PuzzleState::None);
    EXPECT_EQ(r.second, -1);
}

TEST_F(ControllerTest, AParkedPieceRestsOneUnitNearerWhenDropped) {
    auto* pc = MakeBoard(2, 2);
    Place(pc, 1, Vector3(-6, 3, 0));
    pc->movedPieces = {1};
    pc->parkedPieces = {1};
    DragAndDrop(pc, Vector3(-5.5f, 2.5f, 0), Vector3(-7.5f, 2.5f, 0));
    // The piece started at z 0, so the -0.002 does not come from where it lay. It matches the
    // depths used for the other ids here, (id + 1) thousandths towards the viewer, and being
    // parked adds one whole unit.
    EXPECT_NEAR(Pos(pc, 1).z, -0.002f - 1.f, 1e-5f);
}

TEST_F(ControllerTest, ReleaseNearItsPlaceReturnsThePieceHome) {
    auto* pc = MakeBoard(3, 3);
    pc->allowedDistance = 0.5f;
    Place(pc, 4, Vector3(-5, 5, -0.005f));
    pc->movedPieces = {4};
    pc->CreateUngroupedPiecesList();
    // Solved pivot (1, -1): drop the centre at (1.5, -1.5) + (0.3, 0.2).
    const auto r = DragAndDrop(pc, Vector3(-4.5f, 4.5f, 0), Vector3(1.8f, -1.3f, 0));
    // The drop is sqrt(0.09 + 0.04), about 0.36, away from the solved centre, inside the allowed
    // 0.5.
    EXPECT_EQ(r.first, PuzzleState::ReturnPiece);
    EXPECT_TRUE(pc->IsAssembled());
    // The board counts as assembled from the release on, but position and material are checked
    // only after 60 frames of 1/60 s, one second in which the piece can get home.
    Frames(60);
    ExpectNear(pc->pieces[4]->transform->localPosition(), Vector3(1, -1, 0));
    EXPECT_EQ(pc->pieces[4]->renderer->material, assembled_);
    EXPECT_EQ(pc->ProcessPuzzle(Vector3(), false, 0).first, PuzzleState::PuzzleAssembled);
}

// One table row: the piece's turn and the rotation tolerance, both in degrees, and whether the
// piece must then count as in place.
struct InPlaceCase {
    float turn;
    float allowedRotation;
    bool placed;
};

class InPlaceRotationTest : public BoardFixture,
                            public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(InPlaceRotationTest, TurnedPieceNearItsPlace) {
    const InPlaceCase c = GetParam();
    auto* pc = MakeBoard(3, 3);
    pc->randomizeRotation = true;
    pc->allowedDistance = 0.5f;
    pc->allowedRotation = c.allowedRotation;
    pc->movedPieces = {4};
    PuzzlePiece& p = *pc->pieces[4];
    p.transform->setLocalRotation(engine::Quaternion::Euler(0, 0, c.turn));
    // Its picture (turned about its centre) a little off its place: the cell from (1, -1) to
    // (2, -2).
    p.transform->setLocalPosition(Vector3(1.1f, -1.1f, -0.005f));
    // Turning about the corner pivot swings the picture away from its cell, so the shift is
    // measured instead of assumed. With a turn of 180 the centre first lies at (0.6, -0.6) and the
    // shift is (1, -1). The target (1.6, -1.6) is about 0.14 from the solved centre, well inside
    // 0.5, so rotation alone decides the result.
    const Vector3 off = Vector3(1.6f, -1.6f, 0) - PieceBounds(p).center;
    p.transform->setLocalPosition(p.transform->localPosition() + Vector3(off.x, off.y, 0));
    EXPECT_EQ(pc->IsPieceInPlace(4, pc->allowedDistance, pc->allowedRotation), c.placed);

    // The same through a release: turned pieces are grabbed and dropped where they lie.
    const Vector3 c0 = Centre(pc, 4);
    // Grabbing at the centre and dropping there leaves the piece where it was, so the release must
    // reach the same verdict as the direct call above.
    const auto r = DragAndDrop(pc, c0, c0);
    EXPECT_EQ(r.first, c.placed ? PuzzleState::ReturnPiece : PuzzleState::DropPiece);
    // Piece 4 is the only loose one, so the board is assembled exactly when it is placed.
    EXPECT_EQ(pc->IsAssembled(), c.placed);
    if (c.placed) {
        EXPECT_EQ(QuarterTurn(TurnOf(pc, 4)), 0);  // set upright when returned
    }
}

// The tolerance is not a plain limit on the turn: with 10 allowed, a turn of 19 is still placed
// and one of 22 is not. The rows with 90 and 180 allowed show that a piece can be accepted while
// visibly turned.
INSTANTIATE_TEST_SUITE_P(Table, InPlaceRotationTest,
                         ::testing::Values(InPlaceCase{90, 10, false}, InPlaceCase{90, 180, true},
                                           InPlaceCase{0, 10, true}, InPlaceCase{19, 10, true},
                                           InPlaceCase{22, 10, false}, InPlaceCase{180, 180, true},
                                           InPlaceCase{90, 90, true}),
                         [](const ::testing::TestParamInfo<InPlaceCase>& info) {
                             return "Turned" + std::to_string(static_cast<int>(info.param.turn)) +
                                    "Allowing" +
                                    std::to_string(static_cast<int>(info.param.allowedRotation));
                         });

TEST_F(ControllerTest, InPlaceIsAStrict2DDistanceUnlessFullyIn3D) {
    auto* pc = MakeBoard(2, 2);
    PuzzlePiece& p = *pc->pieces[0];
    p.transform->setPosition(Vector3(0.5f, 0, -3));  // 0.5 away in x/y, 3 in depth
    // The distance is exactly 0.5, and a distance equal to the limit does not count as in place.
    EXPECT_FALSE(pc->IsPieceInPlace(p, 0.5f, 10));
    EXPECT_TRUE(pc->IsPieceInPlace(p, 0.51f, 10));
    pc->fullyIn3D = true;
    // With depth included the distance is sqrt(0.25 + 9), about 3.04, so 0.51 is too little and
    // 3.1 is enough.
    EXPECT_FALSE(pc->IsPieceInPlace(p, 0.51f, 10));
    EXPECT_TRUE(pc->IsPieceInPlace(p, 3.1f, 10));
    // The root moved: the solved place moves with it.
    pc->fullyIn3D = false;
    root_->transform()->setPosition(Vector3(10, 0, 0));
    // World position (0.5, 0) was half a unit from home before the root moved; now home is at x 10
    // and it is 9.5 away. At 10.5 it is half a unit away again.
    p.transform->setPosition(Vector3(0.5f, 0, -3));
    EXPECT_FALSE(pc->IsPieceInPlace(p, 0.51f, 10));
    p.transform->setPosition(Vector3(10.5f, 0, -3));
    EXPECT_TRUE(pc->IsPieceInPlace(p, 0.51f, 10));
}

TEST_F(ControllerTest, ATapTurnsTheHeldPieceByNinetyAndReleasesNextFrame) {
    auto* pc = MakeBoard(3, 3);
    pc->randomizeRotation = true;
    Place(pc, 2, Vector3(-6, 2, -0.003f));
    pc->movedPieces = {2};
    const Vector3 c0 = Centre(pc, 2);
    EXPECT_EQ(pc->ProcessPuzzle(c0, true, 0).first, PuzzleState::DragPiece);
    // The pointer is already up, but a frame that carries a turn request is spent on the turn. The
    // piece is let go only by the next call, which has no request.
    const auto r = pc->ProcessPuzzle(c0, false, 90);
    EXPECT_EQ(r.first, PuzzleState::RotatePiece);
    EXPECT_EQ(QuarterTurn(TurnOf(pc, 2)), 90);
    // The expected z is read from the result itself, so this compares only x and y.
    ExpectNear(Centre(pc, 2), Vector3(c0.x, c0.y, Centre(pc, 2).z));  // turned about its centre
    EXPECT_EQ(pc->ProcessPuzzle(c0, false, 0).first, PuzzleState::DropPiece);
    EXPECT_EQ(QuarterTurn(TurnOf(pc, 2)), 90);
}

TEST_F(ControllerTest, WithoutRotationATapDoesNotTurn) {
    auto* pc = MakeBoard(2, 2);
    Place(pc, 1, Vector3(-6, 2, -0.002f));
    pc->movedPieces = {1};
    const Vector3 c0 = Centre(pc, 1);
    pc->ProcessPuzzle(c0, true, 0);
    // None, not DropPiece: a frame with a turn request does not report a release even when turning
    // is off.
    EXPECT_EQ(pc->ProcessPuzzle(c0, false, 90).first, PuzzleState::None);
    EXPECT_EQ(QuarterTurn(TurnOf(pc, 1)), 0);
}

TEST_F(ControllerTest, GradualRotationRepeatsEveryQuarterSecond) {
    auto* pc = MakeBoard(2, 2);
    pc->randomizeRotation = true;
    pc->gradualRotation = true;
    pc->dragTiltSpeed = 0;
    Place(pc, 3, Vector3(-6, 2, -0.004f));
    pc->movedPieces = {3};
    const Vector3 c0 = Centre(pc, 3);
    pc->ProcessPuzzle(c0, true, 0);
    int turns = 0;
    // 0.6 s of held request at 100 frames per second: turns at 0.01, then after 0.26 and 0.51.
    for (int f = 1; f <= 60; ++f) {
        // Steps only the clock, so that each ProcessPuzzle call sees one frame of 0.01 s.
        engine::Time::BeginFrame(0.01);
        if (pc->ProcessPuzzle(c0, true, 90).first == PuzzleState::RotatePiece) ++turns;
    }
    // A fourth turn would be due only after 0.76 s, beyond the 0.6 s the loop covers.
    EXPECT_EQ(turns, 3);
}

TEST_F(ControllerTest, TiltFollowsMotionAndIsRemovedOnRelease) {
    auto* pc = MakeBoard(2, 2);
    Place(pc, 1, Vector3(-6, 2, -0.002f));
    pc->movedPieces = {1};
    // ProcessPuzzle is called without RunFrame here, so the clock is stepped by hand and the calls
    // below see a frame of 1/60 s.
    engine::Time::BeginFrame(1.0 / 60.0);
    pc->ProcessPuzzle(Vector3(-5.5f, 1.5f, 0), true, 0);
    // The pointer moves by (1, -0.5), on both axes, because both tilt components are expected to
    // leave zero.
    pc->ProcessPuzzle(Vector3(-4.5f, 1.0f, 0), true, 0);
    const engine::Quaternion q = pc->pieces[1]->transform->localRotation();
    EXPECT_NE(q.x, 0.f);
    EXPECT_NE(q.y, 0.f);
    pc->ProcessPuzzle(Vector3(-4.5f, 1.0f, 0), false, 0);
    const engine::Quaternion r = pc->pieces[1]->transform->localRotation();
    EXPECT_FLOAT_EQ(r.x, 0.f);
    EXPECT_FLOAT_EQ(r.y, 0.f);
}

// The tilt follows the pointer's motion while held; the way from the last drop to the next grab
// is no motion of the grabbed piece and must not throw it into a tilt.
TEST_F(ControllerTest, AGrabFarFromTheLastDropStartsUntilted) {
    auto* pc = MakeBoard(2, 2);
    Place(pc, 1, Vector3(-6, 2, -0.002f));
    Place(pc, 2, Vector3(4, -5, -0.003f));
    pc->movedPieces = {1, 2};
    engine::Time::BeginFrame(1.0 / 60.0);
    DragAndDrop(pc, Vector3(-5.5f, 1.5f, 0), Vector3(-5.5f, 1.5f, 0));  // drop at (-5.5, 1.5)
    // Between the drop and this press the pointer jumps by (10, -7). Asserting the id makes sure
    // that piece 2 really was grabbed; an untilted piece would prove nothing otherwise.
    ASSERT_EQ(pc->ProcessPuzzle(Vector3(4.5f, -5.5f, 0), true, 0).second, 2);
    const engine::Quaternion q = pc->pieces[2]->transform->localRotation();
    EXPECT_NEAR(q.x, 0.f, 1e-6f);
    EXPECT_NEAR(q.y, 0.f, 1e-6f);
    // Moving it tilts it as before.
    pc->ProcessPuzzle(Vector3(4.0f, -5.0f, 0), true, 0);
    EXPECT_NE(pc->pieces[2]->transform->localRotation().x, 0.f);
}

TEST_F(ControllerTest, NoTiltKeepsTheOldPointerPosition) {
    auto* pc = MakeBoard(2, 2);
    pc->dragTiltSpeed = 0;
    // The drag below runs from (-5.5, 1.5) to (-3, 0) and never comes near (7, 7), so storing a
    // pointer position would show.
    pc->oldPointerPosition = engine::Vector2(7, 7);
    Place(pc, 1, Vector3(-6, 2, -0.002f));
    pc->movedPieces = {1};
    engine::Time::BeginFrame(1.0 / 60.0);
    DragAndDrop(pc, Vector3(-5.5f, 1.5f, 0), Vector3(-3, 0, 0));
    EXPECT_EQ(pc->oldPointerPosition, engine::Vector2(7, 7));
    const engine::Quaternion q = pc->pieces[1]->transform->localRotation();
    EXPECT_FLOAT_EQ(q.x, 0.f);
    EXPECT_FLOAT_EQ(q.y, 0.f);
}

TEST_F(ControllerTest, InvertedRulesCountEveryReleaseAsAPlacement) {
    auto* pc = MakeBoard(2, 2);
    pc->NonrandomPuzzle();
    ASSERT_TRUE(pc->invertedRules);
    ASSERT_EQ(pc->movedPieces, (std::vector<int>{0, 1, 2, 3}));
    // Piece 1 is picked up from its solved place and dropped far from it, yet the release is
    // reported as ReturnPiece and its id leaves movedPieces. Distance plays no part under these
    // rules.
    const auto r = DragAndDrop(pc, Vector3(1.5f, -0.5f, 0), Vector3(-4, 3, 0));
    EXPECT_EQ(r.first, PuzzleState::ReturnPiece);
    EXPECT_EQ(r.second, 1);
    Frames(30);
    ExpectNear(Centre(pc, 1), Vector3(-4, 3, -0.002f));  // stays where it was dropped
    EXPECT_EQ(pc->movedPieces, (std::vector<int>{0, 2, 3}));
}

TEST_F(ControllerTest, ChangeOnlyRotationNeverMovesTheHeldPiece) {
    auto* pc = MakeBoard(2, 2);
    pc->changeOnlyRotation = true;
    pc->randomizeRotation = true;
    pc->movedPieces = {0};
    EXPECT_EQ(pc->ProcessPuzzle(Vector3(0.5f, -0.5f, 0), true, 0).first,
              PuzzleState::RotatePiece);  // with no touch down each held frame turns 1 degree
    pc->ProcessPuzzle(Vector3(3, 3, 0), true, 0);
    ExpectNear(Centre(pc, 0), Vector3(0.5f, -0.5f, 0));  // turned about its centre, not moved
    // Two held calls at 1 degree each; the one that grabbed the piece counts too.
    EXPECT_NEAR(TurnOf(pc, 0), 2.f, 1e-3f);
}

TEST_F(ControllerTest, ReleasingAGroupInPlaceReturnsEveryMemberAndRemovesTheGroup) {
    auto* pc = MakeBoard(3, 3);
    LoosenAll(pc);
    // Pieces 0 and 1 side by side, shifted together away from home: a group.
    Place(pc, 0, Vector3(-6, 4, -0.001f));
    Place(pc, 1, Vector3(-5, 4, -0.002f));
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc));
    PuzzlePieceGroup* g = GroupOf(pc, 0);
    ASSERT_NE(g, nullptr);
    // Unlike the plain pointer g, this reference can still be asked after the object is destroyed:
    // it then tests false, which the end of the test relies on.
    engine::Ref<engine::GameObject> groupObject(g->gameObject());
    // LoosenAll built the list while both pieces were still on their own, so it has to be brought
    // up to date after the merge.
    pc->UpdateUngroupedPiecesList();

    // Grab the group by piece 1 and drop it so that piece 0 (its first member... or 1) is home.
    const Vector3 grab = Centre(pc, 1);
    const Vector3 solvedCentre(1.0f, -0.5f, 0);  // mean of the two solved cell centres
    auto r = pc->ProcessPuzzle(grab, true, 0);
    ASSERT_EQ(r.first, PuzzleState::DragPiece);
    EXPECT_EQ(pc->currentGroup.get(), g);
    ExpectNear(g->transform()->position(), Vector3(grab.x, grab.y, -2.002f),
               1e-3f);  // the group's pivot is its centre: it jumps under the pointer
    // The group's centre lands at (1.1, -0.4), which puts piece 0 at (0.1, 0.1) and piece 1 at
    // (1.1, 0.1). Each is about 0.14 from its solved place.
    r = pc->ProcessPuzzle(solvedCentre + Vector3(0.1f, 0.1f, 0), false, 0);
    EXPECT_EQ(r.first, PuzzleState::ReturnPiece);
    EXPECT_FALSE(Contains(pc->movedPieces, 0));
    EXPECT_FALSE(Contains(pc->movedPieces, 1));
    // The members are back under the root as soon as the release returns, while the group object
    // itself still exists.
    EXPECT_EQ(pc->pieces[0]->transform->parent(), root_->transform());
    EXPECT_TRUE(groupObject);  // gone at the end of the frame
    Frames(60);
    EXPECT_FALSE(groupObject);
    ExpectNear(pc->pieces[0]->transform->localPosition(), Vector3(0, 0, 0));
    ExpectNear(pc->pieces[1]->transform->localPosition(), Vector3(1, 0, 0));
}

TEST_F(ControllerTest, ResetWhileHoldingLetsGoCleanly) {
    auto* pc = MakeBoard(2, 2);
    Place(pc, 2, Vector3(-6, 2, -0.003f));
    pc->movedPieces = {2};
    pc->ProcessPuzzle(Centre(pc, 2), true, 0);
    ASSERT_EQ(pc->currentPiece, 2);
    // The pointer has not been released, so the reset itself must clear the held piece and its
    // isClicked flag.
    pc->ResetProgress("ignored");
    EXPECT_FALSE(pc->pieces[2]->isClicked);
    EXPECT_EQ(pc->currentPiece, -1);
    EXPECT_TRUE(pc->movedPieces.empty());
    ExpectNear(pc->pieces[2]->transform->localPosition(), pc->pieces[2]->startPosition);
    // Scatter again and play on: the next frame must not release a piece nobody holds.
    pc->DecomposePuzzle(false);
    // The scatter above matters: with no loose pieces this call would report PuzzleAssembled, not
    // None. A held piece left over from before the reset would show up here as a release.
    EXPECT_EQ(pc->ProcessPuzzle(Vector3(100, 100, 0), false, 0).first, PuzzleState::None);
}

TEST_F(ControllerTest, SetPiecesActiveShowsAndHidesAll) {
    auto* pc = MakeBoard(2, 2);
    pc->SetPiecesActive(false);
    // This checks the active flag of the whole object, not just the renderer that
    // HiddenPiecesAreNotPicked switches off.
    for (auto& p : pc->pieces) EXPECT_FALSE(p->transform->gameObject()->activeSelf());
    pc->SetPiecesActive(true);
    for (auto& p : pc->pieces) EXPECT_TRUE(p->transform->gameObject()->activeSelf());
}

TEST_F(ControllerTest, GetPieceIdAndCurrentPiece) {
    auto* pc = MakeBoard(2, 2);
    EXPECT_EQ(pc->GetPieceId(pc->pieces[3].get()), 3);
    // A record that was never added to the board, so looking it up must give -1.
    PuzzlePiece stray(nullptr, nullptr);
    EXPECT_EQ(pc->GetPieceId(&stray), -1);
    EXPECT_EQ(pc->GetCurrentPiece(), nullptr);
    pc->movedPieces = {1};
    pc->ProcessPuzzle(Centre(pc, 1), true, 0);
    EXPECT_EQ(pc->GetCurrentPiece(), pc->pieces[1]);
}

TEST_F(ControllerTest, TouchOverTheTrayPicksOnlyWithASwipeAcrossIt) {
    auto* pc = MakeBoard(2, 2);
    Place(pc, 1, Vector3(-6, 2, -0.002f));
    pc->movedPieces = {1};
    pc->isIn = true;
    engine::Screen::SetSize(720, 1280);  // portrait: the tray runs along the bottom
    engine::Input::QueueTouch(0, engine::Vector2(300, 100), engine::TouchPhase::Began);
    engine::Input::BeginFrame();
    // The touch has only just begun and has no direction yet, so nothing is picked. The board
    // point asked about stays the same throughout; only the touch changes the answer.
    EXPECT_EQ(pc->GetPointedPieceId(Centre(pc, 1), true), -1);
    engine::Input::QueueTouch(0, engine::Vector2(340, 100), engine::TouchPhase::Moved);
    engine::Input::BeginFrame();
    EXPECT_EQ(pc->GetPointedPieceId(Centre(pc, 1), true), -1);  // along the tray: scrolls
    // Measured from the last position the finger moved by (-35, 60), from the first by (5, 60).
    // Either way it goes mostly up the screen, while the step before it went only sideways.
    engine::Input::QueueTouch(0, engine::Vector2(305, 160), engine::TouchPhase::Moved);
    engine::Input::BeginFrame();
    EXPECT_EQ(pc->GetPointedPieceId(Centre(pc, 1), true), 1);  // across it: picks
}

}  // namespace
}  // namespace board::testing
