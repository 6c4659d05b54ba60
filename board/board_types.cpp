/*
 * Gives the board's event and swipe enumerators readable names, as string literals the caller must
 * not free.
 */
#include "board/board_types.h"

namespace board {

const char* ToString(PuzzleState s) {
    switch (s) {
        case PuzzleState::None:
            return "None";
        case PuzzleState::DragPiece:
            return "DragPiece";
        case PuzzleState::ReturnPiece:
            return "ReturnPiece";
        case PuzzleState::DropPiece:
            return "DropPiece";
        case PuzzleState::RotatePiece:
            return "RotatePiece";
        case PuzzleState::PuzzleAssembled:
            return "PuzzleAssembled";
        case PuzzleState::PuzzleGrouped:
            return "PuzzleGrouped";
    }
    // Reached only by a number cast to the enum without an enumerator, such as 7. Leaving out a
    // default label lets the compiler warn when a new enumerator has no case.
    return "?";
}

const char* ToString(Direction d) {
    switch (d) {
        case Direction::Horizontal:
            return "Horizontal";
        case Direction::Vertical:
            return "Vertical";
        case Direction::None:
            return "None";
    }
    return "?";
}

}  // namespace board
