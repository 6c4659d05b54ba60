#pragma once
// When the view changes under the player (the device turns, a game saved on another screen is
// resumed), loose pieces the old view showed can end up beyond the new one, where nothing can
// reach them. This brings them back: a piece on its own goes into the tray, which scrolls and so
// has room for any number; a group, which the tray cannot hold, slides just inside the view.
// Pieces already in the view, in the tray, hidden by the border mode or held stay as they are.
#include "engine/core/rect.h"

namespace engine {
class Camera;
}
namespace board {
class PuzzleController;
}

namespace gameplay {

// `area` is the part of the screen, in pixels, through which the board is seen (the screen
// without the toolbar and the tray's bar). A piece counts as in view when the centre of its box
// lies in the area; a group when its whole box does, or, for a group larger than the area, when
// it is centred on it. Returns how many pieces and groups were brought back.
int BringLoosePiecesIntoView(const engine::Camera& camera, board::PuzzleController& board,
                             engine::Rect area);

}  // namespace gameplay
