/*
 * Pins down the numeric edge behaviour of the vector and scalar math: tolerance in equality,
 * clamping in interpolation, wrapping of angles and rounding. Vectors compared with EXPECT_EQ go
 * through their own operator==, so they agree to within a small distance and not bit for bit.
 * SmoothDamp takes the velocity by reference and updates it, so one call continues the motion of
 * the call before.
 */
#include "engine/core/vector.h"

#include <gtest/gtest.h>

#include <limits>

namespace engine {
namespace {

// The limit on the squared distance lies between 9.8e-11 and 2e-10, about 1e-5 in length, and the
// pairs below sit on both sides of it.
TEST(CoreVector, EqualityIsSquaredDistanceBelowTolerance) {
    EXPECT_EQ(Vector3(1, 2, 3), Vector3(1, 2, 3 + 5e-6f));  // 2.5e-11 apart
    EXPECT_NE(Vector3(1, 2, 3), Vector3(1, 2, 3 + 2e-5f));  // 4e-10 apart
    EXPECT_EQ(Vector2(0, 0), Vector2(7e-6f, 7e-6f));        // 9.8e-11
    EXPECT_NE(Vector2(0, 0), Vector2(1e-5f, 1e-5f));        // 2e-10
    EXPECT_EQ(Vector3(Vector2(1, 2)), Vector3(1, 2, 0));
}

TEST(CoreVector, LerpClampsT) {
    const Vector3 a{0, 0, 0}, b{10, -10, 4};
    EXPECT_EQ(Vector3::Lerp(a, b, -1), a);
    EXPECT_EQ(Vector3::Lerp(a, b, 0.25f), Vector3(2.5f, -2.5f, 1));
    EXPECT_EQ(Vector3::Lerp(a, b, 7), b);
    EXPECT_EQ(Vector2::Lerp({0, 0}, {2, 4}, 2), Vector2(2, 4));
    EXPECT_FLOAT_EQ(math::Lerp(1, 3, 1.5f), 3);
    EXPECT_FLOAT_EQ(math::Lerp(1, 3, -0.5f), 1);
}

TEST(CoreVector, NormalizedOfTinyVectorIsZero) {
    // A length of 1e-7 is too short to give a dependable direction, so the result is zero instead
    // of a division by nearly nothing.
    EXPECT_EQ(Vector3(1e-7f, 0, 0).normalized(), Vector3::zero());
    EXPECT_EQ(Vector3(0, 3, 4).normalized(), Vector3(0, 0.6f, 0.8f));
}

// The piece glide: a critically damped spring that arrives without passing the target.
TEST(CoreSmoothDamp, ConvergesWithoutOvershoot) {
    Vector3 pos{0, 0, 0}, vel{};
    const Vector3 target{10, 5, 0};
    float lastDist = Vector3::Distance(pos, target);
    // 120 steps of 1/60 s make 2 s, ten times the smooth time of 0.2 s, enough for the remaining
    // distance to fall below 0.01.
    for (int i = 0; i < 120; ++i) {
        pos = Vector3::SmoothDamp(pos, target, vel, 0.2f, std::numeric_limits<float>::infinity(),
                                  1.f / 60);
        EXPECT_LE(pos.x, target.x + 1e-4f);  // never past the goal
        const float d = Vector3::Distance(pos, target);
        EXPECT_LE(d, lastDist + 1e-6f);
        lastDist = d;
    }
    EXPECT_LT(lastDist, 0.01f);
}

TEST(CoreSmoothDamp, MaxSpeedBoundsTheStep) {
    Vector3 pos{0, 0, 0}, vel{};
    const float dt = 1.f / 60, maxSpeed = 2.f;
    for (int i = 0; i < 30; ++i) {
        const Vector3 before = pos;
        pos = Vector3::SmoothDamp(pos, {100, 0, 0}, vel, 0.1f, maxSpeed, dt);
        // The spring never runs faster than maxSpeed (a little slack for the cubic decay).
        EXPECT_LE(Vector3::Distance(before, pos), maxSpeed * dt * 1.05f);
    }
}

TEST(CoreSmoothDamp, OvershootSnapsOntoTargetAndStops) {
    // A large carried velocity would fling the point past the goal in one step.
    Vector3 vel{1000, 0, 0};
    // At 1000 units/s a step of 0.1 s could cover up to 100 units, while the goal is 1 away; the
    // huge maxSpeed keeps the speed cap from hiding the overshoot.
    const Vector3 out = Vector3::SmoothDamp({0, 0, 0}, {1, 0, 0}, vel, 0.3f, 1e9f, 0.1f);
    EXPECT_EQ(out, Vector3(1, 0, 0));
    EXPECT_EQ(vel, Vector3::zero());
    float v = 1000;
    EXPECT_FLOAT_EQ(math::SmoothDamp(0, 1, v, 0.3f, 1e9f, 0.1f), 1);
    EXPECT_FLOAT_EQ(v, 0);
}

TEST(CoreSmoothDamp, ZeroFrameTimeChangesNothing) {
    Vector3 vel{3, 0, 0};
    // A step of zero length leaves no time to divide by, so the velocity has to come back as it
    // was and not as NaN.
    EXPECT_EQ(Vector3::SmoothDamp({1, 1, 1}, {1, 1, 1}, vel, 0.2f, 10, 0), Vector3(1, 1, 1));
    EXPECT_EQ(vel, Vector3(3, 0, 0));
    float v = 0;
    EXPECT_FLOAT_EQ(math::SmoothDamp(2, 2, v, 0.2f, 10, 0), 2);
    EXPECT_FALSE(std::isnan(v));
}

TEST(CoreMath, Table) {
    // The difference is wrapped into (-180, 180]: 350 - 10 = 340 becomes -20, and a half turn
    // comes out as +180, even for -90 - 90 = -180.
    EXPECT_FLOAT_EQ(math::DeltaAngle(10, 350), -20);
    EXPECT_FLOAT_EQ(math::DeltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(math::DeltaAngle(0, 180), 180);
    EXPECT_FLOAT_EQ(math::DeltaAngle(0, 540), 180);
    EXPECT_FLOAT_EQ(math::DeltaAngle(90, -90), 180);
    EXPECT_FLOAT_EQ(math::Repeat(-30, 360), 330);
    EXPECT_FLOAT_EQ(math::Repeat(725, 360), 5);
    EXPECT_FLOAT_EQ(math::InverseLerp(2, 4, 3), 0.5f);
    EXPECT_FLOAT_EQ(math::InverseLerp(2, 4, 9), 1);
    // Equal ends would divide by zero; the answer is 0.
    EXPECT_FLOAT_EQ(math::InverseLerp(2, 2, 9), 0);
    EXPECT_FLOAT_EQ(math::MoveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(math::MoveTowards(9, 10, 3), 10);
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 10, 0}, 4), Vector3(0, 4, 0));
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 1, 0}, 4), Vector3(0, 1, 0));
    // Halves round to even.
    EXPECT_EQ(math::RoundToInt(0.5f), 0);
    EXPECT_EQ(math::RoundToInt(1.5f), 2);
    EXPECT_EQ(math::RoundToInt(2.5f), 2);
    EXPECT_EQ(math::RoundToInt(-0.5f), 0);
    EXPECT_EQ(math::RoundToInt(-1.5f), -2);
    EXPECT_EQ(math::RoundToInt(2.6f), 3);
    EXPECT_TRUE(math::Approximately(1.f, 1.f + 1e-7f));
    EXPECT_FALSE(math::Approximately(1.f, 1.001f));
    EXPECT_TRUE(math::Approximately(0.f, 0.f));
}

}  // namespace
}  // namespace engine
