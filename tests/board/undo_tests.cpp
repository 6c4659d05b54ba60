// Undo on the board: moves, joins, snaps and hint placements are taken back one step at a time,
// newest first, with the pieces lying, grouped and listed exactly as before each step.
#include <algorithm>
#include <vector>

#include "board_fixture.h"
#include "tests/support/engine_reset.h"

namespace board::testing {
namespace {

using engine::Vector3;

// Everything the player could tell apart about a piece, and the lists it is in.
struct PieceView {
    Vector3 world;
    float turn;
    const PuzzlePieceGroup* group;
    bool loose, ungrouped, parked, assembledLook;
};

class UndoTest : public BoardFixture {
  public:  // the case tables below arrange the board through these
    // A 3 x 3 board with every piece loose, far apart and upright. The pieces are a little
    // larger than their cells, as tabs make them, so neighbours in contact overlap.
    PuzzleController* Board3x3(bool rotation = false) {
        pc = MakeBoard(3, 3, 1.f, false, 0.2f);
        pc->allowedDistance = 0.5f;
        pc->allowedRotation = 10;
        pc->randomizeRotation = rotation;
        LoosenAll(pc);
        for (int i = 0; i < 9; ++i)
            Place(pc, i, Vector3(-40.f + 4.f * static_cast<float>(i), 20, -0.001f * (i + 1)));
        return pc;
    }

    PieceView View(int id) const {
        const PuzzlePiece& p = *pc->pieces[static_cast<size_t>(id)];
        return {p.transform->position(),
                TurnOf(pc, id),
                GroupOf(pc, id),
                Contains(pc->movedPieces, id),
                Contains(pc->ungroupedPieces, id),
                Contains(pc->parkedPieces, id),
                p.renderer->material == assembled_};
    }
    std::vector<PieceView> Board() const {
        std::vector<PieceView> all;
        for (int i = 0; i < static_cast<int>(pc->pieces.size()); ++i) all.push_back(View(i));
        return all;
    }
    void ExpectBoard(const std::vector<PieceView>& want, const char* when) const {
        SCOPED_TRACE(when);
        ASSERT_EQ(want.size(), pc->pieces.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            const PieceView now = View(static_cast<int>(i));
            ExpectNear(now.world, want[i].world);
            EXPECT_EQ(QuarterTurn(now.turn), QuarterTurn(want[i].turn));
            EXPECT_EQ(now.group != nullptr, want[i].group != nullptr);
            EXPECT_EQ(now.loose, want[i].loose);
            EXPECT_EQ(now.ungrouped, want[i].ungrouped);
            EXPECT_EQ(now.parked, want[i].parked);
            EXPECT_EQ(now.assembledLook, want[i].assembledLook);
        }
    }
    // Members of the group of a piece, as ids in joining order (empty when it is alone).
    std::vector<int> Members(int id) const {
        std::vector<int> out;
        if (const PuzzlePieceGroup* g = GroupOf(pc, id))
            for (const PuzzlePiecePtr& m : g->puzzlePieces) out.push_back(pc->GetPieceId(m.get()));
        return out;
    }
    // Grabs a piece at its centre and drops it so that its pivot lands on `pivot`.
    std::pair<PuzzleState, int> Drop(int id, Vector3 pivot, float turn = 0) {
        const Vector3 from = Centre(pc, id);
        const Vector3 offset = from - Pos(pc, id);
        auto r = pc->ProcessPuzzle(from, true, 0);
        if (turn != 0) pc->ProcessPuzzle(from, true, turn);
        const Vector3 to = pivot + offset;
        pc->ProcessPuzzle(to, true, 0);
        if (r.first != PuzzleState::DragPiece) return r;
        return pc->ProcessPuzzle(to, false, 0);
    }
    // Carries the group of a piece so that the piece's pivot lands on `pivot` (a held group
    // keeps its own pivot, the mean of its members' centres, under the pointer).
    PuzzleState DropGroup(int id, Vector3 pivot) {
        const PuzzlePieceGroup* g = GroupOf(pc, id);
        EXPECT_NE(g, nullptr);
        if (!g) return PuzzleState::None;
        const Vector3 to = g->transform()->position() + (pivot - Pos(pc, id));
        pc->ProcessPuzzle(Centre(pc, id), true, 0);
        pc->ProcessPuzzle(to, true, 0);
        return pc->ProcessPuzzle(to, false, 0).first;
    }
    // Where a piece's pivot goes to lie in solved contact with another's.
    Vector3 NextTo(int id, int other) const {
        const PuzzlePiece& p = *pc->pieces[static_cast<size_t>(id)];
        const PuzzlePiece& o = *pc->pieces[static_cast<size_t>(other)];
        return Pos(pc, other) + (p.startPosition - o.startPosition);
    }
    Vector3 Home(int id) const {
        return pc->transform()->TransformPoint(pc->pieces[static_cast<size_t>(id)]->startPosition);
    }

