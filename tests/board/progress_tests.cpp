// The two saved strings: grammar, round trip, damaged records, reset.
#include <map>
#include <random>
#include <set>

#include "board_fixture.h"
#include "engine/core/number_format.h"
#include "tests/support/engine_reset.h"

namespace board::testing {
namespace {

using engine::Vector3;

// Saves boards to two strings and loads them back: the progress string lists the ids of placed
// pieces, and the positions string holds one record per loose piece. Tests put a fixture board
// into a known state, save or load, then compare piece transforms with the controller's lists,
// movedPieces, parkedPieces and ungroupedPieces. Groups are not part of either string. They come
// back in a regrouping step that runs some frames after a load, or at once through
// TryToClampAllGroups, so a test must do one of these before it looks at restored groups. Tests
// that build several boards reset the engine between them.
class ProgressTest : public BoardFixture {};

TEST_F(ProgressTest, ProgressListsPlacedIdsAscending) {
    auto* pc = MakeBoard(3, 2);
    EXPECT_EQ(pc->SaveProgress(), "0|1|2|3|4|5|");
    // The string holds the ids missing from movedPieces. With 4, 2 and 3 loose out of 0 to 5, the
    // ids 0, 1 and 5 remain, in ascending order whatever the order of the list.
    pc->movedPieces = {4, 2, 3};
    EXPECT_EQ(pc->SaveProgress(), "0|1|5|");
    // With nothing placed the result is an empty string, not a lone separator.
    pc->movedPieces = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(pc->SaveProgress(), "");
}

TEST_F(ProgressTest, LoadProgressPlacesListedPiecesAndNeedsTheFinalSeparator) {
    struct Case {
        const char* text;
        std::vector<int> stillLoose;
    };
    // A token counts only once its separator has been read. "0|3" therefore places 0 and leaves 3
    // loose, while "0|3|" places both.
    for (const Case& c : {Case{"", {0, 1, 2, 3, 4, 5}}, Case{"0|3|", {1, 2, 4, 5}},
                          Case{"0|3", {1, 2, 3, 4, 5}}, Case{"5|", {0, 1, 2, 3, 4}}}) {
        SCOPED_TRACE(c.text);
        testsupport::ResetEngine();
        auto* pc = MakeBoard(3, 2);
        pc->DecomposePuzzle(false);
        // Gives the scatter's glides time to end, so the positions checked below come from the
        // load.
        Frames(60);
        pc->LoadProgress(c.text);
        std::vector<int> loose = pc->movedPieces;
        // Only membership matters here, so the list is sorted before it is compared.
        std::sort(loose.begin(), loose.end());
        EXPECT_EQ(loose, c.stillLoose);
        // Leaving movedPieces is not enough: a placed piece must also lie at its start position.
        for (int i = 0; i < 6; ++i)
            if (!Contains(c.stillLoose, i))
                ExpectNear(pc->pieces[static_cast<size_t>(i)]->transform->localPosition(),
                           pc->pieces[static_cast<size_t>(i)]->startPosition);
    }
}

TEST_F(ProgressTest, LoadProgressSkipsDamagedRecordsWithAWarning) {
    auto* pc = MakeBoard(3, 2);
    pc->DecomposePuzzle(false);
    Frames(60);
    // Capturing starts after the scatter, so the count covers the load alone.
    engine::LogCapture log;
    // Five of the seven tokens are refused: a letter, a negative id, 99 on a board of six, a
    // trailing space and a leading plus. Each costs one warning, and reading goes on with the next
    // token.
    pc->LoadProgress("1|x|-1|99|2 |4|+3|");
    std::vector<int> loose = pc->movedPieces;
    std::sort(loose.begin(), loose.end());
    EXPECT_EQ(loose, (std::vector<int>{0, 2, 3, 5}));  // only 1 and 4 were good records
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 5);
}

TEST_F(ProgressTest, PositionsRecordGrammar) {
    auto* pc = MakeBoard(3, 3);
    pc->randomizeRotation = true;
    // Records are written in the order of movedPieces, not by id, so 7 comes before 2 in the
    // string.
    pc->movedPieces = {7, 2};
    pc->parkedPieces = {2};
    Place(pc, 7, Vector3(-4.25f, 1.3f, -0.008f));
    pc->pieces[7]->transform->setRotation(engine::Quaternion::Euler(0, 0, 90));
    Place(pc, 2, Vector3(0.5f, -3.141593f, 12));
    // A record reads id, x, y, z, turn in degrees, and whether the id is in parkedPieces. Piece 7
    // has the turn 90 and the flag False; piece 2 is unturned and parked.
    EXPECT_EQ(pc->SavePositions(), "7/-4.25/1.3/-0.008/90/False|2/0.5/-3.141593/12/0/True|");
    // With position saving off the result is empty even though two pieces are still loose.
    pc->enablePositionSaving = false;
    EXPECT_EQ(pc->SavePositions(), "");
}

TEST_F(ProgressTest, AnAssembledBoardSavesNoPositions) {
    auto* pc = MakeBoard(2, 2);
    EXPECT_EQ(pc->SavePositions(), "");
}

// Plays a little, saves both strings, builds the same board again and restores it.
TEST_F(ProgressTest, RoundTripRestoresPlacesTurnsTrayFlagsAndGroups) {
    // Both builds need the same settings. In particular, a record's turn is read only while
    // randomizeRotation is on, so a second board without it would lose the turns.
    auto build = [&] {
        auto* b = MakeBoard(4, 4, 1.f, false, 0.1f);
        b->randomizeRotation = true;
        b->allowedRotation = 10;
        return b;
    };
    auto* pc = build();
    // Loose pieces lie far apart, turned 0, 90 or 180; two are placed, two are in the tray.
    for (int i = 0; i < 16; ++i) {
        // Piece i goes to x = -60 + 3i, so piece 0 lies at -60 and piece 15 at -15. The final 0
        // places it at once, without a glide.
        pc->MovePiece(i, Vector3(-60.f + 3.f * static_cast<float>(i), 40, -0.001f * (i + 1)), false,
                      0);
        pc->pieces[static_cast<size_t>(i)]->transform->setRotation(
            engine::Quaternion::Euler(0, 0, 90.f * static_cast<float>(i % 3)));
    }
    pc->CreateUngroupedPiecesList();
    // Pieces 5 and 10 go home, which is why the progress string expected below is "5|10|".
    pc->ReturnPiece(5, 0);
    pc->ReturnPiece(10, 0);
    pc->parkedPieces = {3, 12};
    // Pieces 0 and 1, both turned 180 (1 is turned like 0 first), form a group.
    pc->pieces[1]->transform->setRotation(engine::Quaternion::Euler(0, 0, 180));
    pc->pieces[0]->transform->setRotation(engine::Quaternion::Euler(0, 0, 180));
    Place(pc, 0, Vector3(-30, 30, -0.001f));
    // Exact contact with piece 0 would be (-31, 30). The piece lies 0.1 off on both axes, about
    // 0.14 in all, so the merge has a gap to close and must still succeed.
    Place(pc, 1, Vector3(-31.1f, 30.1f, -0.002f));  // solved offset (1, 0) turned is (-1, 0)
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc));
    pc->UpdateUngroupedPiecesList();

    struct Saved {
        Vector3 pos;
        int turn;
    };
    std::map<int, Saved> before;
    // The expected state is copied out now, because pc points to the new build when it is
    // compared.
    for (int id : pc->movedPieces) before[id] = {Pos(pc, id), QuarterTurn(TurnOf(pc, id))};
    const std::string progress = pc->SaveProgress();
    const std::string positions = pc->SavePositions();
    const std::vector<int> moved = pc->movedPieces;
    EXPECT_EQ(progress, "5|10|");

    // A new build of the same puzzle: solved, not scattered.
    testsupport::ResetEngine();
    pc = build();
    pc->LoadProgress(progress);
    pc->LoadPositions(positions);
    // The load itself must not join anything; the group appears only after the delayed call.
    EXPECT_EQ(GroupOf(pc, 0), nullptr);
    Frames(3);  // the groups are rebuilt by a delayed call

    // This compares order as well as members, so loading has to keep the order in which the
    // records were written.
    EXPECT_EQ(pc->movedPieces, moved);
    for (const auto& [id, s] : before) {
        SCOPED_TRACE(id);
        // The tolerance leaves room for the rounding of the saved numbers to seven significant
        // digits.
        ExpectNear(Pos(pc, id), s.pos, 1e-3f);
        EXPECT_EQ(QuarterTurn(TurnOf(pc, id)), s.turn);
        const bool parked = id == 3 || id == 12;
        // The new board starts without parked pieces, so both the flag and the list entry must
        // come from the record's last field.
        EXPECT_EQ(pc->pieces[static_cast<size_t>(id)]->toPark, parked);
        EXPECT_EQ(Contains(pc->parkedPieces, id), parked);
    }
    EXPECT_EQ(pc->parkedPieces.size(), 2u);
    for (int id : {5, 10}) {
        EXPECT_FALSE(Contains(pc->movedPieces, id));
        ExpectNear(pc->pieces[static_cast<size_t>(id)]->transform->localPosition(),
                   pc->pieces[static_cast<size_t>(id)]->startPosition);
    }
    ASSERT_NE(GroupOf(pc, 0), nullptr);
    EXPECT_EQ(GroupOf(pc, 0), GroupOf(pc, 1));
    EXPECT_EQ(GroupOf(pc, 0)->puzzlePieces.size(), 2u);
    EXPECT_FALSE(Contains(pc->ungroupedPieces, 0));
    EXPECT_FALSE(Contains(pc->ungroupedPieces, 1));
    // Fourteen pieces were loose after two went home. Two of them form the group, so twelve stay
    // ungrouped.
    EXPECT_EQ(pc->ungroupedPieces.size(), moved.size() - 2);
    // Regrouping joins pieces without a player holding one, so it must leave no current piece and
    // no piece marked as clicked.
    EXPECT_EQ(pc->currentPiece, -1);
    for (auto& p : pc->pieces) EXPECT_FALSE(p->isClicked);
}

