/*
 * Provides two- and three-component float vectors with inline arithmetic, and declares the scalar
 * helpers in math. Vectors are passed and returned by value; the SmoothDamp functions alone write
 * through an argument, the velocity their caller keeps between frames. Comparison and normalized()
 * work on lengths with small cut-offs, so very close points count as one and very short vectors
 * have no direction.
 */
#pragma once
// Plain value vectors in world units. Equality is a tolerance test (squared distance
// below 1e-10), which the board's snapping and group code rely on.
#include <cmath>

namespace engine {

// The square of 1e-5, so points closer than that compare equal without taking a root.
inline constexpr float kVectorEpsilonSq = 1e-10f;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Not transitive: x values 0, 0.6e-5 and 1.2e-5 each equal their neighbour, yet the first and
    // last differ, so the result can depend on which points are compared.
    bool operator==(Vector2 o) const { return (*this - o).sqrMagnitude() < kVectorEpsilonSq; }
    bool operator!=(Vector2 o) const { return !(*this == o); }

    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector2 normalized() const {
        float m = magnitude();
        // A length of 1e-5 or less gives the zero vector instead of dividing by almost nothing, so
        // callers cannot count on a unit length.
        return m > 1e-5f ? *this / m : Vector2{};
    }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);  // t clamped to [0, 1]
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
};
constexpr Vector2 operator*(float s, Vector2 v) {
    return v * s;
}

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Lets a Vector2 stand where a Vector3 is taken, with z 0; the way back is explicit, so z is
    // not dropped unnoticed.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: implicit, as the game expects
    constexpr explicit operator Vector2() const { return {x, y}; }
    constexpr Vector2 xy() const { return {x, y}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(Vector3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // The limit applies to the whole distance, not each axis: offsets of 0.8e-5 in both x and y
    // give 1.28e-10 and compare unequal.
    bool operator==(Vector3 o) const { return (*this - o).sqrMagnitude() < kVectorEpsilonSq; }
    bool operator!=(Vector3 o) const { return !(*this == o); }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? *this / m : Vector3{};
    }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters: right() x up() is forward(), and swapping the two flips the sign. Parallel
    // vectors give zero.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);  // t clamped to [0, 1]
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    // Critically damped spring towards target (the pieces' glide). velocity is carried between
    // calls; maxSpeed bounds the step; deltaTime is the frame time.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                              float maxSpeed, float deltaTime);
    // Steps straight towards target by maxDelta and lands on it exactly once it is within reach.
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta);
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
};
constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}

namespace math {
float Clamp01(float t);
float Clamp(float v, float lo, float hi);
float Lerp(float a, float b, float t);  // t clamped
float InverseLerp(float a, float b, float v);
// velocity is both read and written, so each animated value needs its own variable, 0 when
// starting from rest. Being stopped on the target resets it to 0.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);
// Shortest signed difference between two angles in degrees, in [-180, 180].
float DeltaAngle(float current, float target);
float Repeat(float t, float length);
float MoveTowards(float current, float target, float maxDelta);
int RoundToInt(float v);  // halves to even, as the game's engine rounded
// Strict near zero, because the tolerance shrinks with the values: 0 and 1e-7 do not compare
// equal.
bool Approximately(float a, float b);
}  // namespace math

}  // namespace engine
