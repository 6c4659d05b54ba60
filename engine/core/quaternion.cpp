#include "engine/core/quaternion.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// Degrees into [0, 360). Float noise just below a full turn reads as 0, so a rotation built
// from 0 degrees never reads back as 359.9999.
float WrapDegrees(double deg) {
    double a = std::fmod(deg, 360.0);
    if (a < 0) a += 360.0;
    if (a >= 360.0 - 1e-4) a = 0.0;
    return static_cast<float>(a) + 0.f;
}

}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    const double hx = xDeg * kDegToRad * 0.5, hy = yDeg * kDegToRad * 0.5,
                 hz = zDeg * kDegToRad * 0.5;
    const double sx = std::sin(hx), cx = std::cos(hx);
    const double sy = std::sin(hy), cy = std::cos(hy);
    const double sz = std::sin(hz), cz = std::cos(hz);
    // q = qy * qx * qz: z is applied first, then x, then y.
    const double qx = cy * sx * cz + sy * cx * sz;
    const double qy = sy * cx * cz - cy * sx * sz;
    const double qz = cy * cx * sz - sy * sx * cz;
    const double qw = cy * cx * cz + sy * sx * sz;
    return {static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz),
            static_cast<float>(qw)};
}

Quaternion Quaternion::AngleAxis(float deg, Vector3 axis) {
    const double m =
        std::sqrt(static_cast<double>(axis.x) * axis.x + static_cast<double>(axis.y) * axis.y +
                  static_cast<double>(axis.z) * axis.z);
    if (m < 1e-9) return identity();
    const double h = deg * kDegToRad * 0.5;
    const double s = std::sin(h) / m;
    return {static_cast<float>(axis.x * s), static_cast<float>(axis.y * s),
            static_cast<float>(axis.z * s), static_cast<float>(std::cos(h))};
}

Quaternion Quaternion::Inverse(Quaternion q) {
    const float n = Dot(q, q);
    if (n <= 0.f) return identity();
    const float inv = 1.f / n;
    return {-q.x * inv, -q.y * inv, -q.z * inv, q.w * inv};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    const float d = std::min(std::fabs(Dot(a, b)), 1.f);
    if (d > 1.f - 1e-6f) return 0.f;
    return static_cast<float>(std::acos(d) * 2.0 * kRadToDeg);
}

Quaternion Quaternion::Normalize(Quaternion q) {
    const float m = std::sqrt(Dot(q, q));
    if (m < 1e-6f) return identity();
    return {q.x / m, q.y / m, q.z / m, q.w / m};
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = std::clamp(t, 0.f, 1.f);
    double d = Dot(a, b);
    if (d < 0) {  // the shorter way round
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    double wa, wb;
    if (d > 0.9995) {  // nearly parallel: a normalised lerp is exact enough and avoids 0/0
        wa = 1.0 - t;
        wb = t;
    } else {
        const double theta = std::acos(d);
        const double s = std::sin(theta);
        wa = std::sin((1.0 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Normalize(
        {static_cast<float>(a.x * wa + b.x * wb), static_cast<float>(a.y * wa + b.y * wb),
         static_cast<float>(a.z * wa + b.z * wb), static_cast<float>(a.w * wa + b.w * wb)});
}

Vector3 Quaternion::eulerAngles() const {
    // Rotation matrix of q = Ry * Rx * Rz; read x from m12, then y and z away from the pole.
    const double qx = x, qy = y, qz = z, qw = w;
    const double n = qx * qx + qy * qy + qz * qz + qw * qw;
    const double s = n > 0 ? 2.0 / n : 0.0;
    const double m02 = s * (qx * qz + qy * qw);
    const double m00 = 1.0 - s * (qy * qy + qz * qz);
    const double m10 = s * (qx * qy + qz * qw);
    const double m11 = 1.0 - s * (qx * qx + qz * qz);
    const double m12 = s * (qy * qz - qx * qw);
    const double m20 = s * (qx * qz - qy * qw);
    const double m22 = 1.0 - s * (qx * qx + qy * qy);
    const double sinX = std::clamp(-m12, -1.0, 1.0);
    double ex, ey, ez;
    if (std::fabs(sinX) < 0.9999999) {
        ex = std::asin(sinX);
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {  // looking straight up or down: y and z turn about the same axis; put it all in y
        ex = sinX > 0 ? 3.14159265358979323846 / 2 : -3.14159265358979323846 / 2;
        ey = std::atan2(-m20, m00);
        ez = 0;
    }
    return {WrapDegrees(ex * kRadToDeg), WrapDegrees(ey * kRadToDeg), WrapDegrees(ez * kRadToDeg)};
}

Quaternion Quaternion::operator*(Quaternion o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(Vector3 v) const {
    // v + 2w(u x v) + 2u x (u x v), u the vector part.
    const Vector3 u{x, y, z};
    const Vector3 t = Vector3::Cross(u, v) * 2.f;
    return v + t * w + Vector3::Cross(u, t);
}

bool Quaternion::operator==(Quaternion o) const {
    // q and -q are the same rotation.
    return std::fabs(Dot(*this, o)) > 1.f - 1e-6f;
}

}  // namespace engine
