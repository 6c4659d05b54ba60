// The snapping carousel: its snap points for every number of children (one child has a single
// point and divides by nothing), the scrollbar easing to the point a release lands nearest, and
// the child at that point coming to the front at full size.
#include "shell/scroll_snap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scrollbar.h"
#include "tests/shell/flow_fixture.h"

namespace shell::testing {
namespace {

TEST(ScrollSnapPoints, OnePointPerChildEvenlySpread) {
    EXPECT_TRUE(ScrollSnap::SnapPoints(0).empty());
    EXPECT_EQ(ScrollSnap::SnapPoints(1), std::vector<float>{0.f});
    EXPECT_EQ(ScrollSnap::SnapPoints(2), (std::vector<float>{0.f, 1.f}));
    EXPECT_EQ(ScrollSnap::SnapPoints(5), (std::vector<float>{0.f, 0.25f, 0.5f, 0.75f, 1.f}));
}

struct NearestCase {
    int n;
    float position;
    int point;
};

TEST(ScrollSnapPoints, EachPointOwnsHalfAStepEitherSide) {
    const NearestCase cases[] = {
        {0, 0.4f, -1},                                // nothing to snap to
        {1, 0.f, 0},   {1, 0.73f, 0}, {1, -3.f, 0},   // one child owns everything
        {3, 0.f, 0},   {3, 0.2f, 0},  {3, 0.25f, 0},  // a boundary goes to the lower point
        {3, 0.26f, 1}, {3, 0.74f, 1}, {3, 0.76f, 2},
        {3, 1.f, 2},   {3, -0.4f, 0}, {3, 1.6f, 2},  // an overshoot snaps to the end
    };
    for (const NearestCase& c : cases)
        EXPECT_EQ(ScrollSnap::NearestPoint(c.n, c.position), c.point)
            << c.n << " children at " << c.position;
}

class ScrollSnapTest : public FlowTest {
  protected:
    // A scrollbar and a content object with `n` children carrying the snap.
    ScrollSnap* Carousel(int n) {
        auto* barGo = engine::GameObject::Create("Bar");
        engine::RectTransform::Of(barGo);
        bar = barGo->AddComponent<engine::Scrollbar>();
        auto* content = engine::GameObject::Create("Content");
        engine::RectTransform::Of(content);
        for (int i = 0; i < n; ++i) {
            auto* child =
                engine::GameObject::Create("Page" + std::to_string(i), content->transform());
            engine::RectTransform::Of(child);
            pages.push_back(child->transform());
        }
        auto* snap = content->AddComponent<ScrollSnap>();
        snap->scroll = bar;
        snap->defaultScale = {1, 1};
        snap->minScale = {0.5f, 0.5f};
        snap->zPos = 2;
        return snap;
    }
    // The pointer held while the scrollbar is dragged to `value`, then let go.
    void DragTo(float value) {
        engine::Input::QueueMouseButton(0, true);
        Frame();
        bar->setValue(value);
        Frame();
        engine::Input::QueueMouseButton(0, false);
    }

