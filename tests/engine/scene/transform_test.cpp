/*
 * Checks the transform hierarchy by building small trees with Make, changing them, and comparing
 * world and local values with hand-worked or earlier recorded ones. Floating-point results go
 * through ExpectNear and ExpectSameRotation, while hierarchy results are compared exactly. Loops
 * destroy their objects at the end of each pass, so cases do not pile up in the world. Later tests
 * cover sibling order and the refusal of parent cycles, where placement does not matter.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "scene_fixture.h"

namespace engine {
namespace {

using testing::SceneTest;
class SceneTransform : public SceneTest {};

// Compares per component. Round trips pass a looser 1e-3 because float error grows with the size
// of the coordinates, which reach 100 there.
void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// q and -q describe the same rotation, so the sign of the dot product is dropped. Both inputs must
// be unit length; the dot is then the cosine of half the angle between them, and 1 - 1e-5 allows
// about half a degree.
void ExpectSameRotation(Quaternion a, Quaternion b) {
    EXPECT_GT(std::fabs(Quaternion::Dot(a, b)), 1 - 1e-5f)
        << a.x << " " << a.y << " " << a.z << " " << a.w;
}

struct Placement {
    Vector3 pos;
    Vector3 euler;
    Vector3 scale;
};

// The parent is given at creation and the values are set afterwards, so p is always relative to
// that parent. Calling SetParent(parent) after the setters would instead keep the world placement
// and rewrite the local values.
Transform* Make(const char* name, Placement p, Transform* parent = nullptr) {
    Transform* t = GameObject::Create(name, parent)->transform();
    t->setLocalPosition(p.pos);
    t->setLocalEulerAngles(p.euler);
    t->setLocalScale(p.scale);
    return t;
}

// Parents that are moved, turned and scaled (uniformly: a non-uniform scale under a turned
// child cannot be written as one local scale).
const Placement kParents[] = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},    {{3, -2, 1}, {0, 0, 90}, {1, 1, 1}},
    {{-5, 4, 0}, {0, 0, 33}, {2, 2, 2}},  {{1, 1, 1}, {10, 20, 30}, {0.5f, 0.5f, 0.5f}},
    {{0, 7, -3}, {0, 0, 270}, {3, 3, 1}},
};

// Tries all 25 pairings of grandparent and parent, so the child's new local values must undo two
// levels of movement, turn and scale.
TEST_F(SceneTransform, ReparentingKeepsTheWorldPlacement) {
    for (const auto& pp : kParents)
        for (const auto& gp : kParents) {
            Transform* grand = Make("grand", gp);
            Transform* parent = Make("parent", pp, grand);
            Transform* child = Make("child", {{1, 2, 0}, {0, 0, 15}, {1, 1, 1}});
            // The child has no parent yet, so these world values equal its local ones and serve as
            // the reference for both moves.
            const Vector3 pos = child->position();
            const Quaternion rot = child->rotation();
            const Vector3 scale = child->lossyScale();
            child->SetParent(parent);
            ExpectNear(child->position(), pos);
            ExpectSameRotation(child->rotation(), rot);
            ExpectNear(child->lossyScale(), scale);
            // And back to the root.
            child->SetParent(nullptr);
            ExpectNear(child->position(), pos);
            ExpectSameRotation(child->rotation(), rot);
            ExpectNear(child->localScale(), scale);
            // Destroying grand takes parent with it, but the child is a root again by now and
            // needs its own call.
            DestroyImmediate(grand->gameObject());
            DestroyImmediate(child->gameObject());
        }
}

TEST_F(SceneTransform, ReparentingUnderANonUniformScaleKeepsPositionAndAxisAlignedScale) {
    const Placement parents[] = {
        {{1, 2, 0}, {0, 0, 0}, {2, 0.5f, 1}},
        {{-3, 0, 1}, {0, 0, 60}, {3, 1, 1}},  // turned and stretched: the position still holds
    };
    for (const auto& pp : parents) {
        Transform* parent = Make("p", pp);
        Transform* child = Make("c", {{4, -1, 2}, {0, 0, 0}, {1, 2, 1}});
        const Vector3 pos = child->position();
        child->SetParent(parent);
        ExpectNear(child->position(), pos);
        // Scale is compared just for the unturned parent, where it divides per axis: (1, 2, 1)
        // under (2, 0.5, 1) becomes a local (0.5, 4, 1), which multiplies back to (1, 2, 1). Under
        // the turned, stretched parent no single local scale can reproduce it.
        if (pp.euler == Vector3::zero()) ExpectNear(child->lossyScale(), {1, 2, 1});
        DestroyImmediate(parent->gameObject());  // takes the child with it
    }
    // A zero scale on the parent cannot be inverted: no NaN, the child sits on the parent.
    Transform* flat = Make("flat", {{1, 1, 0}, {0, 0, 0}, {0, 1, 1}});
    Transform* c = Make("c", {{5, 5, 0}, {0, 0, 0}, {1, 1, 1}});
    c->SetParent(flat);
    // x is the axis the parent flattens to zero, the one where undoing its scale would mean
    // dividing by zero.
    EXPECT_FALSE(std::isnan(c->localPosition().x));
    EXPECT_FALSE(std::isnan(c->localScale().x));
}

TEST_F(SceneTransform, ReparentingWithoutKeepingWorldKeepsTheLocalValues) {
    Transform* parent = Make("p", {{10, 0, 0}, {0, 0, 90}, {2, 2, 2}});
    Transform* child = Make("c", {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}});
    child->SetParent(parent, false);
    ExpectNear(child->localPosition(), {1, 0, 0});
    // The local (1, 0, 0) is doubled to (2, 0, 0), turned to (0, 2, 0) and then moved by (10, 0,
    // 0).
    ExpectNear(child->position(), {10, 2, 0});  // turned 90 and doubled
    ExpectNear(child->localScale(), {1, 1, 1});
    ExpectNear(child->lossyScale(), {2, 2, 2});
}

TEST_F(SceneTransform, WorldLocalRoundTrips) {
    const Vector3 points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, -1}, {100, -100, 2}};
    for (const auto& pp : kParents) {
        Transform* parent = Make("p", pp);
        Transform* t = Make("t", {{0.5f, -1, 0.25f}, {0, 0, 200}, {1.5f, 1.5f, 1.5f}}, parent);
        for (Vector3 p : points) {
            // The three pairs differ in what they apply: points use position, rotation and scale,
            // vectors leave out position, and directions use rotation alone. Points are checked in
            // both orders, so each function must be the inverse of the other.
            ExpectNear(t->InverseTransformPoint(t->TransformPoint(p)), p, 1e-3f);
            ExpectNear(t->TransformPoint(t->InverseTransformPoint(p)), p, 1e-3f);
            ExpectNear(t->InverseTransformDirection(t->TransformDirection(p)), p, 1e-3f);
            ExpectNear(t->InverseTransformVector(t->TransformVector(p)), p, 1e-3f);
        }
        // Writing the world position/rotation reads back the same.
        t->setPosition({7, 8, 9});
        ExpectNear(t->position(), {7, 8, 9}, 1e-3f);
        const Quaternion q = Quaternion::Euler(0, 0, 123);
        t->setRotation(q);
        ExpectSameRotation(t->rotation(), q);
        // Compared without a tolerance: the local origin has nothing to scale or turn, which
        // leaves just the position.
        EXPECT_EQ(t->TransformPoint({0, 0, 0}), t->position());
        DestroyImmediate(parent->gameObject());
    }
}

// Worked through for (1, 0, 0): scaling gives (2, 0, 0) and the quarter turn (0, 2, 0), which is
// the vector result. Adding the position (2, 0, 0) gives the point (2, 2, 0), while the direction
// skips the scale and stays at length 1.
TEST_F(SceneTransform, TransformPointOfATurnedScaledParent) {
    Transform* p = Make("p", {{2, 0, 0}, {0, 0, 90}, {2, 2, 2}});
    ExpectNear(p->TransformPoint({1, 0, 0}), {2, 2, 0});
    ExpectNear(p->TransformDirection({1, 0, 0}), {0, 1, 0});
    ExpectNear(p->TransformVector({1, 0, 0}), {0, 2, 0});
    ExpectNear(p->InverseTransformPoint({2, 2, 0}), {1, 0, 0});
    ExpectNear(p->right(), {0, 1, 0});
    ExpectNear(p->up(), {-1, 0, 0});
}

TEST_F(SceneTransform, RotateAroundAPoint) {
    struct Case {
        Vector3 start, point;
        float angle;
        Vector3 end;
        float endZ;
    };
    // In the third case the offset from the pivot is (1, 0, 0); turned by -90 it becomes (0, -1,
    // 0), which lands on (1, 0, 0). Its angle reads 270 because Euler angles are reported from 0
    // up to 360.
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 0}, 90, {0, 1, 0}, 90},
        {{2, 1, 0}, {1, 1, 0}, 180, {0, 1, 0}, 180},
        {{2, 1, 0}, {1, 1, 0}, -90, {1, 0, 0}, 270},
        {{5, 5, 3}, {5, 5, 0}, 45, {5, 5, 3}, 45},  // on the axis: only turns
    };
    for (const auto& c : cases) {
        Transform* t = Make("t", {c.start, {0, 0, 0}, {1, 1, 1}});
        t->RotateAround(c.point, Vector3::forward(), c.angle);
        ExpectNear(t->position(), c.end);
        EXPECT_NEAR(t->eulerAngles().z, c.endZ, 1e-3f);
        DestroyImmediate(t->gameObject());
    }
    // Under a parent too.
    Transform* parent = Make("p", {{10, 0, 0}, {0, 0, 30}, {2, 2, 2}});
    Transform* child = Make("c", {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}}, parent);
    const Vector3 pivot = parent->position();
    const float before = Vector3::Distance(child->position(), pivot);
    child->RotateAround(pivot, Vector3::forward(), 60);
    // The child starts 2 units from the pivot, its local 1 times the parent's scale of 2, and must
    // stay on that circle. Its world angle is the parent's 30 plus the 60 turned.
    EXPECT_NEAR(Vector3::Distance(child->position(), pivot), before, 1e-4f);
    EXPECT_NEAR(child->eulerAngles().z, 90, 1e-3f);
}

// Whole turns are added or removed: 725 - 720 = 5 and -450 + 720 = 270. An input of 360 must read
// near 0, so a value just below 360 would fail.
TEST_F(SceneTransform, EulerZReadsInZeroTo360) {
    const std::pair<float, float> cases[] = {{-90, 270}, {-1, 359}, {360, 0},   {725, 5},
                                             {180, 180}, {0, 0},    {-450, 270}};
    for (auto [in, out] : cases) {
        Transform* t = Make("t", {{0, 0, 0}, {0, 0, in}, {1, 1, 1}});
        EXPECT_NEAR(t->eulerAngles().z, out, 1e-3f) << in;
        EXPECT_NEAR(t->localEulerAngles().z, out, 1e-3f) << in;
        DestroyImmediate(t->gameObject());
    }
}

TEST_F(SceneTransform, RotationsAreNormalisedOnAssignmentExceptRaw) {
    Transform* t = Make("t", {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}});
    // (0, 0, 2, 2) has to be stored as about (0, 0, 0.707, 0.707), whose dot with itself is 1. The
    // raw setter skips this step, so w stays at 2.
    t->setLocalRotation({0, 0, 2, 2});
    EXPECT_NEAR(Quaternion::Dot(t->localRotation(), t->localRotation()), 1, 1e-5);
    t->setRotation({0, 0, 3, 0});
    EXPECT_NEAR(t->rotation().z, 1, 1e-5);
    t->setLocalRotationRaw({0.1f, 0, 0, 2});
    EXPECT_FLOAT_EQ(t->localRotation().w, 2);
}

TEST_F(SceneTransform, SiblingOrder) {
    Transform* p = Make("p", {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}});
    Transform* a = Make("a", {}, p);
    Transform* b = Make("b", {}, p);
    Transform* c = Make("c", {}, p);
    auto names = [&] {
        std::string s;
        for (Transform* t : p->children()) s += t->gameObject()->name();
        return s;
    };
    EXPECT_EQ(names(), "abc");
    c->SetAsFirstSibling();
    EXPECT_EQ(names(), "cab");
    c->SetAsLastSibling();
    EXPECT_EQ(names(), "abc");
    // The index counts positions after the move: taking a out of "abc" leaves "bc", and putting it
    // back at 1 gives "bac".
    a->SetSiblingIndex(1);
    EXPECT_EQ(names(), "bac");
    a->SetSiblingIndex(99);  // clamped
    EXPECT_EQ(names(), "bca");
    EXPECT_EQ(a->GetSiblingIndex(), 2);
    EXPECT_EQ(b->GetSiblingIndex(), 0);
    EXPECT_EQ(p->GetChild(1), c);
    EXPECT_EQ(p->childCount(), 3);
    EXPECT_EQ(a->root(), p);
    EXPECT_TRUE(a->IsChildOf(p));
    // A transform counts as a child of itself here, so callers that want strict descendants must
    // exclude that case.
    EXPECT_TRUE(a->IsChildOf(a));
    EXPECT_FALSE(p->IsChildOf(a));
}

TEST_F(SceneTransform, CyclicParentingIsRefused) {
    Transform* a = Make("a", {});
    Transform* b = Make("b", {}, a);
    LogCapture log;
    // b is already under a, so accepting this would close a loop that a walk up to the root could
    // never leave. The refused call must leave a's parent as it was, null, and log one error.
    a->SetParent(b);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    a->SetParent(a);
    EXPECT_EQ(a->parent(), nullptr);
}

}  // namespace
}  // namespace engine
