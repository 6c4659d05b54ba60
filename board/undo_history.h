#pragma once
// The board's undo. A step is one player move (a piece or group picked up and released, with
// whatever it joined or wherever it snapped) or one hint's placement. Undo puts every piece the
// step changed back as it lay before: on the board, in the tray, or in the group it was part of,
// and loose again when the step placed it; groups the step formed split again. The history lives
// in memory only: a board that is restored from a save, reset or rebuilt starts with none.
//
// A step opens before the change (at the pick-up, before a hint) with a picture of the whole
// board, and closes after it. It keeps the pieces that changed place (board, group, tray), that
// were placed or loosened, or that the opener named (the piece picked up), together with every
// piece that shared a group with them before or after: those are exactly the pieces whose
// placement can differ. Pieces that merely glided on (a tray slide, an earlier snap still on its
// way home) are not part of it.
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/vector.h"
#include "engine/render/material.h"
#include "engine/scene/object.h"

namespace board {

class PuzzleController;
class PuzzlePieceGroup;

class UndoHistory {
  public:
    // Steps kept; the oldest are forgotten past it.
    static constexpr size_t kDefaultDepth = 100;
    size_t depth = kDefaultDepth;

    // Opens a step; touchedId (when >= 0) is kept even if it only moved. Opening while a step is
    // open nests: a hint given while a piece is held becomes part of that move.
    void Begin(const PuzzleController& board, int touchedId = -1);
    // Closes the step opened last; the outermost close records it, unless it changed nothing.
    void Commit(const PuzzleController& board);
    // Drops the open step.
    void Cancel();
    // Forgets every step, the open one included.
    void Clear();

    // Puts back the last step that still changes the board. Nothing happens while a piece is
    // held or once the puzzle is assembled (its end is final: the reward is paid). Steps that
    // would change nothing any more (a piece taken from the tray and dropped back) are skipped.
    // False when nothing was undone.
    bool Undo(PuzzleController& board);

    bool empty() const { return steps_.empty(); }
    size_t size() const { return steps_.size(); }

    // Where a piece hangs.
    enum class Where : unsigned char { Board, Group, Tray };

    struct PieceState {
        int id = -1;
        Where where = Where::Board;
        int group = -1;  // index into the step's groups when in a group
        engine::Vector3 localPosition;
        engine::Quaternion localRotation;
        engine::Vector3 localScale = engine::Vector3::one();
        std::string sortingLayer;
        engine::MaterialPtr material;  // the placed look differs from the loose one
        bool visible = true;
        // Places in the board's lists, -1 when absent.
        int moved = -1, ungrouped = -1, parked = -1;
    };
    struct GroupState {
        engine::Vector3 localPosition;
        engine::Quaternion localRotation;
        engine::Vector3 localScale = engine::Vector3::one();
        std::vector<int> members;  // in the order they joined
    };
    struct Step {
        std::vector<PieceState> pieces;  // ascending ids
        std::vector<GroupState> groups;
    };

  private:
    std::deque<Step> steps_;

    // The open step: the board as it was when it opened.
    int openDepth_ = 0;
    std::vector<PieceState> before_;  // one per piece, indexed by id
    std::vector<GroupState> beforeGroups_;
    std::vector<engine::Ref<PuzzlePieceGroup>> beforeGroupRefs_;
    std::vector<int> touched_;
};

// Opens a step on the board for as long as it lives.
class UndoScope {
  public:
    explicit UndoScope(PuzzleController& board, int touchedId = -1);
    ~UndoScope();
    UndoScope(const UndoScope&) = delete;
    UndoScope& operator=(const UndoScope&) = delete;

  private:
    engine::Ref<PuzzleController> board_;
};

}  // namespace board
