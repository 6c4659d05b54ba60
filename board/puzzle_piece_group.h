#pragma once
// A group of pieces that fit each other: a "_PieceGroup" object under the puzzle root whose
// children are the member pieces. It is picked up, dragged, turned and placed as one.
#include <vector>

#include "board/puzzle_piece.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace board {

class PuzzleController;

// How closely two pieces must lie to join. A release judges the pieces' visual centres against the
// board's snap tolerances and pulls the moving side into contact. Rebuilding a restored game only
// re-joins pieces that lie as a group left them (pivots at the turned solved offset, turned
// alike): the saved string keeps no group membership, and the snap tolerance, larger than a cell
// on big boards, would join and move loose pieces that merely landed near a neighbour.
enum class JoinRule { Snap, SavedContact };

// Pieces that are side by side in the solved picture (same row or column, adjacent cells): the
// only pairs that can ever join. Depends on the solved layout alone.
bool SolvedNeighbours(const PuzzlePiece& a, const PuzzlePiece& b, float allowedDistance);

class PuzzlePieceGroup : public engine::Component {
  public:
    std::vector<PuzzlePiecePtr> puzzlePieces;  // members, in the order they joined
    engine::Ref<engine::Transform> thisTransform;

    void Awake() override;

    // The object that moves when this piece is grabbed: its group object, else the piece itself.
    static engine::GameObject* GetGroupObjectIfPossible(engine::GameObject* _pieceOrGroupObject);
    // Joins the two sides if they fit; true when a merge happened.
    static bool MergeGroupsOrPieces(const PuzzlePiecePtr& _puzzlePiece1,
                                    const PuzzlePiecePtr& _puzzlePiece2,
                                    PuzzleController* _puzzleController,
                                    JoinRule rule = JoinRule::Snap);
    // Fit test; on success moves the first piece's side into exact contact with the second.
    static bool TryClampPieces(const PuzzlePiecePtr& _puzzlePiece1,
                               const PuzzlePiecePtr& _puzzlePiece2,
                               PuzzleController* _puzzleController, JoinRule rule = JoinRule::Snap);

    void AddNewPiece(const PuzzlePiecePtr& puzzlePiece);
    void RecalculateCenterAndTransformGroup();
};

}  // namespace board
