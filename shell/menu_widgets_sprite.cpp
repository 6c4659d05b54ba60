/*
 * Carries a world sprite over to a canvas, either by turning its object into an image or by
 * copying its pixels into a new raw image. Both ways project the sprite's bounds through the main
 * camera for the place on screen, then share one helper that parents, resets and centres the new
 * element. They differ in size: the first matches the sprite's extent on screen, the second uses
 * the copied pixel count as canvas units.
 */
#include "shell/menu_widgets_sprite.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/number_format.h"
#include "engine/core/rect.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace shell {
namespace {

// The sprite's bounds as the main camera puts them on screen, in pixels.
std::optional<engine::Rect> screenRect(const engine::SpriteRenderer& sr) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return std::nullopt;
    const engine::Bounds b = sr.bounds();
    const engine::Vector3 a = cam->WorldToScreenPoint(b.min());
    const engine::Vector3 c = cam->WorldToScreenPoint(b.max());
    const float x0 = std::min(a.x, c.x), y0 = std::min(a.y, c.y);
    // The projected corners may come out in either order, so the smaller coordinates give the
    // origin: (300, 500) and (200, 650) make a rectangle at (200, 500), 100 wide and 150 high.
    return engine::Rect(x0, y0, std::fabs(c.x - a.x), std::fabs(c.y - a.y));
}

float canvasScale(const engine::RectTransform& under) {
    auto* canvas = under.gameObject()->GetComponentInParent<engine::Canvas>();
    const float s = canvas ? canvas->scaleFactor() : 1.f;
    // Convert divides by this result, so a scale of zero or less is replaced by 1.
    return s > 0 ? s : 1.f;
}

// Puts `rt` under `parent`, centred on a screen point, upright at scale 1, with a size in
// canvas units. An overlay canvas' world units are screen pixels, so the world position is the
// screen point.
void placeUnder(engine::RectTransform& rt, engine::RectTransform& parent, engine::Vector2 centre,
                engine::Vector2 size) {
    engine::Transform* t = rt.transform();
    t->SetParent(parent.transform(), false);
    t->setLocalScale({1, 1, 1});
    t->setLocalRotation(engine::Quaternion());
    // With both anchors on one point, the size delta is the element's whole size and does not
    // depend on the parent's.
    rt.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt.setPivot({0.5f, 0.5f});
    rt.setSizeDelta(size);
    // The parent's world place must be current before a world position is set under it; the
    // element's own z is kept.
    parent.SyncChain();
    const float z = t->position().z;
    t->setPosition({centre.x, centre.y, z});
}

}  // namespace

void SpriteToImage::Convert() {
    engine::SpriteRenderer* sr = sprite ? sprite.get() : GetComponent<engine::SpriteRenderer>();
    engine::RectTransform* parent = canvas.get();
    if (!sr || !sr->sprite || !parent) {
        engine::Log::Warning("SpriteToImage: no sprite or canvas to convert", gameObject()->name());
        return;
    }
    // Measured before the object gains its UI parts and moves, as that could shift the bounds of a
    // sprite on the same object. Returning here also leaves the object unchanged.
    const std::optional<engine::Rect> onScreen = screenRect(*sr);
    if (!onScreen) {
        engine::Log::Warning("SpriteToImage: no camera shows the sprite", gameObject()->name());
        return;
    }
    engine::RectTransform* rt = engine::RectTransform::Of(gameObject());
    auto* image = gameObject()->AddComponent<engine::Image>();
    image->sprite = sr->sprite;
    image->color = sr->color;
    image->raycastTarget = false;
    const float scale = canvasScale(*parent);
    // Screen pixels become canvas units: 300 pixels at a canvas scale of 1.5 give 200 units.
    placeUnder(*rt, *parent, onScreen->center(), onScreen->size() / scale);
    // Destroyed only after its picture and colour have been taken. When the sprite field names a
    // renderer on another object, that one is destroyed, while the image is on this object.
    engine::Destroy(sr);
}

void SpriteToImageConverter::Start() {
    auto* sr = GetComponent<engine::SpriteRenderer>();
    engine::RectTransform* parent = canvas.get();
    if (!sr || !sr->sprite || !sr->sprite->texture() || !parent) return;
    const engine::Texture2D& source = *sr->sprite->texture();
    const engine::Rect r = sr->sprite->rect();
    // The texture rectangle in whole pixels, cut to the texture so a stray rectangle copies
    // what exists instead of reading past the pixels.
    const int x0 = std::clamp(static_cast<int>(std::floor(r.x)), 0, source.width());
    const int y0 = std::clamp(static_cast<int>(std::floor(r.y)), 0, source.height());
    // The far edges round up and cannot fall below the near ones: x from 10.4 to 20.2 takes
    // columns 10 to 20, 11 pixels, or 6 if the texture is 16 wide.
    const int x1 = std::clamp(static_cast<int>(std::ceil(r.xMax())), x0, source.width());
    const int y1 = std::clamp(static_cast<int>(std::ceil(r.yMax())), y0, source.height());
    const int w = x1 - x0, h = y1 - y0;
    // A rectangle wholly outside the texture ends up empty here, for both its edges are cut to the
    // same border.
    if (w <= 0 || h <= 0) return;

    engine::Log::Info("W " + engine::FormatGeneral(sr->bounds().size().x));

    std::vector<engine::Color32> px(static_cast<size_t>(w) * static_cast<size_t>(h));
    const std::vector<engine::Color32>& from = source.GetPixels32();
    // Rows lie source.width() apart in the source but w apart in the copy. With a source 64 wide,
    // x0 = 8 and y0 = 4, the first row is read from index 264 and the second from 328.
    for (int y = 0; y < h; ++y)
        std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(y0 + y) * source.width() + x0, w,
                    px.begin() + static_cast<std::ptrdiff_t>(y) * w);
    auto copy = std::make_shared<engine::Texture2D>(w, h, std::move(px));
    copy->filterMode = source.filterMode;
    copy->Apply();

    engine::GameObject* go = engine::GameObject::Create(gameObject()->name() + "Image");
    engine::RectTransform* rt = engine::RectTransform::Of(go);
    auto* raw = go->AddComponent<engine::RawImage>();
    raw->texture = std::move(copy);
    const std::optional<engine::Rect> onScreen = screenRect(*sr);
    // Without a main camera the copy is still made, centred on the parent.
    const engine::Vector2 centre = onScreen ? onScreen->center() : parent->worldRect().center();
    placeUnder(*rt, *parent, centre, {static_cast<float>(w), static_cast<float>(h)});
    converted = go;
}

}  // namespace shell