// The positions string keeps no groups: a restore re-joins the pieces that lie as a group leaves
// them and nothing else, so loose neighbours within the snap distance of each other (as a crowded
// scatter lands them) stay loose and where they were.
TEST_F(ProgressTest, ARestoreRejoinsOnlyPiecesLyingAsAGroup) {
    auto build = [&] {
        auto* b = MakeBoard(4, 4, 1.f, false, 0.1f);
        // These limits are wide on purpose. The loose pairs below, one 0.36 off contact and one
        // turned 20 degrees apart, fall inside them, so only the stricter rule used by a restore
        // keeps them separate.
        b->allowedDistance = 0.5f;
        b->randomizeRotation = true;
        b->allowedRotation = 30;
        return b;
    };
    auto* pc = build();
    for (int i = 0; i < 16; ++i)
        pc->MovePiece(i, Vector3(-60.f + 3.f * static_cast<float>(i), 40, -0.001f * (i + 1)), false,
                      0);
    pc->CreateUngroupedPiecesList();
    // 0 and 1: overlapping, 0.36 off their solved offset: a release would join them.
    Place(pc, 0, Vector3(-30, 30, -0.001f));
    Place(pc, 1, Vector3(-28.7f, 30.2f, -0.002f));
    // 2 and 3: in solved contact but turned 20 degrees apart (within the snap angle).
    Place(pc, 2, Vector3(-20, 30, -0.003f));
    Place(pc, 3, Vector3(-19, 30, -0.004f));
    pc->pieces[3]->transform->setRotation(engine::Quaternion::Euler(0, 0, 20));
    // 4 and 5 (turned 90 together), 8 and 12 (a column): groups.
    pc->pieces[4]->transform->setRotation(engine::Quaternion::Euler(0, 0, 90));
    pc->pieces[5]->transform->setRotation(engine::Quaternion::Euler(0, 0, 90));
    Place(pc, 4, Vector3(-10, 30, -0.005f));
    Place(pc, 5, Vector3(-10.1f, 31.1f, -0.006f));  // solved offset (1, 0) turned is (0, 1)
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[5], pc->pieces[4], pc));
    Place(pc, 8, Vector3(0, 30, -0.009f));
    // Piece 12 sits one row below piece 8, so contact would be (0, 29). It is 0.2 and 0.1 off,
    // about 0.22, which is within the 0.5 allowed for a normal join.
    Place(pc, 12, Vector3(0.2f, 28.9f, -0.013f));
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[12], pc->pieces[8], pc));
    pc->UpdateUngroupedPiecesList();

    std::map<int, Vector3> before;
    for (int id : pc->movedPieces) before[id] = Pos(pc, id);
    // The string is taken after the merges, so the grouped pieces are saved where the merge left
    // them, in contact.
    const std::string positions = pc->SavePositions();

    testsupport::ResetEngine();
    pc = build();
    pc->LoadPositions(positions);
    Frames(3);  // the delayed regrouping
    for (const auto& [id, p] : before) {
        SCOPED_TRACE(id);
        ExpectNear(Pos(pc, id), p, 1e-3f);
    }
    // None of the two near misses may be joined, and the loop above has shown that they were not
    // moved either.
    for (int id : {0, 1, 2, 3}) EXPECT_EQ(GroupOf(pc, id), nullptr) << id;
    ASSERT_NE(GroupOf(pc, 4), nullptr);
    EXPECT_EQ(GroupOf(pc, 4), GroupOf(pc, 5));
    ASSERT_NE(GroupOf(pc, 8), nullptr);
    EXPECT_EQ(GroupOf(pc, 8), GroupOf(pc, 12));
    // Two separate groups must stay two, not become one.
    EXPECT_NE(GroupOf(pc, 4), GroupOf(pc, 8));
    EXPECT_EQ(pc->ungroupedPieces.size(), 12u);
}

