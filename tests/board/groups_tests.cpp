// Piece groups: the fit test, which side moves, and how groups grow and merge.
#include <cmath>
#include <string>

#include "board_fixture.h"
#include "tests/support/engine_reset.h"

namespace board::testing {
namespace {

using engine::Vector3;

class GroupsTest : public BoardFixture {
  protected:
    PuzzleController* Board3x3() {
        auto* pc = MakeBoard(3, 3);
        pc->allowedDistance = 0.5f;
        pc->allowedRotation = 10;
        LoosenAll(pc);
        // Everything away from home, far apart, at resting depths.
        for (int i = 0; i < 9; ++i)
            Place(pc, i, Vector3(-40.f + 4.f * static_cast<float>(i), 20, -0.001f * (i + 1)));
        return pc;
    }
};

// (cell A, cell B) and where B is dropped relative to A's pivot; diagonal pairs never join, however
// they are dropped: even exactly in their solved offset.
struct PairCase {
    const char* name;
    int a, b;
    float offX, offY;  // B's pivot minus A's pivot when dropped
    bool joins;
};

class PairTest : public GroupsTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairTest, FitDependsOnNeighbourhoodAndOffset) {
    const PairCase c = GetParam();
    auto* pc = Board3x3();
    const Vector3 a0 = Pos(pc, c.a);
    Place(pc, c.b, a0 + Vector3(c.offX, c.offY, -0.001f));
    const Vector3 aBefore = Pos(pc, c.a), bBefore = Pos(pc, c.b);
    EXPECT_EQ(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[c.b], pc->pieces[c.a], pc), c.joins);
    if (c.joins) {
        // The released side (B) moves into exact solved contact; A stays.
        const Vector3 solved = pc->pieces[c.b]->startPosition - pc->pieces[c.a]->startPosition;
        const Vector3 d = Pos(pc, c.b) - Pos(pc, c.a);
        EXPECT_NEAR(d.x, solved.x, 1e-4f);
        EXPECT_NEAR(d.y, solved.y, 1e-4f);
        EXPECT_NEAR(Pos(pc, c.a).x, aBefore.x, 1e-4f);
        EXPECT_NEAR(Pos(pc, c.a).y, aBefore.y, 1e-4f);
        ASSERT_NE(GroupOf(pc, c.a), nullptr);
        EXPECT_EQ(GroupOf(pc, c.a), GroupOf(pc, c.b));
    } else {
        ExpectNear(Pos(pc, c.a), aBefore);
        ExpectNear(Pos(pc, c.b), bBefore);
        EXPECT_EQ(GroupOf(pc, c.a), nullptr);
        EXPECT_EQ(GroupOf(pc, c.b), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PairTest,
                         ::testing::Values(PairCase{"right_exact", 0, 1, 1.0f, 0.0f, true},
                                           PairCase{"right_within_half", 0, 1, 1.3f, 0.2f, true},
                                           PairCase{"right_054_off", 0, 1, 1.45f, 0.3f, false},
                                           PairCase{"below_exact", 0, 3, 0.0f, -1.0f, true},
                                           PairCase{"above_slightly_off", 4, 1, -0.2f, 1.2f, true},
                                           PairCase{"diagonal_solved_offset", 0, 4, 1.0f, -1.0f,
                                                    false},
                                           PairCase{"diagonal_other_way", 4, 0, -1.0f, 1.0f, false},
                                           PairCase{"anti_diagonal", 2, 4, -1.0f, -1.0f, false},
                                           PairCase{"same_row_apart", 0, 2, 2.0f, 0.0f, false},
                                           PairCase{"same_column_apart", 0, 6, 0.0f, -2.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GroupsTest, AReleasedPieceTurnedAgainstItsNeighbourJoinsOnlyWithEnoughTolerance) {
    for (float tolerance : {10.f, 89.f, 90.f}) {
        SCOPED_TRACE(tolerance);
        testsupport::ResetEngine();
        auto* pc = Board3x3();
        pc->randomizeRotation = true;
        pc->allowedRotation = tolerance;
        PuzzlePiece& a = *pc->pieces[0];
        PuzzlePiece& b = *pc->pieces[1];
        a.transform->setPosition(Vector3(-10, 10, -0.001f));
        // B turned by 90 and dropped with its centre where it belongs next to A.
        b.transform->setRotation(engine::Quaternion::Euler(0, 0, 90));
        const Vector3 wantCentre = PieceBounds(a).center + Vector3(1, 0, 0);
        b.transform->setPosition(b.transform->position() + (wantCentre - PieceBounds(b).center));
        const bool joined = PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc);
        EXPECT_EQ(joined, tolerance >= 90.f);
        if (joined) {
            EXPECT_EQ(QuarterTurn(TurnOf(pc, 1)), 0);  // turned to match A
            const Vector3 d = Pos(pc, 1) - Pos(pc, 0);
            EXPECT_NEAR(d.x, 1.f, 1e-4f);
            EXPECT_NEAR(d.y, 0.f, 1e-4f);
        } else {
            EXPECT_EQ(QuarterTurn(TurnOf(pc, 1)), 90);  // a failed test leaves it as it was
        }
    }
}

TEST_F(GroupsTest, AGroupKeepsTheTurnOfItsFirstMemberAndMatchesNewMembersToIt) {
    auto* pc = Board3x3();
    pc->randomizeRotation = true;
    pc->allowedRotation = 180;
    PuzzlePiece& a = *pc->pieces[0];
    PuzzlePiece& b = *pc->pieces[1];
    a.transform->setRotation(engine::Quaternion::Euler(0, 0, 90));
    // Where B must lie for a board turned by 90: its solved offset (1, 0) turned to (0, 1).
    b.transform->setRotation(engine::Quaternion::Euler(0, 0, 90));
    b.transform->setPosition(a.transform->position() + Vector3(0.1f, 1.1f, -0.001f));
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc));
    const Vector3 d = Pos(pc, 1) - Pos(pc, 0);
    EXPECT_NEAR(d.x, 0.f, 1e-4f);
    EXPECT_NEAR(d.y, 1.f, 1e-4f);
    PuzzlePieceGroup* g = GroupOf(pc, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(QuarterTurn(g->transform()->rotation().eulerAngles().z), 90);
    for (auto& m : g->puzzlePieces) {
        EXPECT_EQ(m->transform->localRotation(), engine::Quaternion::identity());
        EXPECT_NEAR(m->transform->localPosition().z, -0.0001f, 1e-6f);
    }
}

TEST_F(GroupsTest, APieceInTheTrayNeverJoins) {
    auto* pc = Board3x3();
    Place(pc, 1, Pos(pc, 0) + Vector3(1, 0, 0));
    pc->parkedPieces = {1};
    EXPECT_FALSE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc));
    pc->parkedPieces = {0};
    EXPECT_FALSE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc));
    pc->parkedPieces.clear();
    EXPECT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc));
}

