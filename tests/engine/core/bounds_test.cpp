/*
 * Exercises an axis-aligned box built from a centre and a full size: which points it holds, which
 * boxes it meets, how it grows and how far away a point is. The containment and intersection tests
 * walk tables with cases on an edge and just past it. The last test keeps changing one box, so its
 * expected corners depend on the order of the calls.
 */
#include "engine/core/bounds.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(CoreBounds, ContainsIncludesTheBoundary) {
    const Bounds b({0, 0, 0}, {2, 4, 0});  // x -1..1, y -2..2, flat in z
    struct Case {
        Vector3 p;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0, 0}, true},       {{1, 2, 0}, true},        {{-1, -2, 0}, true},
        {{1, 0, 0}, true},       {{1.0001f, 0, 0}, false}, {{0, -2.0001f, 0}, false},
        {{0, 0, 0.001f}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(b.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(CoreBounds, IntersectsIncludesTouching) {
    const Bounds a({0, 0, 0}, {2, 2, 2});
    struct Case {
        Bounds other;
        bool hit;
    };
    const Case cases[] = {
        {Bounds({2, 0, 0}, {2, 2, 2}), true},           // faces touch at x = 1
        {Bounds({2, 2, 2}, {2, 2, 2}), true},           // corners touch
        {Bounds({2.01f, 0, 0}, {2, 2, 2}), false},      // a gap
        {Bounds({0, 0, 0}, {0.1f, 0.1f, 0.1f}), true},  // inside
        {Bounds({0, 5, 0}, {2, 2, 2}), false},
    };
    // Asked both ways round, since the answer must not depend on which box is the receiver.
    for (const auto& c : cases) {
        EXPECT_EQ(a.Intersects(c.other), c.hit);
        EXPECT_EQ(c.other.Intersects(a), c.hit);
    }
}

TEST(CoreBounds, EncapsulateExpandAndDistance) {
    // A box of zero size is a single point, and it still counts as a corner when the box grows.
    Bounds b({1, 1, 0}, {0, 0, 0});
    b.Encapsulate(Vector3{3, -1, 0});
    EXPECT_EQ(b.min(), Vector3(1, -1, 0));
    EXPECT_EQ(b.max(), Vector3(3, 1, 0));
    b.Encapsulate(Bounds({0, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(b.min(), Vector3(-0.5f, -1, -0.5f));
    EXPECT_EQ(b.max(), Vector3(3, 1, 0.5f));
    // Expand adds to the full size, so each face moves by half: (3.5, 2, 1) becomes (4.5, 3, 2).
    b.Expand(1);
    EXPECT_EQ(b.size(), Vector3(4.5f, 3, 2));
    Bounds c;
    c.SetMinMax({0, 0, 0}, {2, 2, 0});
    EXPECT_EQ(c.center, Vector3(1, 1, 0));
    EXPECT_EQ(c.ClosestPoint({5, 1, 0}), Vector3(2, 1, 0));
    // The nearest point is (2, 2, 0), which leaves offsets of 3 and 4.
    EXPECT_FLOAT_EQ(c.SqrDistance({5, 6, 0}), 9 + 16);
    EXPECT_FLOAT_EQ(c.SqrDistance({1, 1, 0}), 0);
}

}  // namespace
}  // namespace engine
