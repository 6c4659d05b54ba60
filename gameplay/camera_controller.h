#pragma once
// Pan and zoom of the game camera: one finger (or the mouse) pans, two fingers pinch-zoom, a
// double tap toggles between the initial framing and a close-up of the tapped spot. Pan and zoom
// stay within limits relative to the initial framing; the pan box widens as the player zooms in.
// After every camera update the piece tray is told to re-fit itself (ZoomAdjust).
//
// Zoom-limit pairs (x, y): the orthographic size stays within [initialZoom + y, initialZoom + x],
// and never below initialZoom * minimumZoomRatio: a pair made for one framing (a fixed -3) would
// otherwise turn the view inside out on a board framed smaller than that.
//
// The pan box can be fitted to the board (FitPanToArea): panLimits then follow the board's size
// instead of world units made for one framing, which at a landscape framing let the camera
// wander many boards away.
//
// The mouse wheel zooms about the pointer (the point under it stays put) unless the pointer is over
// the UI or the tray's strip, where the wheel belongs to them.
#include "engine/core/bounds.h"
#include "engine/core/vector.h"
#include "engine/render/camera.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "engine/scene/transform.h"

namespace board {
class PuzzleMoveController;
}

namespace gameplay {

class CameraController : public engine::Component {
  public:
    // ---- Settings ----
    float zoomSpeed = 1;    // size change per screen pixel of finger distance change: / 100
    float defaultZoom = 0;  // 0 keeps the size the camera has
    engine::Vector2 horizontalZoomLimits{6, -6};
    engine::Vector2 verticalZoomLimits{4, -6};
    engine::Vector2 tabletVerticalZoom{0, 0};
    engine::Vector2 tabletHorizontalZoom{0, 0};
    bool doubleClickZooming = true;
    bool disableZooming = false;
    engine::Vector3 defaultPositions{0, 0, 0};
    engine::Vector2 panLimits{10, 8};  // half-size of the pan box at orthographic size 6
    bool disablePanning = false;
    engine::Vector2 currentPanLimits{10, 8};
    // The closest zoom shows at least this share of the initial framing's height.
    float minimumZoomRatio = 0.1f;
    // One notch of the wheel scales the orthographic size by this (up: closer).
    float wheelZoomStep = 0.85f;
    float fitBoardSeconds = 0.3f;  // the glide of FitBoard

    // ---- State ----
    engine::Ref<engine::Camera> controlledCamera;
    engine::Vector2 zoomLimits{3, -3};
    engine::Ref<engine::Transform> cameraTransform;
    float initialZoom = 0;
    engine::Vector3 initialPosition;
    engine::Vector3 deltaPosition;
    engine::Vector3 oldPointerPosition;  // (0, 0, 1): re-anchor on the next frame
    float doubleClickMaxDelay = 0.3f;
    float doubleClickDelay = 0;
    bool inMovement = false;
    engine::Ref<board::PuzzleMoveController> moveController;

    CameraController();

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    void ReInit();
    void MoveCameraWithinLimits(engine::Vector2 delta);
    void MoveCameraWithinLimits(float dx, float dy) { MoveCameraWithinLimits({dx, dy}); }
    void ReturnCamera(bool resetZoom);
    void SetInitialZoom(float zoom) { initialZoom = zoom; }
    void SetInitialPosition(engine::Vector3 position) { initialPosition = position; }
    void SetDefaultZoom();
    engine::Routine SmoothZooming(float seconds);
    bool IsCameraMoved() const { return inMovement; }
    // Glides back to the initial framing (the whole board in view) over fitBoardSeconds.
    void FitBoard();
    // Fits panLimits to a world box (the board): at the closest zoom the middle of the view
    // reaches each edge of the box and goes no farther, so half of the view still shows the box
    // (a view that went farther left a sliver beside the toolbar or under the tray's bar). The
    // pan box shrinks as the view grows (panLimits / (size / 6)), so at every size the middle
    // of the view stays over the box, and every part of it can be brought into view as long as
    // the initial framing shows the whole box. Uses the zoom limits and the initial framing in
    // force: call it after those are set.
    void FitPanToArea(const engine::Bounds& area);
    // The size range in force: [closest, farthest], closest always above 0.
    float ClosestSize() const;
    float FarthestSize() const;

    // The camera being driven (null before the start-up step found one).
    engine::Camera* camera() const { return camera_.get(); }

  private:
    void startUp();
    // The zoom-limit pair for the screen and device in use.
    engine::Vector2 chooseZoomLimits() const;
    engine::Vector3 pointerWorld() const;
    void wheelZoom(engine::Camera& cam);
    bool wheelBelongsToOthers() const;
    void updatePanBox(float size);
    engine::Routine glideToInitialFraming(float seconds);
    engine::Coroutine fitting_;
    engine::Ref<engine::Camera> camera_;
};

// Connects the board's tray and outline grid to the gameplay components that sit above the board
// (the camera controller, the device type, the sprite outliner). Idempotent; the camera controller
// and the toolbar call it, and it runs once at load time.
void InstallBoardHooks();

}  // namespace gameplay
