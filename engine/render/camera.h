#pragma once
// Orthographic camera looking along +z. orthographicSize is half the visible height in world
// units. Screen points are pixels with (0, 0) at the bottom-left; a screen point's z is its
// distance in front of the camera. Viewport (0, 0) bottom-left, (1, 1) top-right.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"
#include "engine/scene/component.h"

namespace engine {

class RenderTexture;

// What a camera does to its viewport before drawing: fill it with backgroundColor, or draw over
// what earlier cameras left there.
enum class CameraClearFlags { SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Component {
  public:
    ~Camera() override;
    float orthographicSize = 5.f;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.f};
    Rect rect{0, 0, 1, 1};                         // normalised viewport rectangle
    int depth = 0;                                 // cameras draw in depth order
    std::shared_ptr<RenderTexture> targetTexture;  // null: the screen
    // Post-process hook: called with the frame's pixels after this camera drew (bottom row
    // first), may rewrite them in place.
    std::function<void(RenderTexture& src, RenderTexture& dst)> onRenderImage;

    static Camera* main();  // the enabled camera tagged "MainCamera", else the first enabled one
    float aspect() const;   // pixel width / pixel height of its viewport
    int pixelWidth() const;
    int pixelHeight() const;
    // The viewport in pixels of its target (the screen, or targetTexture), origin bottom-left.
    Rect pixelRect() const;
    // Enabled cameras of active objects, in drawing order (depth, then the order they were
    // enabled).
    static std::vector<Camera*> allCameras();

    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
