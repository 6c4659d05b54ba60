#pragma once
// Frames the board for the screen it is played on, when a puzzle arrives and whenever the screen
// turns: the whole board in view, centred in what the UI bands laid over the screen's edges (a
// toolbar's button strip, the tray's bar) leave of it, with a small margin, and the camera's
// zoom limits and pan box fitted to that framing.
//
// Centring on the screen instead put the board's right side under the tray's bar wherever the
// bar is wider than the button strip (a tablet, a desktop window). The board's own fit
// (PuzzleController::FitToScreen) matches the board's width to the screen's, which on a
// landscape screen leaves most of the board above and below.
//
// Loose pieces the new view leaves out come back into it; that runs for a few frames, since a
// resumed game's pieces and the toolbar of the new layout settle in the frames after the turn,
// and the framing follows the bands while they settle.
#include <vector>

#include "engine/core/rect.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace engine {
class Camera;
}
namespace board {
class PuzzleController;
}

namespace gameplay {

class CameraController;

// The part of the screen, in pixels, through which the board is seen: the screen less the active
// bands. A band as wide as the screen (nine tenths or more) cuts from the top or the bottom, any
// other from the left or the right, on the side its centre lies.
engine::Rect BoardArea(const std::vector<engine::Ref<engine::GameObject>>& bands);

// Zoom limits in proportion to the framed size, the same for every device and orientation:
// closest a quarter of the framed height, farthest one and a half times it; a pinch across a
// quarter of the screen's height changes the size by a quarter of the framing.
void FitZoomToFraming(CameraController& controller, float framedSize);

class BoardFraming : public engine::Component {
  public:
    // Frames after a new board or a turn during which the bands and loose pieces are followed.
    static constexpr int kSettleFrames = 5;

    engine::Ref<engine::Camera> camera;
    // Takes the framing as its home position, zoom limits and pan box; without one the camera
    // itself is moved.
    engine::Ref<CameraController> cameraController;
    // UI objects laid over the screen's edges; inactive ones leave their edge free.
    std::vector<engine::Ref<engine::GameObject>> bands;

    void LateUpdate() override;

  private:
    void frame(board::PuzzleController& pc);

    engine::Ref<board::PuzzleController> framed_;
    int width_ = 0;
    int height_ = 0;
    int settleFrames_ = 0;
    engine::Rect area_;
};

}  // namespace gameplay
