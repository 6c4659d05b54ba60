/*
 * Keeps a shared list of enabled cameras and converts points between world, viewport (0 to 1
 * across the camera's view) and screen pixels. OnEnable and OnDisable maintain the list, which
 * main and allCameras filter again when asked. The conversions are orthographic and meet in
 * viewport space: pixelRect ties it to the target's pixels, while orthographicSize and aspect tie
 * it to the world.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/core/quaternion.h"
#include "engine/render/render_texture.h"
#include "engine/render/screen.h"
#include "engine/scene/transform.h"

namespace engine {

namespace {

// Cameras that are enabled on an active object, in the order they were enabled.
std::vector<Camera*>& enabledCameras() {
    static std::vector<Camera*> list;
    return list;
}

void forget(Camera* c) {
    std::erase(enabledCameras(), c);
}

}  // namespace

Camera::~Camera() {
    // The list holds raw pointers, so a camera must leave it before its memory goes.
    forget(this);
}

void Camera::OnEnable() {
    // Removing first keeps the camera from being listed twice; enabling it again moves it to the
    // end.
    forget(this);
    enabledCameras().push_back(this);
}

void Camera::OnDisable() {
    forget(this);
}

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : enabledCameras()) {
        if (c->destroyRequested() || !c->isActiveAndEnabled()) continue;
        if (c->CompareTag("MainCamera")) return c;
        // The earliest enabled camera is the fallback when none has the tag; with no usable camera
        // the result is null.
        if (!first) first = c;
    }
    return first;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (Camera* c : enabledCameras())
        if (!c->destroyRequested() && c->isActiveAndEnabled()) out.push_back(c);
    // Stable, so cameras of equal depth stay in the order they were enabled.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

Rect Camera::pixelRect() const {
    const float tw = targetTexture ? static_cast<float>(targetTexture->width())
                                   : static_cast<float>(Screen::width);
    const float th = targetTexture ? static_cast<float>(targetTexture->height())
                                   : static_cast<float>(Screen::height);
    // The viewport rectangle is clipped to the target, as a camera cannot draw outside it.
    const float x0 = std::clamp(rect.x, 0.f, 1.f), y0 = std::clamp(rect.y, 0.f, 1.f);
    // The far edge is clamped, not the width: x 0.5 with width 1 on an 800 pixel target gives 400
    // pixels starting at 400.
    const float x1 = std::clamp(rect.x + rect.width, 0.f, 1.f);
    const float y1 = std::clamp(rect.y + rect.height, 0.f, 1.f);
    return Rect(x0 * tw, y0 * th, (x1 - x0) * tw, (y1 - y0) * th);
}

int Camera::pixelWidth() const {
    // Adding a half rounds to the nearest pixel where the cast alone would cut the fraction off.
    return static_cast<int>(pixelRect().width + 0.5f);
}
int Camera::pixelHeight() const {
    return static_cast<int>(pixelRect().height + 0.5f);
}

float Camera::aspect() const {
    const Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.f;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Transform* t = transform();
    // Undoes the camera's position and rotation only; its scale plays no part. With
    // orthographicSize 5 and aspect 2 the view is 20 x 10 units, so local (5, 0) lands at (0.75,
    // 0.5).
    const Vector3 local = Quaternion::Inverse(t->rotation()) * (world - t->position());
    const float h = 2.f * orthographicSize;
    const float w = h * aspect();
    return {local.x / w + 0.5f, local.y / h + 0.5f, local.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const Transform* t = transform();
    const float h = 2.f * orthographicSize;
    const float w = h * aspect();
    // Exact reverse of WorldToViewportPoint; z is the distance along the camera's own z axis, in
    // world units.
    const Vector3 local{(viewport.x - 0.5f) * w, (viewport.y - 0.5f) * h, viewport.z};
    return t->position() + t->rotation() * local;
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    const Rect r = pixelRect();
    // An empty pixel rectangle yields 0 instead of a division by zero.
    return {r.width > 0 ? (screen.x - r.x) / r.width : 0.f,
            r.height > 0 ? (screen.y - r.y) / r.height : 0.f, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    const Rect r = pixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    // The z passes through unchanged, so a screen point with z 0 lands in the camera's own plane.
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

}  // namespace engine