    PuzzleController* pc = nullptr;
};

TEST_F(UndoTest, MoveJoinSnapAndHintAreTakenBackNewestFirst) {
    Board3x3(/*rotation=*/true);
    std::vector<std::vector<PieceView>> before;

    before.push_back(Board());
    ASSERT_EQ(Drop(8, Vector3(10, -10, 0), 90).first, PuzzleState::DropPiece);
    EXPECT_EQ(QuarterTurn(TurnOf(pc, 8)), 90);

    before.push_back(Board());
    ASSERT_EQ(Drop(1, NextTo(1, 0)).first, PuzzleState::PuzzleGrouped);
    ASSERT_NE(GroupOf(pc, 0), nullptr);

    before.push_back(Board());
    ASSERT_EQ(Drop(4, Home(4)).first, PuzzleState::ReturnPiece);
    Frames(30);  // the glide home ends and shows the piece as placed
    EXPECT_FALSE(Contains(pc->movedPieces, 4));

    before.push_back(Board());
    int hinted = -1;
    {
        UndoScope step(*pc);
        const std::vector<int> loose = pc->ungroupedPieces;
        pc->ReturnPiece(-1, -1);
        for (int id : loose)
            if (!Contains(pc->movedPieces, id)) hinted = id;
    }
    ASSERT_GE(hinted, 0);
    Frames(30);
    EXPECT_EQ(pc->undoHistory.size(), 4u);

    const char* steps[] = {"the move", "the join", "the snap", "the hint"};
    for (int k = 3; k >= 0; --k) {
        ASSERT_TRUE(pc->Undo()) << steps[k];
        Frames(2);  // the split group's object goes at the end of the frame
        ExpectBoard(before[static_cast<size_t>(k)], steps[k]);
    }
    EXPECT_EQ(GroupOf(pc, 0), nullptr);
    EXPECT_EQ(GroupOf(pc, 1), nullptr);
    EXPECT_EQ(pc->undoHistory.size(), 0u);

    // The board is played on as before: the pieces are picked up and join again.
    EXPECT_EQ(Drop(1, NextTo(1, 0)).first, PuzzleState::PuzzleGrouped);
}

TEST_F(UndoTest, JoinedGroupsSplitBackIntoTheGroupsTheyWere) {
    Board3x3();
    ASSERT_EQ(Drop(1, NextTo(1, 0)).first, PuzzleState::PuzzleGrouped);
    ASSERT_EQ(Drop(4, NextTo(4, 3)).first, PuzzleState::PuzzleGrouped);
    Frames(1);
    const std::vector<PieceView> apart = Board();
    const std::vector<int> top = Members(0), bottom = Members(3);
    ASSERT_EQ(top.size(), 2u);
    ASSERT_EQ(bottom.size(), 2u);

    // The lower group is carried under the upper one: one group of four.
    ASSERT_EQ(DropGroup(3, NextTo(3, 0)), PuzzleState::PuzzleGrouped);
    Frames(1);
    ASSERT_EQ(Members(0).size(), 4u);

    ASSERT_TRUE(pc->Undo());
    Frames(1);
    ExpectBoard(apart, "after the four were split");
    EXPECT_EQ(Members(0), top);
    EXPECT_EQ(Members(3), bottom);
    EXPECT_NE(GroupOf(pc, 0), GroupOf(pc, 3));

    // A group that snapped home comes back as the loose group it was.
    ASSERT_EQ(DropGroup(0, Home(0)), PuzzleState::ReturnPiece);
    Frames(30);
    ASSERT_FALSE(Contains(pc->movedPieces, 0));
    ASSERT_TRUE(pc->Undo());
    Frames(1);
    ExpectBoard(apart, "after the placed group was taken back");
    EXPECT_EQ(Members(0), top);
}

TEST_F(UndoTest, AHintThatPlacedAGroupGivesTheGroupBack) {
    pc = MakeBoard(2, 2, 1.f, false, 0.2f);
    LoosenAll(pc);
    for (int i = 0; i < 4; ++i)
        Place(pc, i, Vector3(-20.f + 6.f * static_cast<float>(i), 10, -0.001f * (i + 1)));
    ASSERT_EQ(Drop(1, NextTo(1, 0)).first, PuzzleState::PuzzleGrouped);
    ASSERT_EQ(Drop(3, NextTo(3, 2)).first, PuzzleState::PuzzleGrouped);
    Frames(1);
    const std::vector<PieceView> grouped = Board();
    const std::vector<int> first = Members(0), second = Members(2);

    int placed = -1;
    {
        UndoScope step(*pc);
        placed = pc->ReturnHintPiece(-1);  // no single piece is loose: a whole group goes home
    }
    ASSERT_GE(placed, 0);
    Frames(30);
    ASSERT_EQ(pc->movedPieces.size(), 2u);

    ASSERT_TRUE(pc->Undo());
    Frames(1);
    ExpectBoard(grouped, "the group back where it lay");
    EXPECT_EQ(Members(0), first);
    EXPECT_EQ(Members(2), second);
}

// Cases in which Undo must leave the board exactly as it is.
TEST_F(UndoTest, WithNothingToTakeBackTheBoardStaysAsItIs) {
    struct Case {
        const char* name;
        void (*arrange)(UndoTest&);
    };
    const Case cases[] = {
        {"a new board", [](UndoTest&) {}},
        {"every step already undone",
         [](UndoTest& t) {
             t.Drop(2, Vector3(0, 0, 0));
             ASSERT_TRUE(t.pc->Undo());
         }},
        {"a piece held: the move under way is not a step yet",
         [](UndoTest& t) {
             t.Drop(2, Vector3(0, 0, 0));
             t.pc->ProcessPuzzle(Centre(t.pc, 5), true, 0);
             t.pc->ProcessPuzzle(Vector3(6, 6, 0), true, 0);
         }},
        {"a dropped piece picked up and let go where it lay",
         [](UndoTest& t) {
             const Vector3 c = Centre(t.pc, 6);
             t.pc->ProcessPuzzle(c, true, 0);
             t.pc->ProcessPuzzle(c, false, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetEngine();
        Board3x3();
        c.arrange(*this);
        const size_t steps = pc->undoHistory.size();
        const std::vector<PieceView> now = Board();
        const int held = pc->currentPiece;
        EXPECT_FALSE(pc->Undo());
        ExpectBoard(now, c.name);
        EXPECT_EQ(pc->currentPiece, held);
        EXPECT_EQ(pc->undoHistory.size(), steps);
    }
}

TEST_F(UndoTest, TheFinishedPuzzleStaysFinished) {
    pc = MakeBoard(2, 1);
    LoosenAll(pc);
    Place(pc, 0, Vector3(-10, 5, -0.001f));
    Place(pc, 1, Vector3(10, 5, -0.002f));
    ASSERT_EQ(Drop(0, Home(0)).first, PuzzleState::ReturnPiece);
    ASSERT_EQ(Drop(1, Home(1)).first, PuzzleState::ReturnPiece);
    ASSERT_TRUE(pc->IsAssembled());
    EXPECT_FALSE(pc->Undo());
    EXPECT_TRUE(pc->IsAssembled());
}

TEST_F(UndoTest, TheHistoryKeepsItsDepthAndForgetsTheOldestSteps) {
    Board3x3();
    // The default keeps at least the last fifty moves.
    std::vector<Vector3> start;
    for (int i = 0; i < 9; ++i) start.push_back(Pos(pc, i));
    for (int m = 0; m < 50; ++m) Drop(m % 9, Vector3(-100.f + 3.f * static_cast<float>(m), -30, 0));
    for (int m = 0; m < 50; ++m) ASSERT_TRUE(pc->Undo()) << m;
    for (int i = 0; i < 9; ++i) ExpectNear(Pos(pc, i), start[static_cast<size_t>(i)]);
    EXPECT_FALSE(pc->Undo());

    // Past its depth the oldest steps are gone: the first two moves stay made.
    pc->undoHistory.depth = 3;
    for (int m = 0; m < 5; ++m) Drop(m, Vector3(-20.f + 3.f * static_cast<float>(m), -20, 0));
    EXPECT_EQ(pc->undoHistory.size(), 3u);
    for (int m = 0; m < 3; ++m) EXPECT_TRUE(pc->Undo());
    EXPECT_FALSE(pc->Undo());
    for (int i = 0; i < 5; ++i)
        if (i < 2)
            ExpectNear(Pos(pc, i), Vector3(-20.f + 3.f * static_cast<float>(i), -20,
                                           -0.001f * static_cast<float>(i + 1)));
        else
            ExpectNear(Pos(pc, i), start[static_cast<size_t>(i)]);
}

TEST_F(UndoTest, ARestoredOrResetBoardHasNothingToUndo) {
    struct Case {
        const char* name;
        void (*act)(PuzzleController&, const std::string& progress, const std::string& positions);
    };
    const Case cases[] = {
        {"restored from its saved strings",
         [](PuzzleController& b, const std::string& progress, const std::string& positions) {
             b.LoadProgress(progress);
             b.LoadPositions(positions);
         }},
        {"reset for a new game",
         [](PuzzleController& b, const std::string&, const std::string&) {
             b.ResetProgress(b.gameObject()->name());
             b.DecomposePuzzle(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetEngine();
        Board3x3();
        Drop(2, Vector3(0, -8, 0));
        ASSERT_EQ(Drop(4, Home(4)).first, PuzzleState::ReturnPiece);
        Frames(30);
        ASSERT_EQ(pc->undoHistory.size(), 2u);
        c.act(*pc, pc->SaveProgress(), pc->SavePositions());
        Frames(3);  // the restored groups are rebuilt a moment later
        const std::vector<PieceView> now = Board();
        EXPECT_FALSE(pc->Undo());
        ExpectBoard(now, c.name);
    }
}

// Pieces come back to the tray when their move took them out of it.
TEST_F(UndoTest, APieceTakenOutOfTheTrayGoesBackIntoIt) {
    auto* camObj = engine::GameObject::Create("Main Camera");
    camObj->setTag("MainCamera");
    camObj->AddComponent<engine::Camera>()->orthographicSize = 6;
    camObj->transform()->setPosition(Vector3(0, 0, -10));
    Board3x3();
    // Piece 5 lies in the tray as the tray keeps its pieces: under the camera, scaled down.
    PuzzlePiece& p = *pc->pieces[5];
    p.transform->SetParent(camObj->transform(), false);
    p.transform->setLocalPosition(Vector3(-2, -5, 9));
    p.transform->setLocalScale(Vector3(0.4f, 0.4f, 1));
    p.renderer->sortingLayerName = "Foreground";
    pc->parkedPieces = {7, 5, 3};
    const std::vector<PieceView> inTray = Board();

    const Vector3 grab = Centre(pc, 5);
    pc->ProcessPuzzle(grab, true, 0);
    pc->ProcessPuzzle(Vector3(3, 8, 0), true, 0);
    ASSERT_EQ(pc->ProcessPuzzle(Vector3(3, 8, 0), false, 0).first, PuzzleState::DropPiece);
    // The tray lets it go onto the board, as it does with a piece dragged out of its strip.
    RemoveFirst(pc->parkedPieces, 5);
    p.transform->setLocalScale(Vector3::one());
    p.transform->SetParent(pc->transform(), true);
    p.transform->setLocalScale(Vector3::one());
    p.renderer->sortingLayerName = "Default";

    ASSERT_TRUE(pc->Undo());
    ExpectBoard(inTray, "back in the tray");
    EXPECT_EQ(p.transform->parent(), camObj->transform());
    ExpectNear(p.transform->localScale(), Vector3(0.4f, 0.4f, 1));
    EXPECT_EQ(p.renderer->sortingLayerName, "Foreground");
    EXPECT_EQ(pc->parkedPieces, (std::vector<int>{7, 5, 3}));
}

}  // namespace
}  // namespace board::testing
