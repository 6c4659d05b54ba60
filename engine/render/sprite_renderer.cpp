/*
 * Places a sprite's quad in the world and ranks sorting layers by name. Bounds and world corners
 * both start from the same pivot-relative local corners and pass each through the transform, so
 * the box fits the quad.
 */
#include "engine/render/sprite_renderer.h"

#include "engine/scene/transform.h"

namespace engine {

namespace {

// Local corners of the sprite's box, pivot at the origin, flips mirror about the pivot.
void localCorners(const SpriteRenderer& r, Vector3 out[4]) {
    const Vector2 size = r.sprite->size();
    const Vector2 pivot = r.sprite->pivot();
    // A sprite 2 units wide with pivot 0.25 spans -0.5 to 1.5; flipX turns that into 0.5 to -1.5.
    // The ends are negated, not swapped, so each corner keeps its slot in out.
    float x0 = -pivot.x * size.x, x1 = (1 - pivot.x) * size.x;
    float y0 = -pivot.y * size.y, y1 = (1 - pivot.y) * size.y;
    if (r.flipX) {
        x0 = -x0;
        x1 = -x1;
    }
    if (r.flipY) {
        y0 = -y0;
        y1 = -y1;
    }
    out[0] = {x0, y0, 0};
    out[1] = {x0, y1, 0};
    out[2] = {x1, y1, 0};
    out[3] = {x1, y0, 0};
}

}  // namespace

Bounds SpriteRenderer::bounds() const {
    const Transform* t = transform();
    if (!sprite) return Bounds(t ? t->position() : Vector3{}, Vector3{});
    Vector3 corners[4];
    localCorners(*this, corners);
    // Both extremes start at a real corner; starting at zero would stretch the box to the world
    // origin.
    Vector3 mn = t->TransformPoint(corners[0]);
    Vector3 mx = mn;
    for (int i = 1; i < 4; ++i) {
        const Vector3 p = t->TransformPoint(corners[i]);
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
    }
    Bounds b;
    b.SetMinMax(mn, mx);
    return b;
}

void SpriteRenderer::GetWorldCorners(Vector3 out[4]) const {
    const Transform* t = transform();
    if (!sprite) {
        for (int i = 0; i < 4; ++i) out[i] = t ? t->position() : Vector3{};
        return;
    }
    localCorners(*this, out);
    for (int i = 0; i < 4; ++i) out[i] = t->TransformPoint(out[i]);
}

int SpriteRenderer::SortingLayerValue(const std::string& layerName) {
    if (layerName == "Foreground") return 1;
    return 0;  // "Default", and any unknown layer, which the engine treats as Default
}

}  // namespace engine
