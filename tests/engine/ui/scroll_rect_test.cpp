// Scroll views: clamped and elastic limits, inertia that comes to rest, the wheel, normalised
// positions and scrollbars.
#include <cmath>

#include "ui_fixture.h"

namespace engine::testing {
namespace {

class ScrollRectTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        Canvas* c = MakeCanvas();
        view = Box(c->transform(), "View", {100, 100, 300, 300});
        view->AddComponent<Image>();
        view->AddComponent<RectMask2D>();
        scroll = view->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        content = RectTransform::Of(GameObject::Create("Content", view->transform()));
        content->setAnchors({0, 1}, {1, 1});
        content->setPivot({0.5f, 1});
        content->setSizeDelta({0, 1000});  // 700 more than the view
        content->gameObject()->AddComponent<Image>();
        scroll->content = content;
        Frame();
    }
    float y() const { return content->anchoredPosition().y; }
    GameObject* view = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    const Vector2 mid{250, 250};
};

TEST_F(ScrollRectTest, ClampedNeverLeavesTheLimits) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->inertia = false;
    const float th = EventSystem::current()->dragThresholdPixels();
    // Each drag: press, move exactly the threshold (the drag begins there), then the rest.
    auto drag = [&](float dy) {
        float sign = dy < 0 ? -1.f : 1.f;
        MouseDown(mid);
        Frame();
        MouseMove(mid + Vector2{0, th * sign});
        Frame();
        MouseMove(mid + Vector2{0, dy});
        Frame();
        MouseUp(mid + Vector2{0, dy});
        Frame();
    };
    struct Case {
        float dy;
        float expected;
    } cases[] = {
        {-200, 0},        // pulling the top down: the top stays at the view's top
        {150, 150 - th},  // inside the limits: follows the finger
        {2000, 700},      // far past the end: the last row stops at the view's bottom
        {-100, 700 - 100 + th},
    };
    for (const Case& k : cases) {
        drag(k.dy);
        Frame(5);
        EXPECT_NEAR(y(), k.expected, 0.01f) << "drag " << k.dy;
    }
}

TEST_F(ScrollRectTest, ElasticStretchesWhileDraggedAndSpringsBack) {
    scroll->movementType = ScrollRect::MovementType::Elastic;
    scroll->inertia = false;
    MouseDown(mid);
    Frame();
    float minSeen = 0;
    for (int i = 1; i <= 10; ++i) {
        MouseMove(mid - Vector2{0, 30.f * i});
        Frame();
        minSeen = std::min(minSeen, y());
    }
    // Pulled 300 down (less the threshold): the content follows with resistance.
    EXPECT_LT(y(), -20);
    EXPECT_GT(y(), -(300 - EventSystem::current()->dragThresholdPixels()));
    MouseUp(mid - Vector2{0, 300});
    Frame();
    float prev = y();
    for (int i = 0; i < 90; ++i) {
        Frame();
        // Springs back without overshooting past the top.
        EXPECT_GE(y(), prev - 1e-3f);
        EXPECT_LE(y(), 0.001f);
        prev = y();
    }
    EXPECT_NEAR(y(), 0, 0.5f);
    EXPECT_EQ(scroll->velocity(), Vector2(0, 0));
}

TEST_F(ScrollRectTest, InertiaCarriesAFlickAndComesToRest) {
    scroll->movementType = ScrollRect::MovementType::Elastic;
    scroll->inertia = true;
    // A quick flick upwards: 20 pixels a frame.
    MouseDown(mid);
    Frame();
    for (int i = 1; i <= 8; ++i) {
        MouseMove(mid + Vector2{0, 20.f * i});
        Frame();
    }
    MouseUp(mid + Vector2{0, 160});
    Frame();
    float atRelease = y();
    EXPECT_GT(scroll->velocity().y, 100);
    Frame(30);
    EXPECT_GT(y(), atRelease + 20);  // kept moving after the finger left
    int frames = 0;
    while (scroll->velocity() != Vector2(0, 0) && frames < 60 * 20) {
        Frame();
        ++frames;
    }
    EXPECT_LT(frames, 60 * 20) << "inertia never stopped";
    float rest = y();
    Frame(60);
    EXPECT_NEAR(y(), rest, 1e-3f);
    EXPECT_GE(rest, 0);
    EXPECT_LE(rest, 700.5f);
}

