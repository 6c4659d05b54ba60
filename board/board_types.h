#pragma once
// Enumerations shared by the board, the gameplay code and the saved games. Their numeric values
// are part of what other modules store and compare, so they are fixed here.

namespace board {

// The board's event of one frame, as reported by PuzzleController::ProcessPuzzle.
enum class PuzzleState : int {
    None = 0,
    DragPiece = 1,
    ReturnPiece = 2,
    DropPiece = 3,
    RotatePiece = 4,
    PuzzleAssembled = 5,
    PuzzleGrouped = 6,
};

// Where the puzzle root sits relative to its pieces.
enum class PuzzleAnchor : int { TopLeft = 0, Center = 1 };

// Which part of the board a camera fit keeps in view.
enum class ScreenAnchor : int { None = 0, TopLeft = 1, Center = 2, BottomLeft = 3 };

// Classification of a touch by the swipe detector.
enum class Direction : int { Horizontal = 0, Vertical = 1, None = 2 };

const char* ToString(PuzzleState s);
const char* ToString(Direction d);

}  // namespace board
