// Scattering, shuffling, returning pieces and the loose/ungrouped/parked lists.
#include <map>
#include <set>
#include <string>

#include "board/list_shuffle.h"
#include "board_fixture.h"
#include "engine/core/random.h"
#include "tests/support/engine_reset.h"

namespace board::testing {
namespace {

using engine::Vector3;

// Checks how pieces leave the solved board and return to it. DecomposePuzzle and ShufflePuzzle
// draw targets from the engine's random numbers, MovePiece carries a piece there at once or as a
// glide, and ReturnPiece brings it home. Tests step frames until glides end, then compare
// positions, turns and the shared lists movedPieces, ungroupedPieces and parkedPieces. Several
// also count random draws, which depends on the engine being reset before each count. The order of
// list entries is part of what is checked.
class ScatterTest : public BoardFixture {};

// One row of the scatter table: which sides of the board are open to pieces, and whether turns are
// drawn.
struct AreaCase {
    bool left, right, top, bottom;
    bool rotation;
};

class ScatterAreaTest : public BoardFixture, public ::testing::WithParamInterface<AreaCase> {};

// Every piece's final footprint lies outside the board on its area's side, and turns are only
// 0, 90 or 180 degrees.
TEST_P(ScatterAreaTest, PiecesLandOutsideTheBoardAndNeverTurn270) {
    const AreaCase c = GetParam();
    auto* pc = MakeBoard(8, 6, 0.7f);
    pc->decomposeToLeft = c.left;
    pc->decomposeToRight = c.right;
    pc->decomposeToTop = c.top;
    pc->decomposeToBottom = c.bottom;
    pc->randomizeRotation = c.rotation;
    pc->DecomposePuzzle(false);
    Frames(120);
    const engine::Bounds board = pc->puzzleBounds;
    std::map<int, int> turns;
    for (int i = 0; i < 48; ++i) {
        SCOPED_TRACE(i);
        const engine::Bounds b = PieceBounds(*pc->pieces[static_cast<size_t>(i)]);
        // The whole footprint is tested, not the centre, so a piece that reaches over the board's
        // edge fails. The small margin covers float rounding.
        const bool leftOf = b.max().x <= board.min().x + 1e-4f;
        const bool rightOf = b.min().x >= board.max().x - 1e-4f;
        const bool above = b.min().y >= board.max().y - 1e-4f;
        const bool below = b.max().y <= board.min().y + 1e-4f;
        // With several sides open, lying beyond one of them is enough.
        EXPECT_TRUE((c.left && leftOf) || (c.right && rightOf) || (c.top && above) ||
                    (c.bottom && below));
        // Depth follows the id, from -0.001 for piece 0 to -0.048 for piece 47, so no two pieces
        // share a depth.
        EXPECT_NEAR(Pos(pc, i).z, -0.001f * (i + 1), 1e-6f);
        const int q = QuarterTurn(TurnOf(pc, i));
        // QuarterTurn gives -1 for an angle that is not a quarter turn.
        EXPECT_NE(q, -1);
        EXPECT_NE(q, 270);
        ++turns[q];
    }
    if (c.rotation) {
        EXPECT_GT(turns[0], 4);  // about a third each
        EXPECT_GT(turns[90], 4);
        EXPECT_GT(turns[180], 4);
    } else {
        EXPECT_EQ(turns[0], 48);
    }
    EXPECT_EQ(pc->movedPieces.size(), 48u);
    EXPECT_EQ(pc->ungroupedPieces.size(), 48u);
}

INSTANTIATE_TEST_SUITE_P(Table, ScatterAreaTest,
                         ::testing::Values(AreaCase{true, true, false, false, false},
                                           AreaCase{true, true, false, false, true},
                                           AreaCase{true, false, false, false, true},
                                           AreaCase{false, true, false, false, true},
                                           AreaCase{false, false, true, false, true},
                                           AreaCase{false, false, false, true, true},
                                           AreaCase{true, true, true, true, true}),
                         [](const ::testing::TestParamInfo<AreaCase>& info) {
                             const AreaCase& c = info.param;
                             // Builds names such as "LeftRightTurned". The last part is needed
                             // because the first two rows open the same sides, and test names must
                             // be unique.
                             return std::string(c.left ? "Left" : "") + (c.right ? "Right" : "") +
                                    (c.top ? "Top" : "") + (c.bottom ? "Bottom" : "") +
                                    (c.rotation ? "Turned" : "Upright");
                         });

// Shuffling turns pieces that are already turned: they still land off the board on their side.
TEST_F(ScatterTest, ShufflingTurnedPiecesKeepsThemOffTheBoard) {
    for (const bool toLeft : {true, false}) {
        SCOPED_TRACE(toLeft ? "left" : "right");
        testsupport::ResetEngine();
        auto* pc = MakeBoard(8, 6, 0.7f);
        pc->decomposeToLeft = toLeft;
        pc->decomposeToRight = !toLeft;
        pc->randomizeRotation = true;
        pc->DecomposePuzzle(false);
        Frames(120);
        const engine::Bounds board = pc->puzzleBounds;
        // From the first shuffle on, pieces start with the turn of the round before. Repeating it
        // catches placement that uses the old footprint instead of the one after the new turn.
        for (int round = 0; round < 3; ++round) {
            pc->ShufflePuzzle();
            Frames(120);
            for (int i = 0; i < 48; ++i) {
                SCOPED_TRACE(i);
                const engine::Bounds b = PieceBounds(*pc->pieces[static_cast<size_t>(i)]);
                if (toLeft)
                    EXPECT_LE(b.max().x, board.min().x + 1e-4f);
                else
                    EXPECT_GE(b.min().x, board.max().x - 1e-4f);
                EXPECT_NE(QuarterTurn(TurnOf(pc, i)), -1);
            }
        }
    }
}

TEST_F(ScatterTest, DrawsComeInAFixedNumberPerPiece) {
    struct Case {
        bool rotation, in3D;
        uint64_t perPiece;  // area, [depth], x, y, [turn]
    };
    for (const Case c : {Case{false, false, 3}, Case{true, false, 4}, Case{true, true, 5}}) {
        testsupport::ResetEngine();
        auto* pc = MakeBoard(4, 3);
        pc->randomizeRotation = c.rotation;
        pc->fullyIn3D = c.in3D;
        pc->DecomposePuzzle(false);
        // Twelve pieces take 36, 48 or 60 draws. The number per piece must stay fixed, since one
        // extra draw would shift the values used for the pieces after it and change what a seed
        // produces.
        EXPECT_EQ(engine::Random::drawCount(), 12 * c.perPiece);
    }
}

TEST_F(ScatterTest, RightAreaDrawsLandInTheTableRanges) {
    auto* pc = MakeBoard(4, 4);
    // Leaves the right area as the one the pieces go to, so a single set of ranges applies.
    pc->decomposeToLeft = false;
    pc->DecomposePuzzle(false);
    Frames(60);
    const engine::Bounds b = pc->puzzleBounds;
    const Vector3 H = pc->horizontalAreasSize, h = pc->horizontalAreaOffset;
    for (int i = 0; i < 16; ++i) {
        const Vector3 p = Pos(pc, i);
        const Vector3 S = pc->pieces[static_cast<size_t>(i)]->size;
        EXPECT_GE(p.x, b.max().x + h.x - 1e-4f);
        // The range ends half a piece width before the area's far edge.
        EXPECT_LE(p.x, b.max().x + h.x + H.x - S.x / 2 + 1e-4f);
        // The vertical range is shifted up by half a piece height. With an area 4 high, a piece 1
        // high and the centre and offset at 0, y runs from -1.5 to 2.5.
        EXPECT_LE(p.y, b.center.y + h.y + H.y / 2 + S.y / 2 + 1e-4f);
        EXPECT_GE(p.y, b.center.y + h.y - H.y / 2 + S.y / 2 - 1e-4f);
    }
}

TEST_F(ScatterTest, AnUnassembledPuzzleIsOnlyScatteredWhenAllowedAndThenOnlyTheFilter) {
    auto* pc = MakeBoard(3, 3);
    // One loose piece is enough for the board to count as unassembled. With false as first
    // argument the scatter then stops before it draws anything.
    pc->movedPieces = {4};
    pc->DecomposePuzzle(false);
    EXPECT_EQ(engine::Random::drawCount(), 0u);
    for (int i = 0; i < 9; ++i)
        ExpectNear(Pos(pc, i), pc->pieces[static_cast<size_t>(i)]->startPosition);

    // The filter is given out of order on purpose: pieces are handled by ascending id, so 2 is
    // added before 7, both after the 4 that was already loose.
    const std::vector<int> filter{7, 2};
    pc->DecomposePuzzle(true, &filter);
    Frames(60);
    for (int i = 0; i < 9; ++i) {
        // Piece 4 is listed as loose but not in the filter, so it must stay where it is.
        const bool moved = i == 2 || i == 7;
        EXPECT_EQ(Pos(pc, i) != pc->pieces[static_cast<size_t>(i)]->startPosition, moved) << i;
    }
    EXPECT_EQ(pc->movedPieces, (std::vector<int>{4, 2, 7}));  // ascending id order
}

TEST_F(ScatterTest, WithNoAreaNothingMovesButTheUngroupedListIsBuilt) {
    auto* pc = MakeBoard(2, 2);
    pc->decomposeToLeft = pc->decomposeToRight = false;
    // The ungrouped list keeps the order of movedPieces, so 3 stays before 1.
    pc->movedPieces = {3, 1};
    pc->DecomposePuzzle(true);
    for (int i = 0; i < 4; ++i)
        ExpectNear(Pos(pc, i), pc->pieces[static_cast<size_t>(i)]->startPosition);
    EXPECT_EQ(pc->ungroupedPieces, (std::vector<int>{3, 1}));
}

TEST_F(ScatterTest, HiddenPiecesAreNotScattered) {
    auto* pc = MakeBoard(2, 2);
    // A piece whose renderer is off is passed over: it stays home and does not enter movedPieces.
    pc->pieces[2]->renderer->setEnabled(false);
    pc->DecomposePuzzle(false);
    Frames(60);
    ExpectNear(Pos(pc, 2), pc->pieces[2]->startPosition);
    EXPECT_EQ(pc->movedPieces, (std::vector<int>{0, 1, 3}));
}

TEST_F(ScatterTest, ChangeOnlyRotationTurnsInPlace) {
    auto* pc = MakeBoard(3, 3);
    pc->changeOnlyRotation = true;
    pc->randomizeRotation = true;
    std::vector<Vector3> centres;
    // Centres are recorded instead of transform positions, because turning a piece about its
    // centre can shift the position when the pivot lies elsewhere.
    for (int i = 0; i < 9; ++i) centres.push_back(Centre(pc, i));
    pc->DecomposePuzzle(false);
    EXPECT_EQ(pc->movedPieces.size(), 9u);
    // One draw per piece, for the turn alone; no area or coordinates are drawn in this mode.
    EXPECT_EQ(engine::Random::drawCount(), 9u);
    for (int i = 0; i < 9; ++i) {
        ExpectNear(Centre(pc, i), centres[static_cast<size_t>(i)]);
        EXPECT_NE(QuarterTurn(TurnOf(pc, i)), 270);
    }
}

TEST_F(ScatterTest, MovePieceHomeAtOnceAssemblesAndElsewhereGlides) {
    auto* pc = MakeBoard(2, 2);
    LoosenAll(pc);
    Place(pc, 1, Vector3(-5, 5, 0));
    // Reaching the start position at once counts as placing: the piece gets the assembled material
    // and leaves both lists.
    pc->MovePiece(1, pc->pieces[1]->startPosition, true, 0);
    ExpectNear(pc->pieces[1]->transform->localPosition(), pc->pieces[1]->startPosition);
    EXPECT_EQ(pc->pieces[1]->renderer->material, assembled_);
    EXPECT_FALSE(Contains(pc->movedPieces, 1));
    EXPECT_FALSE(Contains(pc->ungroupedPieces, 1));

    pc->movementTime = 0.2f;
    // A time of -1 stands for the board's movementTime, set to 0.2 above. The piece is listed as
    // loose as soon as the glide starts, not when it ends.
    pc->MovePiece(2, Vector3(-6, 0, -0.003f), false, -1);
    EXPECT_TRUE(pc->pieces[2]->isMoving);
    EXPECT_TRUE(Contains(pc->movedPieces, 2));
    Frames(5);
    EXPECT_TRUE(pc->pieces[2]->isMoving);
    Frames(120);
    EXPECT_FALSE(pc->pieces[2]->isMoving);
    ExpectNear(Pos(pc, 2), Vector3(-6, 0, -0.003f));
}

TEST_F(ScatterTest, MovePieceToAnUnknownIdWarns) {
    auto* pc = MakeBoard(2, 2);
    engine::LogCapture log;
    // Valid ids are 0 to 3, so this tries the first one past the end and the next a negative one.
    // Each gives a warning and moves nothing.
    pc->MovePiece(4, Vector3(), true, 0);
    pc->MovePiece(-1, Vector3(), true, 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2);
    EXPECT_TRUE(log.Contains(
        "<color=red>WARNING</color>: No suitable piece for returning (all in place or grouped)"));
}

TEST_F(ScatterTest, PlacingAtOnceStopsARunningGlide) {
    auto* pc = MakeBoard(2, 2);
    pc->MovePiece(3, Vector3(-9, 9, 0), false, 0.5f);
    Frames(2);
    pc->MovePiece(3, pc->pieces[3]->startPosition, true, 0);
    // If the first glide were still alive, these frames would carry the piece away from home
    // again.
    Frames(60);
    ExpectNear(pc->pieces[3]->transform->localPosition(), pc->pieces[3]->startPosition);
}

TEST_F(ScatterTest, ReturnPieceEdgeRules) {
    auto* pc = MakeBoard(2, 2);
    // Nothing loose: a random return does nothing and draws nothing.
    pc->ReturnPiece(-1, -1);
    EXPECT_EQ(engine::Random::drawCount(), 0u);
    pc->ReturnPiece(4, 0);  // beyond the pieces: nothing

    pc->DecomposePuzzle(false);
    Frames(60);
    pc->randomizeRotation = true;
    pc->pieces[2]->transform->setRotation(engine::Quaternion::Euler(0, 0, 90));
    // A hidden tray piece is shown and detached when returned; a returned piece, hidden or in
    // the tray, leaves the tray's list (left in it, the tray laid it out again).
    pc->pieces[2]->renderer->setEnabled(false);
    pc->pieces[2]->transform->setLocalScale(Vector3(0.3f, 0.3f, 1));
    // The id is listed twice, and returning the piece has to remove both entries, not just the
    // first.
    pc->parkedPieces = {1, 1};
    pc->pieces[1]->toPark = true;
    pc->ReturnPiece(2, 0);
    pc->ReturnPiece(1, 0);
    EXPECT_TRUE(pc->pieces[2]->renderer->enabled());
    ExpectNear(pc->pieces[2]->transform->localScale(), Vector3(1, 1, 1));
    EXPECT_TRUE(pc->parkedPieces.empty());
    EXPECT_FALSE(pc->pieces[1]->toPark);
    // The 90 degrees set above must be undone as well, or the piece would lie at home turned.
    EXPECT_EQ(QuarterTurn(TurnOf(pc, 2)), 0);
    ExpectNear(pc->pieces[2]->transform->localPosition(), pc->pieces[2]->startPosition);

    // A random return picks one of the ungrouped loose pieces.
    const auto before = pc->ungroupedPieces;
    pc->ReturnPiece(-1, 0);
    EXPECT_EQ(pc->ungroupedPieces.size(), before.size() - 1);
    // Four pieces were loose, 2 and 1 were returned by id and one at random, which leaves one.
    EXPECT_EQ(pc->movedPieces.size(), 1u);
}

TEST_F(ScatterTest, ReturnAllAndReturnCurrent) {
    auto* pc = MakeBoard(2, 2);
    pc->DecomposePuzzle(false);
    Frames(60);
    pc->ProcessPuzzle(Centre(pc, 0), true, 0);
    // Scattered pieces may overlap, so the one picked up at this point need not be piece 0. The id
    // is read back instead of assumed.
    const int held = pc->currentPiece;
    ASSERT_GE(held, 0);
    pc->ReturnCurrentPiece(0);
    EXPECT_FALSE(Contains(pc->movedPieces, held));
    pc->ReturnAll(0);
    EXPECT_TRUE(pc->IsAssembled());
}

TEST_F(ScatterTest, FillParkPiecesListsEveryIdOnceInRandomOrderPerCall) {
    auto* pc = MakeBoard(4, 4);
    pc->FillParkPieces();
    // A multiset keeps repeated ids, which a set would hide.
    std::multiset<int> ids(pc->parkedPieces.begin(), pc->parkedPieces.end());
    EXPECT_EQ(ids.size(), 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ids.count(i), 1u);
    for (auto& p : pc->pieces) EXPECT_TRUE(p->toPark);
    // A second call adds to the list instead of replacing it, so it now holds 32 entries, two for
    // each id.
    pc->FillParkPieces();
    ids = std::multiset<int>(pc->parkedPieces.begin(), pc->parkedPieces.end());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ids.count(i), 2u);
}

TEST(ListShuffle, DrawsOncePerIndexAndPermutes) {
    engine::Random::InitState(5);
    // A single element has nothing to swap with, so no draw is made.
    std::vector<int> one{42};
    IListExtensions::Shuffle(one);
    EXPECT_EQ(engine::Random::drawCount(), 0u);
    EXPECT_EQ(one, std::vector<int>{42});

    std::vector<int> v(50);
    for (int i = 0; i < 50; ++i) v[static_cast<size_t>(i)] = i;
    engine::Random::InitState(5);
    IListExtensions::Shuffle(v);
    // The last index needs no draw, so 50 elements take 49.
    EXPECT_EQ(engine::Random::drawCount(), 49u);
    std::vector<int> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);

