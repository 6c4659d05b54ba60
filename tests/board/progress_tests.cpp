// The two saved strings: grammar, round trip, damaged records, reset.
#include <map>
#include <random>
#include <set>

#include "board_fixture.h"
#include "engine/core/number_format.h"

namespace board::testing {
namespace {

using engine::Vector3;

class ProgressTest : public BoardFixture {};

TEST_F(ProgressTest, ProgressListsPlacedIdsAscending) {
    auto* pc = MakeBoard(3, 2);
    EXPECT_EQ(pc->SaveProgress(), "0|1|2|3|4|5|");
    pc->movedPieces = {4, 2, 3};
    EXPECT_EQ(pc->SaveProgress(), "0|1|5|");
    pc->movedPieces = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(pc->SaveProgress(), "");
}

TEST_F(ProgressTest, LoadProgressPlacesListedPiecesAndNeedsTheFinalSeparator) {
    struct Case {
        const char* text;
        std::vector<int> stillLoose;
    };
    for (const Case& c : {Case{"", {0, 1, 2, 3, 4, 5}}, Case{"0|3|", {1, 2, 4, 5}},
                          Case{"0|3", {1, 2, 3, 4, 5}}, Case{"5|", {0, 1, 2, 3, 4}}}) {
        SCOPED_TRACE(c.text);
        engine::World::Reset();
        auto* pc = MakeBoard(3, 2);
        pc->DecomposePuzzle(false);
        Frames(60);
        pc->LoadProgress(c.text);
        std::vector<int> loose = pc->movedPieces;
        std::sort(loose.begin(), loose.end());
        EXPECT_EQ(loose, c.stillLoose);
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
    engine::LogCapture log;
    pc->LoadProgress("1|x|-1|99|2 |4|+3|");
    std::vector<int> loose = pc->movedPieces;
    std::sort(loose.begin(), loose.end());
    EXPECT_EQ(loose, (std::vector<int>{0, 2, 3, 5}));  // only 1 and 4 were good records
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 5);
}

TEST_F(ProgressTest, PositionsRecordGrammar) {
    auto* pc = MakeBoard(3, 3);
    pc->randomizeRotation = true;
    pc->movedPieces = {7, 2};
    pc->parkedPieces = {2};
    Place(pc, 7, Vector3(-4.25f, 1.3f, -0.008f));
    pc->pieces[7]->transform->setRotation(engine::Quaternion::Euler(0, 0, 90));
    Place(pc, 2, Vector3(0.5f, -3.141593f, 12));
    EXPECT_EQ(pc->SavePositions(), "7/-4.25/1.3/-0.008/90/False|2/0.5/-3.141593/12/0/True|");
    pc->enablePositionSaving = false;
    EXPECT_EQ(pc->SavePositions(), "");
}

TEST_F(ProgressTest, AnAssembledBoardSavesNoPositions) {
    auto* pc = MakeBoard(2, 2);
    EXPECT_EQ(pc->SavePositions(), "");
}

// Plays a little, saves both strings, builds the same board again and restores it.
TEST_F(ProgressTest, RoundTripRestoresPlacesTurnsTrayFlagsAndGroups) {
    auto build = [&] {
        auto* b = MakeBoard(4, 4, 1.f, false, 0.1f);
        b->randomizeRotation = true;
        b->allowedRotation = 10;
        return b;
    };
    auto* pc = build();
    // Loose pieces lie far apart, turned 0, 90 or 180; two are placed, two are in the tray.
    for (int i = 0; i < 16; ++i) {
        pc->MovePiece(i, Vector3(-60.f + 3.f * static_cast<float>(i), 40, -0.001f * (i + 1)), false,
                      0);
        pc->pieces[static_cast<size_t>(i)]->transform->setRotation(
            engine::Quaternion::Euler(0, 0, 90.f * static_cast<float>(i % 3)));
    }
    pc->CreateUngroupedPiecesList();
    pc->ReturnPiece(5, 0);
    pc->ReturnPiece(10, 0);
    pc->parkedPieces = {3, 12};
    // Pieces 0 and 1, both turned 180 (1 is turned like 0 first), form a group.
    pc->pieces[1]->transform->setRotation(engine::Quaternion::Euler(0, 0, 180));
    pc->pieces[0]->transform->setRotation(engine::Quaternion::Euler(0, 0, 180));
    Place(pc, 0, Vector3(-30, 30, -0.001f));
    Place(pc, 1, Vector3(-31.1f, 30.1f, -0.002f));  // solved offset (1, 0) turned is (-1, 0)
    ASSERT_TRUE(PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc));
    pc->UpdateUngroupedPiecesList();

    struct Saved {
        Vector3 pos;
        int turn;
    };
    std::map<int, Saved> before;
    for (int id : pc->movedPieces) before[id] = {Pos(pc, id), QuarterTurn(TurnOf(pc, id))};
    const std::string progress = pc->SaveProgress();
    const std::string positions = pc->SavePositions();
    const std::vector<int> moved = pc->movedPieces;
    EXPECT_EQ(progress, "5|10|");