TEST_F(ScrollRectTest, FlickIntoTheEndSpringsBackToTheLimit) {
    scroll->movementType = ScrollRect::MovementType::Elastic;
    content->setAnchoredPosition({0, 650});
    Frame();
    MouseDown(mid);
    Frame();
    for (int i = 1; i <= 6; ++i) {
        MouseMove(mid + Vector2{0, 25.f * i});
        Frame();
    }
    MouseUp(mid + Vector2{0, 150});
    Frame(240);
    EXPECT_NEAR(y(), 700, 0.5f);
    EXPECT_EQ(scroll->velocity(), Vector2(0, 0));
}

TEST_F(ScrollRectTest, WheelScrollsBySensitivityWithinTheLimits) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->scrollSensitivity = 40;
    MouseMove(mid);
    Frame();
    Input::QueueScroll({0, -1});  // towards the player: further down the list
    Frame();
    EXPECT_NEAR(y(), 40, 1e-3f);
    Input::QueueScroll({0, 3});
    Frame();
    EXPECT_NEAR(y(), 0, 1e-3f);  // clamped at the top
    // Outside the view the wheel does nothing to it.
    MouseMove({600, 500});
    Frame();
    Input::QueueScroll({0, -1});
    Frame();
    EXPECT_NEAR(y(), 0, 1e-3f);
}

TEST_F(ScrollRectTest, NormalizedPositionAndScrollbarFollowTheContent) {
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);  // the top shows
    scroll->setVerticalNormalizedPosition(0);
    EXPECT_NEAR(y(), 700, 0.01f);
    scroll->setVerticalNormalizedPosition(0.25f);
    EXPECT_NEAR(y(), 525, 0.01f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.25f, 1e-4f);
    EXPECT_EQ(scroll->contentOffset(), Vector2(0, 525));

    GameObject* barGo = Box(view->transform()->parent(), "Bar", {400, 100, 20, 300});
    barGo->AddComponent<Image>();
    auto* handle = RectTransform::Of(GameObject::Create("Handle", barGo->transform()));
    handle->gameObject()->AddComponent<Image>();
    auto* bar = barGo->AddComponent<Scrollbar>();
    bar->direction = Scrollbar::Direction::BottomToTop;
    bar->handleRect = handle;
    scroll->verticalScrollbar = bar;
    // Wired when the scroll view starts, as a scene builds it.
    scroll->Start();
    Frame();
    EXPECT_NEAR(bar->size(), 0.3f, 1e-3f);
    EXPECT_NEAR(bar->value(), 0.25f, 1e-3f);
    EXPECT_NEAR(handle->worldRect().height, 90, 0.1f);
    bar->setValue(1);
    EXPECT_NEAR(y(), 0, 0.01f);
    // Dragging the handle to the bottom of the track scrolls to the end.
    Vector2 hc = handle->worldRect().center();
    DragMouse(hc, {hc.x, 50}, 5);
    EXPECT_NEAR(bar->value(), 0, 1e-3f);
    EXPECT_NEAR(y(), 700, 0.5f);
}

TEST_F(ScrollRectTest, ContentShorterThanTheViewStaysAtItsStart) {
    scroll->movementType = ScrollRect::MovementType::Elastic;
    content->setSizeDelta({0, 120});
    Frame();
    DragMouse(mid, mid + Vector2{0, 100}, 5);
    Frame(120);
    EXPECT_NEAR(y(), 0, 0.5f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);
}

TEST_F(ScrollRectTest, ANormalizedPositionSetRightAfterFillingTheListCountsTheNewRows) {
    // A list fills its content and scrolls to its end in the same frame, before any layout.
    auto* column = content->gameObject()->AddComponent<VerticalLayoutGroup>();
    column->spacing = 10;
    auto* fit = content->gameObject()->AddComponent<ContentSizeFitter>();
    fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    Frame();
    for (int i = 0; i < 20; ++i) {
        GameObject* row = GameObject::Create("Row", content->transform());
        RectTransform::Of(row)->setSizeDelta({300, 90});
        row->AddComponent<Image>();
    }
    scroll->setVerticalNormalizedPosition(0);
    // 20 rows of 90 and 19 gaps of 10: 1990 high, 1690 more than the view.
    EXPECT_NEAR(y(), 1690, 0.5f);
    Frame(5);
    EXPECT_NEAR(y(), 1690, 0.5f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);
}

}  // namespace
}  // namespace engine::testing
