#pragma once
// A group of pieces that fit each other: a "_PieceGroup" object under the puzzle root whose
// children are the member pieces. It is picked up, dragged, turned and placed as one.
#include <vector>

#include "board/puzzle_piece.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace board {

class PuzzleController;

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
                                    PuzzleController* _puzzleController);
    // Fit test; on success moves the first piece's side into exact contact with the second.
    static bool TryClampPieces(const PuzzlePiecePtr& _puzzlePiece1,
                               const PuzzlePiecePtr& _puzzlePiece2,
                               PuzzleController* _puzzleController);

    void AddNewPiece(const PuzzlePiecePtr& puzzlePiece);
    void RecalculateCenterAndTransformGroup();
};

}  // namespace board