    // The same seed replays the same order (draw j in [i, n) for i = 0..n-2).
    std::vector<int> w(50);
    for (int i = 0; i < 50; ++i) w[static_cast<size_t>(i)] = i;
    engine::Random::InitState(5);
    // Range leaves out its upper bound, so the partner is taken from i to 49 and may be i itself.
    // Changing the loop or the bounds would change the order a seed gives.
    for (int i = 0; i + 1 < 50; ++i)
        std::swap(w[static_cast<size_t>(i)], w[static_cast<size_t>(engine::Random::Range(i, 50))]);
    EXPECT_EQ(v, w);
}

TEST_F(ScatterTest, ShuffleTakesPiecesOutOfTheTrayAndKeepsGroups) {
    auto* pc = MakeBoard(3, 3);
    pc->DecomposePuzzle(false);
    Frames(60);
    // 0 and 1 form a group far away; 5 sits in the "tray" list.
    Place(pc, 0, Vector3(-30, 30, -0.001f));
    Place(pc, 1, Vector3(-29, 30, -0.002f));
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc));
    // The merged pair has to leave the ungrouped list before the shuffle, which should move only
    // pieces outside groups.
    pc->UpdateUngroupedPiecesList();
    pc->parkedPieces = {5};
    // A smaller scale and another sorting layer imitate a piece in the tray. The shuffle has to
    // put both back, along with the parent.
    pc->pieces[5]->transform->setLocalScale(Vector3(0.3f, 0.3f, 1));
    pc->pieces[5]->renderer->sortingLayerName = "Foreground";
    const Vector3 g0 = Pos(pc, 0);

    pc->ShufflePuzzle();
    Frames(60);
    EXPECT_TRUE(pc->parkedPieces.empty());
    ExpectNear(pc->pieces[5]->transform->localScale(), Vector3(1, 1, 1));
    EXPECT_EQ(pc->pieces[5]->renderer->sortingLayerName, "Default");
    EXPECT_EQ(pc->pieces[5]->transform->parent(), root_->transform());
    // Only x and y are compared, so a change of depth would not fail the test.
    EXPECT_NEAR(Pos(pc, 0).x, g0.x, 1e-4f);  // grouped pieces stay
    EXPECT_NEAR(Pos(pc, 0).y, g0.y, 1e-4f);
}

