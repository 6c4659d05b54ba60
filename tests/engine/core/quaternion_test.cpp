/*
 * Fixes the conventions for rotations: angles in degrees, Euler turns applied in the order z, x,
 * y, and angles read back from 0 up to but not including 360. Most checks compare rotations or
 * rotated vectors rather than raw components, because one rotation has two quaternions and, at the
 * poles, many sets of angles. Where angles are compared, the tolerance is a thousandth of a
 * degree.
 */
#include "engine/core/quaternion.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Angles are compared as plain numbers with no wrap-around, so 359.9999 does not match an expected
// 0.
void ExpectEuler(Vector3 got, Vector3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

TEST(CoreQuaternion, EulerAnglesReadBackInZeroTo360) {
    struct Case {
        Vector3 in, out;
    };
    // Whole turns are added or removed: -90 + 360 = 270 and 450 - 360 = 90.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 0, 90}, {0, 0, 90}},
        {{0, 0, -90}, {0, 0, 270}},
        {{0, 0, 360}, {0, 0, 0}},
        {{0, 0, 450}, {0, 0, 90}},
        {{0, 0, -180}, {0, 0, 180}},
        {{0, 0, -0.001f}, {0, 0, 359.999f}},
        {{30, 40, 50}, {30, 40, 50}},
        {{-30, -40, -50}, {330, 320, 310}},
        {{10, 200, 300}, {10, 200, 300}},
        {{0, -90, 0}, {0, 270, 0}},
    };
    for (const auto& c : cases) {
        const Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        ExpectEuler(e, c.out, "euler");
        for (float a : {e.x, e.y, e.z}) {
            EXPECT_GE(a, 0.f);
            EXPECT_LT(a, 360.f);
        }
    }
}

TEST(CoreQuaternion, EulerAppliesZThenXThenY) {
    // z 90 takes x to y; x 90 then takes y to z; y 90 then takes z to x.
    const Quaternion q = Quaternion::Euler(90, 90, 90);
    EXPECT_EQ(q * Vector3(1, 0, 0), Vector3(1, 0, 0));
    // In a product the rightmost factor acts first, so the z turn stands last.
    const Quaternion manual = Quaternion::AngleAxis(90, Vector3::up()) *
                              Quaternion::AngleAxis(90, Vector3::right()) *
                              Quaternion::AngleAxis(90, Vector3::forward());
    EXPECT_EQ(q, manual);
    EXPECT_EQ(Quaternion::Euler(0, 0, 90) * Vector3(1, 0, 0), Vector3(0, 1, 0));  // CCW about +z
}

TEST(CoreQuaternion, EulerRoundTripAwayFromPoles) {
    // x stays within 90 degrees either side of zero, short of the poles, while y and z range over
    // the turn.
    for (float x : {-80.f, -20.f, 0.f, 45.f, 85.f})
        for (float y : {0.f, 100.f, 250.f})
            for (float z : {0.f, 33.f, 300.f}) {
                const Quaternion q = Quaternion::Euler(x, y, z);
                EXPECT_EQ(Quaternion::Euler(q.eulerAngles()), q) << x << " " << y << " " << z;
            }
    // At the pole y and z collapse into one turn; the rotation itself survives.
    const Quaternion pole = Quaternion::Euler(90, 30, 20);
    EXPECT_EQ(Quaternion::Euler(pole.eulerAngles()), pole);
}

TEST(CoreQuaternion, ProductInverseAndRotation) {
    const Quaternion a = Quaternion::Euler(10, 20, 30), b = Quaternion::AngleAxis(75, {1, 2, 3});
    EXPECT_EQ(a * Quaternion::Inverse(a), Quaternion::identity());
    // Rotating by a product equals rotating by b and then by a.
    EXPECT_EQ((a * b) * Vector3(1, 2, 3), a * (b * Vector3(1, 2, 3)));
    EXPECT_EQ(Quaternion::Inverse(a) * (a * Vector3(4, 5, 6)), Vector3(4, 5, 6));
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 0, 90)), 90, 1e-3);
    EXPECT_NEAR(Quaternion::Angle(a, a), 0, 1e-3);
    // A zero axis gives no direction to turn about, so the angle is ignored.
    EXPECT_EQ(Quaternion::AngleAxis(30, {0, 0, 0}), Quaternion::identity());
}

TEST(CoreQuaternion, EqualityMeansSameRotation) {
    const Quaternion q = Quaternion::Euler(0, 0, 40);
    EXPECT_EQ(q, Quaternion(-q.x, -q.y, -q.z, -q.w));  // q and -q turn alike
    EXPECT_EQ(Quaternion::Euler(0, 0, 360), Quaternion::identity());
    EXPECT_NE(q, Quaternion::Euler(0, 0, 41));
    // Equality has a tolerance: a hundredth of a degree passes, while the whole degree above does
    // not.
    EXPECT_EQ(q, Quaternion::Euler(0, 0, 40.01f));
}

TEST(CoreQuaternion, SlerpClampsAndTakesTheShortWay) {
    const Quaternion a = Quaternion::Euler(0, 0, 10), b = Quaternion::Euler(0, 0, 350);
    // From 10 to 350 the short way is 20 degrees through 0; averaging the angles would give 180.
    EXPECT_NEAR(Quaternion::Slerp(a, b, 0.5f).eulerAngles().z, 0, 1e-3);
    // A factor outside 0..1 stops at the nearer end instead of turning further.
    EXPECT_EQ(Quaternion::Slerp(a, b, -1), a);
    EXPECT_EQ(Quaternion::Slerp(a, b, 2), b);
    EXPECT_NEAR(Quaternion::Slerp(Quaternion::identity(), Quaternion::Euler(0, 0, 90), 0.5f)
                    .eulerAngles()
                    .z,
                45, 1e-3);
}

TEST(CoreQuaternion, NormalizeOfZeroIsIdentity) {
    EXPECT_EQ(Quaternion::Normalize({0, 0, 0, 0}), Quaternion::identity());
    // The squared length is 4 + 4 = 8 before normalizing and must be 1 after.
    const Quaternion n = Quaternion(0, 0, 2, 2).normalized();
    EXPECT_NEAR(Quaternion::Dot(n, n), 1, 1e-6);
}

}  // namespace
}  // namespace engine