// A group lying far from the origin is written with few decimals (7 significant digits): it still
// comes back as a group, and the pieces it pulls move only by that rounding.
TEST_F(ProgressTest, ARestoreRejoinsAGroupWrittenWithFewDecimals) {
    auto* pc = MakeBoard(3, 3, 1.f, false, 0.1f);
    // Near 3000, seven digits leave three decimals. Piece 1 lies (1.001, 0.001) from piece 0
    // instead of (1, 0), and piece 3 lies (0.001, -0.999) away instead of (0, -1). The contact
    // rule has to accept errors of this size.
    pc->LoadPositions(
        "0/-3000.001/3000/-0.001/0/False|1/-2999/3000.001/-0.002/0/False|"
        "3/-3000/2999.001/-0.004/0/False|");
    Frames(3);
    ASSERT_NE(GroupOf(pc, 0), nullptr);
    EXPECT_EQ(GroupOf(pc, 0), GroupOf(pc, 1));
    EXPECT_EQ(GroupOf(pc, 0), GroupOf(pc, 3));
    EXPECT_NEAR(Pos(pc, 1).x - Pos(pc, 0).x, 1.f, 1e-3f);  // in contact now
    EXPECT_NEAR(Pos(pc, 0).y - Pos(pc, 3).y, 1.f, 1e-3f);
    // Closing the gaps may shift the group by about the rounding error, not carry it elsewhere.
    EXPECT_NEAR(Pos(pc, 0).x, -3000.f, 0.005f);
}