TEST_F(GroupsTest, HiddenPiecesNeverJoin) {
    auto* pc = Board3x3();
    Place(pc, 1, Pos(pc, 0) + Vector3(1, 0, 0));
    pc->pieces[0]->renderer->setEnabled(false);
    EXPECT_FALSE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc));
}

TEST_F(GroupsTest, DroppingAGroupOntoALoosePiecePullsThePiece) {
    auto* pc = Board3x3();
    // Group of 0 and 1.
    Place(pc, 1, Pos(pc, 0) + Vector3(1, 0, 0));
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc));
    PuzzlePieceGroup* g = GroupOf(pc, 0);
    const Vector3 groupBefore = g->transform()->position();
    const Vector3 p0 = Pos(pc, 0), p1 = Pos(pc, 1);
    // Loose piece 4 (below 1) lies 0.3 off where it belongs.
    Place(pc, 4, Pos(pc, 1) + Vector3(0.3f, -1.1f, 0));
    // Released: the group (first argument is a member of the held group).
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[4], pc));
    EXPECT_EQ(GroupOf(pc, 4), g);
    // The old members did not move; the loose piece came into exact contact.
    EXPECT_NEAR(Pos(pc, 0).x, p0.x, 1e-4f);
    EXPECT_NEAR(Pos(pc, 0).y, p0.y, 1e-4f);
    EXPECT_NEAR(Pos(pc, 1).x, p1.x, 1e-4f);
    const Vector3 d = Pos(pc, 4) - Pos(pc, 1);
    EXPECT_NEAR(d.x, 0.f, 1e-4f);
    EXPECT_NEAR(d.y, -1.f, 1e-4f);
    // Recentred on the three members.
    const Vector3 mean = (Centre(pc, 0) + Centre(pc, 1) + Centre(pc, 4)) / 3.f;
    EXPECT_NEAR(g->transform()->position().x, mean.x, 1e-4f);
    EXPECT_NEAR(g->transform()->position().y, mean.y, 1e-4f);
    EXPECT_NE(g->transform()->position(), groupBefore);
}

