// Canvas scaling and rectangle placement: anchors, pivot, offsets, scale, and what a resize
// (the device turned from portrait to landscape) does to them.
#include <cmath>

#include "ui_fixture.h"

namespace engine::testing {
namespace {

using RectTransformTest = UiTest;

TEST_F(RectTransformTest, ScaleFactorFollowsTheReferenceResolution) {
    struct Case {
        ScreenMatchMode mode;
        float match;
        int w, h;
        float factor;
    } cases[] = {
        // Reference 1080 x 1920 (a portrait phone layout).
        {ScreenMatchMode::Expand, 0, 1080, 2400, 1.0f},     // phone: the width limits
        {ScreenMatchMode::Expand, 0, 2048, 1536, 0.8f},     // tablet: the height limits
        {ScreenMatchMode::Expand, 0, 2400, 1080, 0.5625f},  // phone on its side
        {ScreenMatchMode::Shrink, 0, 1080, 2400, 1.25f},
        {ScreenMatchMode::Shrink, 0, 2048, 1536, 2048.f / 1080.f},
        {ScreenMatchMode::MatchWidthOrHeight, 0, 2048, 1536, 2048.f / 1080.f},
        {ScreenMatchMode::MatchWidthOrHeight, 1, 2048, 1536, 0.8f},
        {ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1080, 2400, std::sqrt(1.25f)},
        {ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1280, 720,
         std::sqrt(1280.f / 1080.f * 720.f / 1920.f)},
    };
    Canvas* c = MakeCanvas();
    c->scaleMode = ScaleMode::ScaleWithScreenSize;
    c->referenceResolution = {1080, 1920};
    for (const Case& k : cases) {
        c->screenMatchMode = k.mode;
        c->matchWidthOrHeight = k.match;
        Screen::SetSize(k.w, k.h);
        Canvas::ForceUpdateCanvases();
        std::string what = std::to_string(k.w) + "x" + std::to_string(k.h) + " mode " +
                           std::to_string(static_cast<int>(k.mode)) + " match " +
                           std::to_string(k.match);
        EXPECT_NEAR(c->scaleFactor(), k.factor, 1e-4f) << what;
        // The canvas covers the screen exactly, in canvas units.
        ExpectRect(c->rectTransform()->worldRect(), {0, 0, float(k.w), float(k.h)}, what);
        EXPECT_NEAR(c->rectTransform()->rect().width, k.w / k.factor, 0.01f) << what;
    }
}

TEST_F(RectTransformTest, AnchorsAndPivotHoldThroughATurnFromPortraitToLandscape) {
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
        Rect portrait, landscape;  // world rectangles on 1080 x 2400 and 2400 x 1080
    } cases[] = {
        // Stretched over the screen with a 10-pixel margin.
        {"stretch",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -20},
         {10, 10, 1060, 2380},
         {10, 10, 2380, 1060}},
        // Pinned to the top-right corner by its own top-right corner, 20 in and 30 down.
        {"top-right",
         {1, 1},
         {1, 1},
         {1, 1},
         {-20, -30},
         {100, 50},
         {960, 2320, 100, 50},
         {2280, 1000, 100, 50}},
        // Centred, bottom-left pivot: the rectangle starts at the centre.
        {"centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {200, 100},
         {540, 1200, 200, 100},
         {1200, 540, 200, 100}},
        // A bar along the bottom, full width, 150 high, centred pivot.
        {"bottom bar",
         {0, 0},
         {1, 0},
         {0.5f, 0.5f},
         {0, 75},
         {0, 150},
         {0, 0, 1080, 150},
         {0, 0, 2400, 150}},
        // The left third of the screen, full height.
        {"left third",
         {0, 0},
         {1.f / 3, 1},
         {0, 0},
         {0, 0},
         {0, 0},
         {0, 0, 360, 2400},
         {0, 0, 800, 1080}},
    };
    Screen::SetSize(1080, 2400);
    Canvas* c = MakeCanvas();
    std::vector<RectTransform*> rts;
    for (const Case& k : cases) {
        auto* rt = RectTransform::Of(GameObject::Create(k.name, c->transform()));
        rt->setAnchors(k.anchorMin, k.anchorMax);
        rt->setPivot(k.pivot);
        rt->setSizeDelta(k.sizeDelta);
        rt->setAnchoredPosition(k.anchored);
        rts.push_back(rt);
    }
    Frame();
    for (size_t i = 0; i < rts.size(); ++i)
        ExpectRect(rts[i]->worldRect(), cases[i].portrait, cases[i].name);
    Screen::SetSize(2400, 1080);
    Frame();
    for (size_t i = 0; i < rts.size(); ++i) {
        ExpectRect(rts[i]->worldRect(), cases[i].landscape, cases[i].name);
        // The layout values themselves are untouched by the turn.
        EXPECT_EQ(rts[i]->anchoredPosition(), cases[i].anchored) << cases[i].name;
    }
}