// The regrouping looks for overlapping pieces through a grid; it must find the same partners in
// the same order as trying every loose piece against every other, as the plain rule reads.
TEST_F(ProgressTest, RegroupingACrowdedRestoreMatchesThePlainScan) {
    auto build = [&] {
        auto* b = MakeBoard(12, 12, 0.5f, false, 0.2f);
        b->allowedDistance = 0.6f;
        b->randomizeRotation = true;
        b->allowedRotation = 10;
        return b;
    };
    auto* pc = build();
    pc->randomizeRotation = true;
    // Small areas for 144 pieces make many footprints overlap, which gives the partner search
    // plenty of candidates to refuse.
    pc->horizontalAreasSize = Vector3(3, 4, 5);  // crowded strips
    pc->DecomposePuzzle(false);
    Frames(60);
    // Blocks of neighbours laid out in contact among the scattered pieces, some turned: groups.
    engine::Random::InitState(99);
    for (int g = 0; g < 12; ++g) {
        // Twelve blocks of 3 by 3 start at rows 0, 4 and 8 and columns 0, 3, 6 and 9. Block 5, for
        // example, starts at row 4, column 3, so its first id is 4 * 12 + 3 = 51. Rows 3, 7 and 11
        // belong to no block and stay loose.
        const int r0 = (g / 4) * 4, c0 = (g % 4) * 3;
        const int first = r0 * 12 + c0;
        const Vector3 at = Pos(pc, first);
        const float turn = 90.f * static_cast<float>(g % 3);
        const engine::Quaternion q = engine::Quaternion::Euler(0, 0, turn);
        for (int r = r0; r < r0 + 3; ++r)
            for (int c = c0; c < c0 + 3; ++c) {
                const int id = r * 12 + c;
                // The offset from the block's first piece on the solved board, turned with the
                // block below, is where contact puts this piece.
                const Vector3 solved = pc->pieces[static_cast<size_t>(id)]->startPosition -
                                       pc->pieces[static_cast<size_t>(first)]->startPosition;
                pc->pieces[static_cast<size_t>(id)]->transform->setRotation(q);
                Place(pc, id,
                      at + q * Vector3(solved.x, solved.y, 0) +
                          Vector3(0, 0, -0.001f * static_cast<float>(id - first)));
            }
        for (int r = r0; r < r0 + 3; ++r)
            for (int c = c0; c < c0 + 3; ++c)
                if (r * 12 + c != first)
                    PuzzlePieceGroup::MergeGroupsOrPieces(
                        pc->pieces[static_cast<size_t>(r * 12 + c)],
                        pc->pieces[static_cast<size_t>(c == c0 ? (r - 1) * 12 + c
                                                               : r * 12 + c - 1)],
                        pc);
    }
    pc->UpdateUngroupedPiecesList();
    // Twelve blocks of nine take 108 pieces, leaving 36. If another count came out, the blocks
    // would have caught strays or failed to join, and the comparison below would start from the
    // wrong layout.
    ASSERT_EQ(pc->ungroupedPieces.size(), 144u - 12u * 9u);
    const std::string positions = pc->SavePositions();

    // For every piece: its position and the ids of its group in member order.
    using Result = std::vector<std::pair<Vector3, std::vector<int>>>;
    auto result = [&](PuzzleController* b) {
        Result out;
        for (int id = 0; id < 144; ++id) {
            std::vector<int> members;
            if (PuzzlePieceGroup* g = GroupOf(b, id))
                for (auto& m : g->puzzlePieces) members.push_back(b->GetPieceId(m.get()));
            out.emplace_back(Pos(b, id), members);
        }
        return out;
    };

    testsupport::ResetEngine();
    pc = build();
    pc->LoadPositions(positions);
    // Calls the regrouping directly instead of waiting frames for the delayed call.
    pc->TryToClampAllGroups();
    const Result viaGrid = result(pc);
    EXPECT_EQ(pc->ungroupedPieces.size(), 144u - 12u * 9u);

    testsupport::ResetEngine();
    pc = build();
    pc->LoadPositions(positions);
    // No frame runs between the load and this scan, so the delayed regrouping cannot join pieces
    // first. The outer loop follows movedPieces, which sets the order of the joins.
    for (size_t k = 0; k < pc->movedPieces.size(); ++k) {
        const PuzzlePiecePtr& a = pc->pieces[static_cast<size_t>(pc->movedPieces[k])];
        std::vector<PuzzlePiecePtr> overlapping;
        for (int j : pc->movedPieces) {
            const PuzzlePiecePtr& pj = pc->pieces[static_cast<size_t>(j)];
            if (pj == a) continue;
            // Pieces with the same parent are already in one group and are skipped. Loose pieces
            // share the root as parent, so the root has to be excluded, or no loose pair would
            // ever be tried.
            if (a->transform->parent() != root_->transform() &&
                pj->transform->parent() == a->transform->parent())
                continue;
            if (OverlapXY(PieceBounds(*a), PieceBounds(*pj))) overlapping.push_back(pj);
        }
        // Joining starts only when the partner list is complete, because a merge moves pieces and
        // changes parents, which would alter the tests above while they run.
        for (auto& c : overlapping)
            PuzzlePieceGroup::MergeGroupsOrPieces(a, c, pc, JoinRule::SavedContact);
    }
    const Result viaScan = result(pc);

    ASSERT_EQ(viaGrid.size(), viaScan.size());
    for (size_t id = 0; id < viaGrid.size(); ++id) {
        SCOPED_TRACE(id);
        ExpectNear(viaGrid[id].first, viaScan[id].first, 1e-5f);
        // Member order is compared too, so the grid must offer partners in the same sequence as
        // the scan, not just find the same set.
        EXPECT_EQ(viaGrid[id].second, viaScan[id].second);
        // A piece is either loose or in a full block of nine. A stray in a block, a split block or
        // two joined blocks would give another size.
        EXPECT_EQ(viaGrid[id].second.empty() ? 0u : viaGrid[id].second.size(),
                  viaGrid[id].second.empty() ? 0u : 9u);
    }
}