TEST_F(GroupsTest, TwoGroupsMergeTheReleasedOneMovesAndTheAbsorbedOneDisappears) {
    auto* pc = Board3x3();
    // Group A: 0 and 1. Group B: 3 and 4, lying 0.2 off below A.
    Place(pc, 1, Pos(pc, 0) + Vector3(1, 0, 0));
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc));
    Place(pc, 3, Pos(pc, 0) + Vector3(0.2f, -1.2f, -0.002f));
    Place(pc, 4, Pos(pc, 3) + Vector3(1, 0, 0));
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[4], pc->pieces[3], pc));
    PuzzlePieceGroup* ga = GroupOf(pc, 0);
    PuzzlePieceGroup* gb = GroupOf(pc, 3);
    ASSERT_NE(ga, gb);
    engine::Ref<engine::GameObject> gbObject(gb->gameObject());
    const Vector3 p0 = Pos(pc, 0), p3 = Pos(pc, 3);

    // B is released onto A: B moves.
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[3], pc->pieces[0], pc));
    PuzzlePieceGroup* merged = GroupOf(pc, 0);
    EXPECT_EQ(merged, gb);
    for (int id : {0, 1, 3, 4}) EXPECT_EQ(GroupOf(pc, id), gb);
    EXPECT_EQ(gb->puzzlePieces.size(), 4u);
    EXPECT_NEAR(Pos(pc, 0).x, p0.x, 1e-4f);  // A's pieces stayed
    EXPECT_NEAR(Pos(pc, 3).x, p0.x, 1e-4f);  // B's came into contact
    EXPECT_NEAR(Pos(pc, 3).y, p0.y - 1.f, 1e-4f);
    EXPECT_NE(Pos(pc, 3), p3);
    const Vector3 mean = (Centre(pc, 0) + Centre(pc, 1) + Centre(pc, 3) + Centre(pc, 4)) / 4.f;
    EXPECT_NEAR(gb->transform()->position().x, mean.x, 1e-4f);
    EXPECT_NEAR(gb->transform()->position().y, mean.y, 1e-4f);
    Frames(1);
    EXPECT_TRUE(gbObject);
}

TEST_F(GroupsTest, AbsorbedGroupObjectIsDestroyedAtTheEndOfTheFrame) {
    auto* pc = Board3x3();
    Place(pc, 1, Pos(pc, 0) + Vector3(1, 0, 0));
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc));
    Place(pc, 3, Pos(pc, 0) + Vector3(0, -1.1f, 0));
    Place(pc, 4, Pos(pc, 3) + Vector3(1, 0, 0));
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[4], pc->pieces[3], pc));
    engine::Ref<engine::GameObject> absorbed(GroupOf(pc, 3)->gameObject());
    // Group (0, 1) released onto (3, 4): (3, 4) is absorbed.
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[0], pc->pieces[3], pc));
    EXPECT_TRUE(absorbed);
    Frames(1);
    EXPECT_FALSE(absorbed);
    EXPECT_EQ(GroupOf(pc, 0)->puzzlePieces.size(), 4u);
}

TEST_F(GroupsTest, PiecesOfOneGroupDoNotMergeAgain) {
    auto* pc = Board3x3();
    Place(pc, 1, Pos(pc, 0) + Vector3(1, 0, 0));
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc));
    EXPECT_FALSE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[0], pc->pieces[1], pc));
}

TEST_F(GroupsTest, GroupObjectIfPossible) {
    auto* pc = Board3x3();
    engine::GameObject* p0 = pc->pieces[0]->transform->gameObject();
    EXPECT_EQ(PuzzlePieceGroup::GetGroupObjectIfPossible(p0), p0);
    Place(pc, 1, Pos(pc, 0) + Vector3(1, 0, 0));
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc));
    engine::GameObject* g = GroupOf(pc, 0)->gameObject();
    EXPECT_EQ(g->name(), "_PieceGroup");
    EXPECT_EQ(g->transform()->parent(), root_->transform());
    EXPECT_EQ(PuzzlePieceGroup::GetGroupObjectIfPossible(p0), g);
    EXPECT_EQ(PuzzlePieceGroup::GetGroupObjectIfPossible(g), g);
}

