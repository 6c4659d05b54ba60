#pragma once
// The game controller's links to the toolbar's components (the canvas and panel switchers, the
// camera controller, the tray's drop handling), which are built beside it. While one of them has
// not joined the build yet, the controller falls back to the plain behaviour named below, so the
// game still plays.
#include <string>

#include "engine/scene/component.h"

#if __has_include("gameplay/camera_controller.h")
#include "gameplay/camera_controller.h"
#define TESSELLAR_HAS_CAMERA_CONTROLLER 1
#endif

namespace gameplay {

#ifndef TESSELLAR_HAS_CAMERA_CONTROLLER
// No camera controller yet: nothing pans or zooms.
class CameraController : public engine::Component {
  public:
    float initialZoom = 0;
    bool disablePanning = false;
    bool disableZooming = false;
    void ReInit() {}
    void ReturnCamera(bool) {}
};
#endif

// GenerateUIController.ShowCanvas, or else: every canvas object is active exactly when its
// name is `name`.
void ShowCanvasByName(const std::string& name);
// PanelsController.ShowPanel, or else: the object of that name is shown.
void ShowPanelByName(const std::string& name);

// The tray's answer to a dropped piece (PuzzleMoveController.UpdatePark).
template <class Park>
void UpdateParkOf(Park& park, int id) {
    if constexpr (requires { park.UpdatePark(id); }) park.UpdatePark(id);
}

}  // namespace gameplay