TEST_F(ProgressTest, APositionsStringWithoutTheFinalSeparatorLosesItsLastRecord) {
    auto* pc = MakeBoard(3, 3);
    // Record 6 has all its fields but no closing separator, so it is dropped whole: the piece is
    // not loosened and its True flag parks nothing.
    pc->LoadPositions("4/-5/5/-0.005/0/False|6/-7/5/-0.007/0/True");
    EXPECT_EQ(pc->movedPieces, std::vector<int>{4});
    EXPECT_TRUE(pc->parkedPieces.empty());
    ExpectNear(Pos(pc, 4), Vector3(-5, 5, -0.005f));
}

TEST_F(ProgressTest, WithPositionSavingOffLoadingLeavesTheTrayAlone) {
    auto* pc = MakeBoard(2, 2);
    pc->enablePositionSaving = false;
    pc->parkedPieces = {1, 0};
    // The valid record is ignored because the switch is off: piece 2 stays home, and the tray list
    // keeps its content and order.
    pc->LoadPositions("2/-5/5/0/0/True|");
    EXPECT_EQ(pc->parkedPieces, (std::vector<int>{1, 0}));
    EXPECT_TRUE(pc->movedPieces.empty());
}

TEST_F(ProgressTest, DamagedPositionRecordsAreSkippedAndTheRestLoads) {
    struct Case {
        const char* record;
        bool loads;
    };
    // A record needs six fields, and further ones are ignored. The id must be 0 to 8, and numbers
    // must be complete and finite, so "1e" and "nan" fail while "1E-05" passes. A last field other
    // than True, such as "yes", means not parked and gives no warning.
    const Case cases[] = {
        {"3/-5/5/-0.004/0/False", true},
        {"3/-5/5/-0.004/0", false},
        {"3/-5/5", false},
        {"", false},
        {"x/-5/5/-0.004/0/False", false},
        {"9/-5/5/-0.004/0/False", false},
        {"-1/-5/5/-0.004/0/False", false},
        {"3/-5/abc/-0.004/0/False", false},
        {"3/-5/5/1e/0/False", false},
        {"3/nan/5/0/0/False", false},
        {"3/-5/5/0/turn/False", false},
        {"3/-5/5/-0.004/0/False/extra", true},
        {"3/1E-05/-1.234568E+07/0/0/yes", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        testsupport::ResetEngine();
        auto* pc = MakeBoard(3, 3);
        // Rotation must be on, otherwise the turn field is not read and the record with the word
        // "turn" would load.
        pc->randomizeRotation = true;
        engine::LogCapture log;
        // The tested record stands between two good ones, so the test also shows that a bad record
        // does not take its neighbours with it.
        pc->LoadPositions("1/-9/9/-0.002/90/True|" + std::string(c.record) + "|7/-9/3/0/0/False|");
        std::vector<int> expected{1};
        if (c.loads) expected.push_back(3);
        expected.push_back(7);
        EXPECT_EQ(pc->movedPieces, expected);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), c.loads ? 0 : 1);
        EXPECT_EQ(pc->parkedPieces, std::vector<int>{1});
        EXPECT_EQ(QuarterTurn(TurnOf(pc, 1)), 90);
    }
}

