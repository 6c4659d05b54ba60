#pragma once
#include "engine/core/vector.h"

namespace engine {

// Axis-aligned box by centre and extents. Intersects and Contains include the boundary.
struct Bounds {
    Vector3 center;
    Vector3 extents;
    constexpr Bounds() = default;
    constexpr Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

    constexpr Vector3 size() const { return extents * 2.f; }
    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 mn, Vector3 mx);
    void Encapsulate(Vector3 point);
    void Encapsulate(const Bounds& b);
    void Expand(float amount);  // grows the size by amount on every axis
    bool Intersects(const Bounds& b) const;
    bool Contains(Vector3 p) const;
    Vector3 ClosestPoint(Vector3 p) const;
    float SqrDistance(Vector3 p) const;
};

}  // namespace engine