// Through the board: a released piece joins the loose neighbour it was dropped against.
TEST_F(GroupsTest, ReleaseAgainstANeighbourReportsGrouped) {
    auto* pc = Board3x3();
    // Overlapping A by 0.2 and 0.22 off the solved offset.
    const Vector3 target = Pos(pc, 0) + Vector3(0.8f, 0.1f, 0);
    const auto r = DragAndDrop(pc, Centre(pc, 1), target + Vector3(0.5f, -0.5f, 0));
    EXPECT_EQ(r.first, PuzzleState::PuzzleGrouped);
    EXPECT_EQ(r.second, 1);
    ASSERT_NE(GroupOf(pc, 1), nullptr);
    EXPECT_FALSE(Contains(pc->ungroupedPieces, 0));
    EXPECT_FALSE(Contains(pc->ungroupedPieces, 1));
    EXPECT_TRUE(Contains(pc->movedPieces, 0));
    const Vector3 d = Pos(pc, 1) - Pos(pc, 0);
    EXPECT_NEAR(d.x, 1.f, 1e-4f);
    EXPECT_NEAR(d.y, 0.f, 1e-4f);
}

// A piece dropped into its place that touches a fitting loose piece is placed with it: both go
// home and no half-placed group is left behind.
TEST_F(GroupsTest, APieceDroppedInPlaceAgainstALooseNeighbourPlacesBoth) {
    auto* pc = Board3x3();
    Place(pc, 0, Vector3(0.3f, 0.2f, -0.001f));  // loose, 0.36 from home
    // Piece 1 dropped overlapping it by 0.05: it joins 0 and lands 0.36 from its own home.
    const auto r = DragAndDrop(pc, Centre(pc, 1), Vector3(1.25f + 0.5f, 0.2f - 0.5f, 0));
    EXPECT_EQ(r.first, PuzzleState::ReturnPiece);
    EXPECT_FALSE(Contains(pc->movedPieces, 0));
    EXPECT_FALSE(Contains(pc->movedPieces, 1));
    Frames(60);
    ExpectNear(pc->pieces[0]->transform->localPosition(), Vector3(0, 0, 0));
    ExpectNear(pc->pieces[1]->transform->localPosition(), Vector3(1, 0, 0));
    EXPECT_EQ(pc->pieces[1]->transform->parent(), root_->transform());
}

TEST_F(GroupsTest, APieceJoinedWhileGlidingStaysWithItsGroup) {
    auto* pc = Board3x3();
    pc->dragTiltSpeed = 0;  // the lean tilts the pair out of the board's plane; not the point here
    // 1 is still on its way (a shuffle has just sent it off) when 0 is dropped against it.
    pc->MovePiece(1, Pos(pc, 1) + Vector3(20, 0, 0), false, 1.f);
    Frames(1);
    const Vector3 against = Pos(pc, 1) + Vector3(-1, 0, 0);  // 0's pivot beside 1, as solved
    const auto r = DragAndDrop(pc, Centre(pc, 0), Centre(pc, 0) + (against - Pos(pc, 0)));
    ASSERT_EQ(r.first, PuzzleState::PuzzleGrouped);
    ASSERT_NE(GroupOf(pc, 0), nullptr);
    ASSERT_EQ(GroupOf(pc, 0), GroupOf(pc, 1));
    const Vector3 joined = Pos(pc, 1) - Pos(pc, 0);
    Frames(30);
    ExpectNear(Pos(pc, 1) - Pos(pc, 0), joined);
    // Dragged, the two move as one, every frame.
    const Vector3 from = Centre(pc, 0);
    pc->ProcessPuzzle(from, true, 0);
    for (int s = 1; s <= 10; ++s) {
        pc->ProcessPuzzle(from + Vector3(0.3f * static_cast<float>(s), 0.2f, 0), true, 0);
        Frames(1);
        ExpectNear(Pos(pc, 1) - Pos(pc, 0), joined, 1e-3f);
    }
    pc->ProcessPuzzle(from + Vector3(3, 0.2f, 0), false, 0);
}

}  // namespace
}  // namespace board::testing