TEST_F(ScatterTest, UngroupedListsFollowParents) {
    auto* pc = MakeBoard(3, 3);
    auto* camObj = engine::GameObject::Create("Main Camera");
    camObj->setTag("MainCamera");
    camObj->AddComponent<engine::Camera>();
    LoosenAll(pc);
    // A tray piece hangs under the main camera, not under the root. That must not be mistaken for
    // being in a group, so 8 is still expected among the ungrouped.
    pc->pieces[8]->transform->SetParent(camObj->transform(), true);  // in the tray
    // Piece 3 is the left neighbour of 4 on a board three wide, so one unit to the left is exact
    // contact.
    Place(pc, 3, Pos(pc, 4) + Vector3(-1, 0, 0));
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[3], pc->pieces[4], pc));
    pc->UpdateUngroupedPiecesList();
    EXPECT_EQ(pc->ungroupedPieces, (std::vector<int>{0, 1, 2, 5, 6, 7, 8}));
    // The rebuilt list follows the order of movedPieces and leaves out 4, which is still in the
    // group: {8, 4, 0} gives {8, 0}.
    pc->movedPieces = {8, 4, 0};
    pc->CreateUngroupedPiecesList();
    EXPECT_EQ(pc->ungroupedPieces, (std::vector<int>{8, 0}));
}

TEST_F(ScatterTest, NonrandomPuzzleOnlyFromASolvedBoard) {
    auto* pc = MakeBoard(2, 2);
    pc->movedPieces = {1};
    // With a piece loose the call must change nothing, so the inverted rules stay off.
    pc->NonrandomPuzzle();
    EXPECT_FALSE(pc->invertedRules);
    pc->movedPieces.clear();
    pc->NonrandomPuzzle();
    EXPECT_TRUE(pc->invertedRules);
    // From the solved board the ids of its four pieces are listed as loose and ungrouped, in
    // ascending order.
    EXPECT_EQ(pc->movedPieces, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(pc->ungroupedPieces, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace board::testing
