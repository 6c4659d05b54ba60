#pragma once
// Rotations as unit quaternions (x, y, z, w). Euler angles are degrees applied z first, then x,
// then y, and read back each in [0, 360).
#include "engine/core/vector.h"

namespace engine {

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(Vector3 deg) { return Euler(deg.x, deg.y, deg.z); }
    static Quaternion AngleAxis(float deg, Vector3 axis);
    static Quaternion Inverse(Quaternion q);
    static float Angle(Quaternion a, Quaternion b);  // degrees between two rotations
    static float Dot(Quaternion a, Quaternion b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);  // t clamped
    static Quaternion Normalize(Quaternion q);

    Vector3 eulerAngles() const;  // each component in [0, 360)
    Quaternion normalized() const { return Normalize(*this); }

    Quaternion operator*(Quaternion o) const;
    Vector3 operator*(Vector3 v) const;  // rotates v
    // Equal when they describe (almost) the same rotation (|dot| above 1 - 1e-6): q and -q
    // are one rotation, and the rounding left by composing turns does not count as a change.
    bool operator==(Quaternion o) const;
    bool operator!=(Quaternion o) const { return !(*this == o); }
};

}  // namespace engine