TEST_F(RectTransformTest, ChildrenFollowTheirParentAndScaleAroundThePivot) {
    Screen::SetSize(1000, 1000);
    Canvas* c = MakeCanvas();
    GameObject* panel = Box(c->transform(), "Panel", {100, 100, 400, 200});
    auto* child = RectTransform::Of(GameObject::Create("Child", panel->transform()));
    child->setAnchors({0.5f, 0}, {0.5f, 0});  // bottom centre of the panel
    child->setPivot({0.5f, 0});
    child->setSizeDelta({100, 40});
    child->setAnchoredPosition({0, 10});
    ExpectRect(child->worldRect(), {250, 110, 100, 40}, "child");
    // Doubling the panel's scale about its bottom-left pivot doubles everything from there.
    panel->transform()->setLocalScale({2, 2, 1});
    ExpectRect(RectTransform::Of(panel)->worldRect(), {100, 100, 800, 400}, "scaled panel");
    ExpectRect(child->worldRect(), {400, 120, 200, 80}, "child of scaled panel");
    // The scale of the child itself works around the child's pivot.
    panel->transform()->setLocalScale({1, 1, 1});
    child->transform()->setLocalScale({0.5f, 0.5f, 1});
    ExpectRect(child->worldRect(), {275, 110, 50, 20}, "scaled child");
}

TEST_F(RectTransformTest, MovingThroughTheTransformMovesTheAnchoredPosition) {
    Screen::SetSize(800, 600);
    Canvas* c = MakeCanvas();
    GameObject* go = Box(c->transform(), "Box", {100, 100, 50, 50});
    auto* rt = RectTransform::Of(go);
    // Game code moves UI objects by world position ("the world x becomes 0", "y decreases by
    // margin"); the layout must keep that move through every later pass.
    Vector3 p = go->transform()->position();
    go->transform()->setPosition({p.x + 30, p.y - 20, p.z});
    Frame();
    EXPECT_EQ(rt->anchoredPosition(), Vector2(130, 80));
    ExpectRect(rt->worldRect(), {130, 80, 50, 50}, "moved");
    // Re-parenting keeps the world placement.
    GameObject* other = Box(c->transform(), "Other", {300, 300, 100, 100});
    go->transform()->SetParent(other->transform(), true);
    Frame();
    ExpectRect(rt->worldRect(), {130, 80, 50, 50}, "re-parented");
    EXPECT_EQ(rt->anchoredPosition(), Vector2(-170, -220));
}

TEST_F(RectTransformTest, OffsetsAndEdgeInsetsDescribeTheSameRectangle) {
    Screen::SetSize(800, 600);
    Canvas* c = MakeCanvas();
    auto* rt = RectTransform::Of(GameObject::Create("Box", c->transform()));
    rt->setAnchors({0, 0}, {1, 1});
    rt->setOffsetMin({10, 20});
    rt->setOffsetMax({-30, -40});
    ExpectRect(rt->worldRect(), {10, 20, 760, 540}, "offsets");
    EXPECT_EQ(rt->offsetMin(), Vector2(10, 20));
    EXPECT_EQ(rt->offsetMax(), Vector2(-30, -40));
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 5, 100);
    ExpectRect(rt->worldRect(), {10, 495, 760, 100}, "top inset");
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 15, 200);
    ExpectRect(rt->worldRect(), {585, 495, 200, 100}, "right inset");
}

TEST_F(RectTransformTest, RootCanvasReportsItsResize) {
    Screen::SetSize(1080, 2400);
    Canvas* c = MakeCanvas();
    c->scaleMode = ScaleMode::ScaleWithScreenSize;
    c->screenMatchMode = ScreenMatchMode::Expand;
    c->referenceResolution = {1080, 1920};
    std::vector<Vector2> sizes;
    c->onResize.AddListener([&](Vector2 s) { sizes.push_back(s); });
    Frame();
    Frame();
    EXPECT_TRUE(sizes.size() <= 1u);  // the scale change right after creation may report once
    sizes.clear();
    Screen::SetSize(2048, 1536);
    Frame();
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].x, 2048 / 0.8f, 0.01f);
    EXPECT_NEAR(sizes[0].y, 1920, 0.01f);
}

}  // namespace
}  // namespace engine::testing
