/*
 * Holds the maths for moving values over time: clamped blends, damped springs, fixed-size steps
 * and angle wrapping, with a few rounding and comparison helpers. No function keeps state, so a
 * spring continues smoothly when its caller passes the same velocity variable back on each call.
 * The vector spring follows the scalar one but limits its pull by length, not per axis.
 */
#include "engine/core/vector.h"

#include <algorithm>
#include <cfloat>

namespace engine {

namespace math {

float Clamp01(float t) {
    return t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
}

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

float InverseLerp(float a, float b, float v) {
    // The bounds may run downwards: a = 10, b = 0, v = 7.5 gives 0.25. Equal bounds give 0 instead
    // of a division by zero.
    return a != b ? Clamp01((v - a) / (b - a)) : 0.f;
}

// The critically damped spring (Game Programming Gems 4, 1.10): exp(-omega*dt) approximated by
// a cubic that stays stable for long frames; the step is bounded by maxSpeed and never passes
// the target.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    if (deltaTime <= 0.f) return current;  // a paused frame moves nothing and keeps the velocity
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float goal = target;
    const float maxChange = maxSpeed * smoothTime;
    const float change = Clamp(current - target, -maxChange, maxChange);
    // The spring pulls towards this nearer target, not goal: from 0 to 100 with maxSpeed 10 and
    // smoothTime 0.5 it aims at 5.
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    if ((goal - current > 0.f) == (out > goal)) {
        out = goal;
        velocity = 0.f;
    }
    return out;
}

float Repeat(float t, float length) {
    if (length == 0.f) return 0.f;
    // floor also brings negatives up: t = -30, length = 360 gives 330. The clamp absorbs rounding,
    // so the result can equal length.
    return Clamp(t - std::floor(t / length) * length, 0.f, length);
}

float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.f);
    // From 10 to 350, Repeat gives 340, which becomes -20, the shorter way round.
    if (d > 180.f) d -= 360.f;
    return d;
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

int RoundToInt(float v) {
    return static_cast<int>(std::nearbyint(v));
}

bool Approximately(float a, float b) {
    // The tolerance grows with the larger magnitude, about 0.001 at 1000; the tiny floor lets two
    // zeros compare equal.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), FLT_MIN * 8.f);
}

}  // namespace math

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
    t = math::Clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) {
    t = math::Clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    if (deltaTime <= 0.f) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const Vector3 goal = target;
    Vector3 change = current - target;
    const float maxChange = maxSpeed * smoothTime;
    const float sq = change.sqrMagnitude();
    // Shortens the whole vector, which keeps its direction: (3, 4, 0) with maxChange 1 becomes
    // (0.6, 0.8, 0).
    if (sq > maxChange * maxChange && sq > 0.f) change = change * (maxChange / std::sqrt(sq));
    target = current - change;
    const Vector3 temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * decay;
    Vector3 out = target + (change + temp) * decay;
    // Passing the goal would make the piece wobble around its slot: stop on it instead.
    if (Dot(goal - current, out - goal) > 0.f) {
        out = goal;
        velocity = zero();
    }
    return out;
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
    const Vector3 d = target - current;
    const float sq = d.sqrMagnitude();
    // A negative maxDelta moves away from target, so its square must not count as reach.
    // Coinciding points return before the division by zero.
    if (sq == 0.f || (maxDelta >= 0.f && sq <= maxDelta * maxDelta)) return target;
    return current + d * (maxDelta / std::sqrt(sq));
}

}  // namespace engine