TEST_F(ProgressTest, ATurnIsOnlyReadWhenRotationIsOn) {
    auto* pc = MakeBoard(2, 2);
    // With rotation off, "bad" in the turn field does no harm and the 90 of the second record is
    // ignored.
    pc->LoadPositions("1/-9/9/-0.002/bad/False|2/-9/5/-0.003/90/False|");
    EXPECT_EQ(pc->movedPieces, (std::vector<int>{1, 2}));
    EXPECT_EQ(QuarterTurn(TurnOf(pc, 2)), 0);
}

TEST_F(ProgressTest, AListedTwiceRecordKeepsTheFirst) {
    auto* pc = MakeBoard(2, 2);
    engine::LogCapture log;
    // The second record for piece 1 is refused with a warning. It changes neither the position nor
    // the tray list, which must not get the id twice.
    pc->LoadPositions("1/-9/9/0/0/True|1/-5/5/0/0/True|");
    EXPECT_EQ(pc->parkedPieces, std::vector<int>{1});
    ExpectNear(Pos(pc, 1), Vector3(-9, 9, 0));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
}

// Invariants that every load must keep, whatever it was fed.
void ExpectListsSound(const PuzzleController& pc) {
    const int n = static_cast<int>(pc.pieces.size());
    std::set<int> moved;
    for (int id : pc.movedPieces) {
        ASSERT_GE(id, 0);
        ASSERT_LT(id, n);
        ASSERT_TRUE(moved.insert(id).second) << "listed twice: " << id;
    }
    std::set<int> parked;
    for (int id : pc.parkedPieces) {
        ASSERT_GE(id, 0);
        ASSERT_LT(id, n);
        ASSERT_TRUE(parked.insert(id).second);
    }
    // The ungrouped list may only name loose pieces; an id left behind by a load would show here.
    for (int id : pc.ungroupedPieces) ASSERT_TRUE(moved.count(id)) << id;
    for (int i = 0; i < n; ++i) {
        // World positions are read, so a broken parent transform shows up as well as a broken
        // piece.
        const Vector3 p = pc.pieces[static_cast<size_t>(i)]->transform->position();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

TEST_F(ProgressTest, FuzzedStringsNeverBreakTheBoard) {
    auto* pc = MakeBoard(5, 4);
    pc->randomizeRotation = true;
    pc->DecomposePuzzle(false);
    Frames(30);
    pc->parkedPieces = {3, 7};
    const std::string seedPositions = pc->SavePositions();
    const std::string seedProgress = "0|4|19|";
    // A fixed seed with plain remainders, and no library distributions, makes the same sequence of
    // draws on every run.
    std::mt19937 rng(20240607);
    // Mixes the characters of valid records with a control character and a byte above 127, which
    // is negative where char is signed.
    const std::string alphabet = "0123456789|/.-+eE TrueFalsnix\x01\xff";
    auto mutate = [&](std::string s) {
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            // The position may be one past the end, which is valid for an insertion. Erasing and
            // overwriting check for it first.
            const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
            const char ch = alphabet[rng() % alphabet.size()];
            switch (rng() % 4) {
                case 0:
                    s.insert(s.begin() + static_cast<long>(at), ch);
                    break;
                case 1:
                    if (at < s.size()) s.erase(at, 1 + rng() % 5);
                    break;
                case 2:
                    if (at < s.size()) s[at] = ch;
                    break;
                default: {
                    // splice a slice of itself somewhere else
                    if (s.empty()) break;
                    const size_t from = rng() % s.size();
                    s.insert(at, s.substr(from, 1 + rng() % 12));
                }
            }
        }
        return s;
    };
    auto randomText = [&] {
        std::string s;
        const int len = static_cast<int>(rng() % 80);
        for (int i = 0; i < len; ++i) s += alphabet[rng() % alphabet.size()];
        return s;
    };
    engine::Log::SetEcho(false);
    for (int round = 0; round < 3000; ++round) {
        // Valid strings with a few edits get deeper into the parser than random text. The two
        // remainders give different pairings: round 1 mutates both strings, round 2 only the
        // positions, round 3 only the progress.
        const std::string positions = (round % 3 == 0) ? randomText() : mutate(seedPositions);
        const std::string progress = (round % 2 == 0) ? randomText() : mutate(seedProgress);
        engine::LogCapture log;
        // The board is not rebuilt between rounds, so each load also has to cope with whatever the
        // one before left behind.
        pc->LoadProgress(progress);
        pc->LoadPositions(positions);
        pc->TryToClampAllGroups();
        ExpectListsSound(*pc);
        // Stops at the first broken round and prints its two inputs, which are enough to see what
        // was fed last.
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "progress " << progress << "\npositions " << positions;
            return;
        }
        // Saving what was loaded gives a string that loads again without a warning.
        const std::string again = pc->SavePositions();
        // Drops the warnings of the damaged input, so that only the reload is counted.
        log.Clear();
        pc->LoadPositions(again);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0) << again;
        if (round % 200 == 0) Frames(1);  // delayed regrouping and destroys
    }
}