    // A new build of the same puzzle: solved, not scattered.
    engine::World::Reset();
    pc = build();
    pc->LoadProgress(progress);
    pc->LoadPositions(positions);
    EXPECT_EQ(GroupOf(pc, 0), nullptr);
    Frames(3);  // the groups are rebuilt by a delayed call

    EXPECT_EQ(pc->movedPieces, moved);
    for (const auto& [id, s] : before) {
        SCOPED_TRACE(id);
        ExpectNear(Pos(pc, id), s.pos, 1e-3f);
        EXPECT_EQ(QuarterTurn(TurnOf(pc, id)), s.turn);
        const bool parked = id == 3 || id == 12;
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
    EXPECT_EQ(pc->ungroupedPieces.size(), moved.size() - 2);
    EXPECT_EQ(pc->currentPiece, -1);
    for (auto& p : pc->pieces) EXPECT_FALSE(p->isClicked);
}

TEST_F(ProgressTest, APositionsStringWithoutTheFinalSeparatorLosesItsLastRecord) {
    auto* pc = MakeBoard(3, 3);
    pc->LoadPositions("4/-5/5/-0.005/0/False|6/-7/5/-0.007/0/True");
    EXPECT_EQ(pc->movedPieces, std::vector<int>{4});
    EXPECT_TRUE(pc->parkedPieces.empty());
    ExpectNear(Pos(pc, 4), Vector3(-5, 5, -0.005f));
}

TEST_F(ProgressTest, WithPositionSavingOffLoadingLeavesTheTrayAlone) {
    auto* pc = MakeBoard(2, 2);
    pc->enablePositionSaving = false;
    pc->parkedPieces = {1, 0};
    pc->LoadPositions("2/-5/5/0/0/True|");
    EXPECT_EQ(pc->parkedPieces, (std::vector<int>{1, 0}));
    EXPECT_TRUE(pc->movedPieces.empty());
}

TEST_F(ProgressTest, DamagedPositionRecordsAreSkippedAndTheRestLoads) {
    struct Case {
        const char* record;
        bool loads;
    };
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
        engine::World::Reset();
        auto* pc = MakeBoard(3, 3);
        pc->randomizeRotation = true;
        engine::LogCapture log;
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
    pc->LoadPositions("1/-9/9/-0.002/bad/False|2/-9/5/-0.003/90/False|");
    EXPECT_EQ(pc->movedPieces, (std::vector<int>{1, 2}));
    EXPECT_EQ(QuarterTurn(TurnOf(pc, 2)), 0);
}

TEST_F(ProgressTest, AListedTwiceRecordKeepsTheFirst) {
    auto* pc = MakeBoard(2, 2);
    engine::LogCapture log;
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
    for (int id : pc.ungroupedPieces) ASSERT_TRUE(moved.count(id)) << id;
    for (int i = 0; i < n; ++i) {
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
    std::mt19937 rng(20240607);
    const std::string alphabet = "0123456789|/.-+eE TrueFalsnix\x01\xff";
    auto mutate = [&](std::string s) {
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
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
        const std::string positions = (round % 3 == 0) ? randomText() : mutate(seedPositions);
        const std::string progress = (round % 2 == 0) ? randomText() : mutate(seedProgress);
        engine::LogCapture log;
        pc->LoadProgress(progress);
        pc->LoadPositions(positions);
        pc->TryToClampAllGroups();
        ExpectListsSound(*pc);
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "progress " << progress << "\npositions " << positions;
            return;
        }
        // Saving what was loaded gives a string that loads again without a warning.
        const std::string again = pc->SavePositions();
        log.Clear();
        pc->LoadPositions(again);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0) << again;
        if (round % 200 == 0) Frames(1);  // delayed regrouping and destroys
    }
}

TEST_F(ProgressTest, NumbersUseTheGeneralFormat) {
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
    Place(pc, 1, Pos(pc, 0) + Vector3(1, 0, 0));
    PuzzlePieceGroup::MergeGroupsOrPieces(pc->pieces[1], pc->pieces[0], pc);
    pc->parkedPieces = {4};
    pc->ResetProgress("Puzzle_x");
    Frames(60);
    EXPECT_TRUE(pc->movedPieces.empty());
    EXPECT_TRUE(pc->ungroupedPieces.empty());
    EXPECT_TRUE(pc->overlappedPieces.empty());
    EXPECT_EQ(pc->parkedPieces, std::vector<int>{4});  // left as it was
    for (auto& p : pc->pieces) {
        EXPECT_EQ(p->transform->parent(), root_->transform());
        ExpectNear(p->transform->localPosition(), p->startPosition);
    }
    EXPECT_EQ(pc->state, PuzzleState::None);
}

}  // namespace
}  // namespace board::testing
