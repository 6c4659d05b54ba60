#pragma once
// A screen, an empty world and a frame loop with scripted input, for the UI tests. Frames run
// through World::RunFrame with the input snapshot taken at the start of each frame, the way
// the platform loop does; nothing is drawn unless a test asks the headless platform to.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "tests/support/engine_reset.h"

namespace engine::testing {

class UiTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Application::SetMobilePlatform(false);
        Screen::dpi = 96;
        Screen::SetSize(800, 600);
    }
    void TearDown() override {
        EngineTest::TearDown();
        Application::SetMobilePlatform(false);
    }

    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            World::RunFrame(1.0 / 60, FrameHooks{[] { Input::BeginFrame(); }, {}});
    }

    // A root canvas in screen pixels (scale 1) and an EventSystem.
    Canvas* MakeCanvas(const std::string& name = "Canvas") {
        if (!EventSystem::current()) GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        auto* c = GameObject::Create(name)->AddComponent<Canvas>();
        Canvas::ForceUpdateCanvases();
        return c;
    }

    // A child element with fixed anchors at the parent's bottom-left, its rectangle at
    // (x, y, w, h) in the parent's pixel space.
    static GameObject* Box(Transform* parent, const std::string& name, Rect r) {
        GameObject* go = GameObject::Create(name, parent);
        auto* rt = RectTransform::Of(go);
        rt->setAnchors({0, 0}, {0, 0});
        rt->setPivot({0, 0});
        rt->setSizeDelta({r.width, r.height});
        rt->setAnchoredPosition({r.x, r.y});
        return go;
    }

    static void MouseDown(Vector2 p) {
        Input::QueueMouseMove(p);
        Input::QueueMouseButton(0, true);
    }
    static void MouseMove(Vector2 p) { Input::QueueMouseMove(p); }
    static void MouseUp(Vector2 p) {
        Input::QueueMouseMove(p);
        Input::QueueMouseButton(0, false);
    }
    // Press, `steps` frames of movement, release: a drag the way a finger makes it.
    static void DragMouse(Vector2 from, Vector2 to, int steps) {
        MouseDown(from);
        Frame();
        for (int i = 1; i <= steps; ++i) {
            MouseMove(from + (to - from) * (static_cast<float>(i) / steps));
            Frame();
        }
        MouseUp(to);
        Frame();
    }
};

// A rectangle compared to a hundredth of a pixel, named in the failure.
inline void ExpectRect(Rect got, Rect want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
    EXPECT_NEAR(got.width, want.width, 0.01f) << what;
    EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}

}  // namespace engine::testing
