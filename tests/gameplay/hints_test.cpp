/*
 * Plays hints in small 3 by 2 games and checks, after the steps that matter, the counter text, the
 * "Hints" number in the prefs and the list of pieces still loose. A test that needs a certain
 * stock writes it to the prefs before StartGame, and counters are hung in the controller's slots
 * before it too, since their text is expected to be right from the start. From there ShowHint
 * drives the changes, and the button's run-time listener count tells whether the "+" action is
 * bound.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "board/puzzle_controller.h"
#include "board/puzzle_piece_group.h"
#include "engine/io/prefs.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "gameplay_fixture.h"

namespace gameplay::testing {
namespace {

class HintsTest : public GameplayTest {
  protected:
    // button -> badge -> counter, as the toolbar carries it.
    engine::Text* AddCounter(engine::Ref<engine::Text>& slot) {
        auto* button = engine::GameObject::Create("HintButton");
        auto* b = button->AddComponent<engine::Button>();
        // A persistent listener, the kind a scene carries, so that it can be counted apart from
        // the run-time one that "+" adds.
        b->onClick.AddPersistentListener([this] { ++sceneClicks; });
        auto* badge = engine::GameObject::Create("Badge", button->transform());
        auto* counter = engine::GameObject::Create("Count", badge->transform());
        auto* t = counter->AddComponent<engine::Text>();
        slot = t;
        return t;
    }
    int sceneClicks = 0;

    // Lays the pieces side by side as in the picture, shifted by `offset` from their places,
    // and joins them into one group.
    static void JoinAway(board::PuzzleController* pc, std::initializer_list<int> ids,
                         engine::Vector3 offset) {
        // Every piece gets the same offset, so neighbours keep the distances they have in the
        // picture and can merge although they lie away from home.
        for (int id : ids) {
            board::PuzzlePiece& p = *pc->pieces[static_cast<size_t>(id)];
            p.transform->setPosition(pc->transform()->TransformPoint(p.startPosition) + offset);
        }
        // The list must not be empty, as its first id is read here; the other pieces are then
        // merged onto that piece.
        const int first = *ids.begin();
        for (int id : ids) {
            if (id == first) continue;
            ASSERT_TRUE(board::PuzzlePieceGroup::MergeGroupsOrPieces(
                pc->pieces[static_cast<size_t>(id)], pc->pieces[static_cast<size_t>(first)], pc));
        }
        pc->UpdateUngroupedPiecesList();
    }
};

TEST_F(HintsTest, FirstRunStoresTheStartingStock) {
    gc->hintLimit = 3;
    engine::Text* a = AddCounter(gc->hintCounterUI);
    engine::Text* b = AddCounter(gc->hintCounterUIHorizontalTablet);
    ASSERT_NE(StartGame(3, 2), nullptr);
    EXPECT_EQ(a->text, "3");
    EXPECT_EQ(b->text, "3");
    // The fallback of -5 would come back if nothing had been stored, so reading 3 proves the
    // write.
    EXPECT_EQ(engine::Prefs::GetInt("Hints", -5), 3);
}

TEST_F(HintsTest, LastHintPlacesAPieceAndSwitchesEveryCounterToPlus) {
    engine::Prefs::SetInt("Hints", 2);
    engine::Text* a = AddCounter(gc->hintCounterUI);
    engine::Text* b = AddCounter(gc->hintCounterUIHorizontal);
    board::PuzzleController* pc = StartGame(3, 2);
    ASSERT_NE(pc, nullptr);
    engine::Button* button = GameController::HintButtonOf(a);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->onClick.runtimeListenerCount(), 0);

    gc->ShowHint();
    EXPECT_EQ(a->text, "1");
    // Six pieces less the one placed leaves 5; the second hint leaves 4 and takes the stock from 1
    // to 0.
    EXPECT_EQ(pc->movedPieces.size(), 5u);
    gc->ShowHint();
    EXPECT_EQ(pc->movedPieces.size(), 4u);
    EXPECT_EQ(a->text, "+");
    EXPECT_EQ(b->text, "+");
    EXPECT_EQ(engine::Prefs::GetInt("Hints"), 0);
    // The "+" button keeps its scene binding and gains the one run-time listener.
    EXPECT_EQ(button->onClick.runtimeListenerCount(), 1);
    EXPECT_EQ(button->onClick.persistentListenerCount(), 1);

    // Refreshing drops the run-time listener only.
    gc->UpdateHint();
    EXPECT_EQ(button->onClick.runtimeListenerCount(), 0);
    EXPECT_EQ(button->onClick.persistentListenerCount(), 1);
    EXPECT_EQ(a->text, "+");
}

TEST_F(HintsTest, NoHintIsSpentAfterTheFinish) {
    engine::Prefs::SetInt("Hints", 5);
    engine::Text* a = AddCounter(gc->hintCounterUI);
    board::PuzzleController* pc = StartGame(3, 2);
    ASSERT_NE(pc, nullptr);
    // Only the flag is set and all six pieces stay loose, so it is the finish that stops the hint,
    // not a lack of pieces.
    gc->gameFinished = true;
    gc->ShowHint();
    EXPECT_EQ(engine::Prefs::GetInt("Hints"), 5);
    EXPECT_EQ(a->text, "5");
    EXPECT_EQ(pc->movedPieces.size(), 6u);
}

TEST_F(HintsTest, WithOnlyGroupsLooseAHintPlacesAWholeGroupAndAHintPlacingNothingIsFree) {
    engine::Prefs::SetInt("Hints", 5);
    engine::Text* a = AddCounter(gc->hintCounterUI);
    board::PuzzleController* pc = StartGame(3, 2);
    ASSERT_NE(pc, nullptr);
    pc->ShufflePuzzle();  // out of the tray
    Frames(30);
    JoinAway(pc, {0, 1, 2}, engine::Vector3(0, 9, 0));
    JoinAway(pc, {3, 4, 5}, engine::Vector3(0, -9, 0));
    ASSERT_TRUE(pc->ungroupedPieces.empty());

    gc->ShowHint();
    EXPECT_EQ(engine::Prefs::GetInt("Hints"), 4);
    EXPECT_EQ(a->text, "4");
    ASSERT_EQ(pc->movedPieces.size(), 3u);
    // The group that went home is one of the two, whole, and its members left it.
    const bool topHome = pc->movedPieces.front() >= 3;
    for (int id = 0; id < 6; ++id) {
        // With 3, 4 and 5 still loose topHome is true: id 1 gives true == true, so it is home, and
        // id 4 gives false == true, so it is loose. With 0, 1 and 2 loose the answers swap.
        const bool home = (id < 3) == topHome;
        EXPECT_EQ(std::count(pc->movedPieces.begin(), pc->movedPieces.end(), id), home ? 0 : 1)
            << id;
        if (home) {
            EXPECT_EQ(pc->pieces[static_cast<size_t>(id)]->transform->parent(), pc->transform());
        }
    }

    // Every loose piece is in the player's hand: nothing to place, nothing spent.
    const int held = pc->movedPieces.front();
    // Pressing at the centre of the piece's bounds picks up its group, which is all that is still
    // loose.
    const engine::Vector3 at = board::PieceBounds(*pc->pieces[static_cast<size_t>(held)]).center;
    pc->ProcessPuzzle(at, true, 0);
    ASSERT_GE(pc->currentPiece, 0);
    gc->ShowHint();
    EXPECT_EQ(engine::Prefs::GetInt("Hints"), 4);
    EXPECT_EQ(a->text, "4");
    EXPECT_EQ(pc->movedPieces.size(), 3u);
}

TEST_F(HintsTest, EnablingWithNoHintsShowsPlusAndBindsThePanelOnce) {
    engine::Prefs::SetInt("Hints", 0);
    engine::Text* a = AddCounter(gc->hintCounterUI);
    ASSERT_NE(StartGame(3, 2), nullptr);
    EXPECT_EQ(a->text, "+");
    gc->setEnabled(false);
    gc->setEnabled(true);
    // Switching off and on again must not stack a second listener, or one press would run the
    // action twice.
    EXPECT_EQ(GameController::HintButtonOf(a)->onClick.runtimeListenerCount(), 1);
}

}  // namespace
}  // namespace gameplay::testing