TEST_F(ProgressTest, NumbersUseTheGeneralFormat) {
    // Saved positions rely on this format: at most seven significant digits, no trailing zeros,
    // and an exponent with a sign and at least two digits for very small or large values.
    EXPECT_EQ(engine::FormatGeneral(-3.14159265f), "-3.141593");
    EXPECT_EQ(engine::FormatGeneral(0.5f), "0.5");
    EXPECT_EQ(engine::FormatGeneral(12.f), "12");
    EXPECT_EQ(engine::FormatGeneral(1e-5f), "1E-05");
    EXPECT_EQ(engine::FormatGeneral(12345678.f), "1.234568E+07");
}

TEST_F(ProgressTest, ResetPutsEveryPieceBackAndEmptiesTheLists) {
    auto* pc = MakeBoard(3, 3);
    pc->DecomposePuzzle(false);
    Frames(5);  // glides still running
    // Piece 0 may still be gliding, so the reset meets running glides and a group at the same
    // time.
    Place(pc, 1, Pos(pc, 0) + Vector3(1, 0, 0));
    PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc);
    pc->parkedPieces = {4};
    pc->ResetProgress("Puzzle_x");
    // A glide that survived the reset would pull its piece away from home during these frames.
    Frames(60);
    EXPECT_TRUE(pc->movedPieces.empty());
    EXPECT_TRUE(pc->ungroupedPieces.empty());
    EXPECT_TRUE(pc->overlappedPieces.empty());
    EXPECT_EQ(pc->parkedPieces, std::vector<int>{4});  // left as it was
    for (auto& p : pc->pieces) {
        // Pieces must hang under the root again, not under the group they were joined to.
        EXPECT_EQ(p->transform->parent(), root_->transform());
        ExpectNear(p->transform->localPosition(), p->startPosition);
    }
    EXPECT_EQ(pc->state, PuzzleState::None);
}

}  // namespace
}  // namespace board::testing