    engine::Scrollbar* bar = nullptr;
    std::vector<engine::Transform*> pages;
};

TEST_F(ScrollSnapTest, ReleaseEasesToTheNearestPointAndBringsItsChildForward) {
    ScrollSnap* snap = Carousel(3);
    DragTo(0.62f);
    Frame();
    // A tenth of the way per frame: 0.62 -> 0.608 on the first frame after the release.
    EXPECT_NEAR(bar->value(), 0.62f + (0.5f - 0.62f) * 0.1f, 1e-4f);
    Frames(120);
    EXPECT_EQ(snap->current(), 1);
    EXPECT_NEAR(bar->value(), 0.5f, 1e-3f);
    for (int i = 0; i < 3; ++i) {
        const float scale = i == 1 ? 1.f : 0.5f;
        const float z = i == 1 ? 2.f : 12.f;
        EXPECT_NEAR(pages[i]->localScale().x, scale, 1e-3f) << "page " << i;
        EXPECT_NEAR(pages[i]->localScale().y, scale, 1e-3f) << "page " << i;
        EXPECT_NEAR(pages[i]->localPosition().z, z, 1e-2f) << "page " << i;
    }
}

TEST_F(ScrollSnapTest, WhileHeldThePositionFollowsTheBar) {
    ScrollSnap* snap = Carousel(3);
    engine::Input::QueueMouseButton(0, true);
    Frame();
    for (float v : {0.1f, 0.4f, 0.9f}) {
        bar->setValue(v);
        Frames(3);
        EXPECT_FLOAT_EQ(bar->value(), v) << "the held bar is not pulled";
        EXPECT_EQ(snap->current(), ScrollSnap::NearestPoint(3, v));
    }
    engine::Input::QueueMouseButton(0, false);
    Frames(120);
    EXPECT_NEAR(bar->value(), 1.f, 1e-3f);
}

TEST_F(ScrollSnapTest, OneChildSnapsToItsOnePointWithoutDividingByZero) {
    ScrollSnap* snap = Carousel(1);
    DragTo(0.7f);
    Frames(120);
    EXPECT_EQ(snap->current(), 0);
    EXPECT_FALSE(std::isnan(bar->value()));
    EXPECT_NEAR(bar->value(), 0.f, 1e-3f);
    EXPECT_NEAR(pages[0]->localScale().x, 1.f, 1e-3f);
    EXPECT_FALSE(std::isnan(pages[0]->localPosition().z));
}

TEST_F(ScrollSnapTest, NoChildrenLeaveTheBarAlone) {
    ScrollSnap* snap = Carousel(0);
    bar->setValue(0.3f);
    Frames(10);
    EXPECT_EQ(snap->current(), -1);
    EXPECT_FLOAT_EQ(bar->value(), 0.3f);
}

TEST_F(ScrollSnapTest, GoToTurnsToAChild) {
    ScrollSnap* snap = Carousel(4);
    Frame();
    snap->GoTo(2);
    Frames(150);
    EXPECT_EQ(snap->current(), 2);
    EXPECT_NEAR(bar->value(), 2.f / 3.f, 1e-3f);
    snap->GoTo(99);
    Frames(150);
    EXPECT_EQ(snap->current(), 3);
}

// A short drag turns one child the way it went, as a swipe does; a nudge springs back.
TEST_F(ScrollSnapTest, AShortDragTurnsOneChildThatWay) {
    struct Case {
        int from;
        float by;  // in steps of 1 / (n - 1)
        int lands;
    };
    const Case cases[] = {
        {0, 0.25f, 1}, {2, -0.25f, 1}, {1, 0.3f, 2}, {1, -0.3f, 0},  // short drags
        {1, 0.1f, 1},  {1, -0.1f, 1},                                // nudges
        {3, 0.4f, 3},  {0, -0.4f, 0},                                // past either end
        {0, 1.4f, 1},  {0, 1.7f, 2},                                 // long drags: nearest
    };
    ScrollSnap* snap = Carousel(4);
    for (const Case& c : cases) {
        snap->GoTo(c.from);
        Frames(150);
        ASSERT_EQ(snap->current(), c.from);
        DragTo(bar->value() + c.by / 3);
        Frames(150);
        EXPECT_EQ(snap->current(), c.lands) << "from " << c.from << " by " << c.by;
    }
}

// One wheel notch turns one child: towards the player or right is the next one; notches in
// quick succession add up.
TEST_F(ScrollSnapTest, EachWheelNotchTurnsOneChild) {
    ScrollSnap* snap = Carousel(4);
    Frame();
    auto notch = [snap](engine::Vector2 d) {
        engine::PointerEventData e;
        e.scrollDelta = d;
        snap->OnScroll(e);
    };
    struct Case {
        engine::Vector2 wheel;
        int lands;
    };
    const Case cases[] = {{{0, -1}, 1}, {{1, 0}, 2},  {{0, -1}, 3}, {{0, -1}, 3},
                          {{0, 1}, 2},  {{-1, 0}, 1}, {{0, 0}, 1}};
    for (const Case& c : cases) {
        notch(c.wheel);
        Frames(150);
        EXPECT_EQ(snap->current(), c.lands) << c.wheel.x << "," << c.wheel.y;
    }
    notch({0, -1});
    Frame();
    notch({0, -1});
    Frames(150);
    EXPECT_EQ(snap->current(), 3);
}

}  // namespace
}  // namespace shell::testing
