/*
 * Works on a box stored as centre and extents by deriving its two corners; encapsulating merges
 * corners per axis, and SetMinMax turns them back into the stored form.
 */
#include "engine/core/bounds.h"

#include <algorithm>

namespace engine {

namespace {
Vector3 Min(Vector3 a, Vector3 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
Vector3 Max(Vector3 a, Vector3 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}
}  // namespace

// Corners 2 and 6 on one axis give extent 2 and centre 4.
void Bounds::SetMinMax(Vector3 mn, Vector3 mx) {
    extents = (mx - mn) * 0.5f;
    center = mn + extents;
}

void Bounds::Encapsulate(Vector3 point) {
    SetMinMax(Min(min(), point), Max(max(), point));
}

void Bounds::Encapsulate(const Bounds& b) {
    SetMinMax(Min(min(), b.min()), Max(max(), b.max()));
}

// Half goes to each side: amount 2 adds 1 to each extent.
void Bounds::Expand(float amount) {
    const float h = amount * 0.5f;
    extents += Vector3{h, h, h};
}

bool Bounds::Intersects(const Bounds& b) const {
    const Vector3 mn = min(), mx = max(), bmn = b.min(), bmx = b.max();
    return mn.x <= bmx.x && mx.x >= bmn.x && mn.y <= bmx.y && mx.y >= bmn.y && mn.z <= bmx.z &&
           mx.z >= bmn.z;
}

bool Bounds::Contains(Vector3 p) const {
    const Vector3 mn = min(), mx = max();
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

// Clamps each axis into the box, so a point inside comes back unchanged and SqrDistance gives 0.
Vector3 Bounds::ClosestPoint(Vector3 p) const {
    return Max(min(), Min(max(), p));
}

float Bounds::SqrDistance(Vector3 p) const {
    return (ClosestPoint(p) - p).sqrMagnitude();
}

}  // namespace engine
