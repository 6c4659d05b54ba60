// Camera pan and zoom: the finger drags the board exactly, the zoom limits per screen, the pan
// box that widens with the zoom, double taps both ways, pauses, pinch re-anchoring, the floor
// under the size, the wheel that zooms about the pointer, and the glide back to the framing.
#include "gameplay/camera_controller.h"

#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/gameplay/tray_fixture.h"
#include "tests/support/engine_reset.h"

namespace gameplay::testing {
namespace {

using engine::Vector2;
using engine::Vector3;

class CameraTest : public TrayTest {
  protected:
    CameraController* AddController(float size) {
        cam->orthographicSize = size;
        controller = cam->gameObject()->AddComponent<CameraController>();
        Frame();  // start-up step
        return controller;
    }
    Vector3 World(Vector2 screen) {
        return cam->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0));
    }
    void Press(Vector2 at) {
        engine::Input::QueueMouseMove(at);
        engine::Input::QueueMouseButton(0, true);
        Frame();
    }
    void MoveTo(Vector2 at) {
        engine::Input::QueueMouseMove(at);
        Frame();
    }
    void Release(Vector2 at) {
        engine::Input::QueueMouseMove(at);
        engine::Input::QueueMouseButton(0, false);
        Frame();
    }
    void Tap(Vector2 at) {
        Press(at);
        Release(at);
    }
    CameraController* controller = nullptr;
};

TEST_F(CameraTest, DraggingOneFingerMovesTheCameraSoTheBoardStaysUnderIt) {
    AddController(6);
    const Vector3 start = cam->transform()->position();
    Press({500, 1200});
    const Vector3 grabbed = World({500, 1200});
    MoveTo({560, 1100});
    const Vector3 now = World({560, 1100});
    // The world point first under the finger is under it again.
    EXPECT_NEAR(now.x, grabbed.x, 1e-3f);
    EXPECT_NEAR(now.y, grabbed.y, 1e-3f);
    EXPECT_TRUE(controller->IsCameraMoved());
    const Vector3 moved = cam->transform()->position();
    EXPECT_NE(moved.x, start.x);
    EXPECT_EQ(moved.z, start.z);

    // A movement below 0.001 world units in both axes is ignored.
    const float pixelsPerUnit = static_cast<float>(cam->pixelHeight()) / (2 * 6);
    MoveTo({560 + 0.0005f * pixelsPerUnit, 1100});
    EXPECT_EQ(cam->transform()->position().x, moved.x);
    Release({560, 1100});
}

TEST_F(CameraTest, ZoomLimitsFollowTheScreen) {
    struct Case {
        int w, h;
        float lo, hi;
    };
    for (const Case c : {Case{1080, 2400, 4, 14}, Case{2400, 1080, 4, 16}}) {
        SetScreen(c.w, c.h, 400);
        if (!controller) AddController(10);
        cam->orthographicSize = 100;
        Frame();
        EXPECT_FLOAT_EQ(cam->orthographicSize, c.hi) << c.w << "x" << c.h;
        cam->orthographicSize = 0.5f;
        Frame();
        EXPECT_FLOAT_EQ(cam->orthographicSize, c.lo) << c.w << "x" << c.h;
    }
    // A tablet uses its own pair.
    SetScreen(2048, 1536, 264);
    controller->tabletHorizontalZoom = Vector2(2, -1);
    cam->orthographicSize = 100;
    Frame();
    EXPECT_FLOAT_EQ(cam->orthographicSize, 12);
}

TEST_F(CameraTest, ThePanBoxWidensAsThePlayerZoomsIn) {
    AddController(6);
    cam->orthographicSize = 3;
    Frame();
    EXPECT_FLOAT_EQ(controller->currentPanLimits.x, 20);
    EXPECT_FLOAT_EQ(controller->currentPanLimits.y, 16);
    cam->orthographicSize = 12;
    controller->verticalZoomLimits = Vector2(8, -6);
    Frame();
    EXPECT_FLOAT_EQ(controller->currentPanLimits.x, 5);
    EXPECT_FLOAT_EQ(controller->currentPanLimits.y, 4);
    // The camera is kept inside the shrunken box.
    cam->transform()->setPosition(Vector3(30, -30, -10));
    Frame();
    EXPECT_FLOAT_EQ(cam->transform()->position().x, 5);
    EXPECT_FLOAT_EQ(cam->transform()->position().y, -4);
}

TEST_F(CameraTest, ADoubleTapZoomsToTheTappedSpotAndBackAgain) {
    AddController(10);
    // Not zoomed in: the closest size, centred on the tapped point clamped to the pan box.
    const Vector2 tap{900, 2000};
    const Vector3 target = World(tap);
    const Vector2 box = controller->currentPanLimits;
    Tap(tap);
    Tap(tap);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 4);
    EXPECT_NEAR(cam->transform()->position().x, std::min(target.x, box.x), 1e-3f);
    EXPECT_NEAR(cam->transform()->position().y, std::min(target.y, box.y), 1e-3f);
    EXPECT_EQ(controller->doubleClickDelay, 0);

    // Zoomed in: back to the initial size.
    Frames(30);
    Tap(tap);
    Tap(tap);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 10);

    // Two releases further apart than 0.3 s are two single taps.
    Frames(30);
    Tap(tap);
    Frames(25);
    Tap(tap);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 10);
}

// Quick presses of the toolbar's tools, or a tap on the board and then a tool, are no double tap.
TEST_F(CameraTest, TapsOnTheUiAreNoDoubleTap) {
    AddController(10);
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    auto* canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
    const Vector2 tool{200, 2300};
    engine::GameObject* button = engine::GameObject::Create("Tool", canvas->transform());
    auto* rt = engine::RectTransform::Of(button);
    rt->setAnchors({0, 0}, {0, 0});
    rt->setPivot({0.5f, 0.5f});
    rt->setSizeDelta({150, 150});
    rt->setAnchoredPosition(tool);
    button->AddComponent<engine::Image>();
    Frame();

    const Vector2 board{540, 1200};
    const std::vector<std::vector<Vector2>> cases = {{tool, tool}, {board, tool}, {tool, board}};
    for (const auto& taps : cases) {
        for (Vector2 at : taps) Tap(at);
        EXPECT_FLOAT_EQ(cam->orthographicSize, 10) << taps[0].x << " then " << taps[1].x;
        Frames(30);
    }
    // The board itself still answers a double tap.
    Tap(board);
    Tap(board);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 4);
}

TEST_F(CameraTest, WhilePausedDoubleTapsDoNothing) {
    AddController(10);
    engine::Time::timeScale = 0;
    Tap({540, 1200});
    Tap({540, 1200});
    EXPECT_FLOAT_EQ(cam->orthographicSize, 10);
    EXPECT_EQ(controller->doubleClickDelay, 0);
}

TEST_F(CameraTest, WithZoomingOffTheSizeIsNotClampedAndTheTrayNotReFitted) {
    MakePuzzle(3, 2);
    Settle();
    AddController(6);
    controller->disableZooming = true;
    cam->orthographicSize = 40;
    Frame();
    EXPECT_FLOAT_EQ(cam->orthographicSize, 40);
    EXPECT_FLOAT_EQ(tray->lastOrtoSize, 6);
    controller->disableZooming = false;
    Frame();
    EXPECT_FLOAT_EQ(cam->orthographicSize, 10);  // 6 + 4
    EXPECT_FLOAT_EQ(tray->lastOrtoSize, 10);     // the tray followed the new view
}

TEST_F(CameraTest, APinchZoomsAndLiftingOneFingerDoesNotJumpTheCamera) {
    AddController(10);
    engine::Input::QueueTouch(0, {400, 1200}, engine::TouchPhase::Began);
    engine::Input::QueueTouch(1, {600, 1200}, engine::TouchPhase::Began);
    Frame();
    engine::Input::QueueTouch(0, {300, 1200}, engine::TouchPhase::Moved);
    engine::Input::QueueTouch(1, {700, 1200}, engine::TouchPhase::Moved);
    Frame();
    // Spread by 200 pixels: 2 units closer.
    EXPECT_NEAR(cam->orthographicSize, 8, 1e-3f);
    EXPECT_EQ(controller->oldPointerPosition, Vector3(0, 0, 1));

    engine::Input::QueueTouch(1, {700, 1200}, engine::TouchPhase::Ended);
    Frame();
    const Vector3 before = cam->transform()->position();
    engine::Input::QueueTouch(0, {300, 1200}, engine::TouchPhase::Stationary);
    Frame();
    Frame();
    EXPECT_NEAR(cam->transform()->position().x, before.x, 1e-4f);
    EXPECT_NEAR(cam->transform()->position().y, before.y, 1e-4f);
}

// A zoom pair made for a larger framing (the scene's fixed -3 on a landscape view framed at 2.24)
// once drove the size below zero: the view turned upside down and the tray pieces mirrored.
TEST_F(CameraTest, TheSizeNeverGoesBelowAPositiveMinimum) {
    struct Case {
        const char* what;
        float framed;
        Vector2 limits;
        std::function<void()> act;
    };
    const Vector2 spot{540, 1200};
    const Case cases[] = {
        {"double tap", 2.24f, {6, -3}, [&] { Tap(spot), Tap(spot); }},
        {"pinch",
         2.24f,
         {6, -3},
         [&] {
             engine::Input::QueueTouch(0, {500, 1200}, engine::TouchPhase::Began);
             engine::Input::QueueTouch(1, {580, 1200}, engine::TouchPhase::Began);
             Frame();
             engine::Input::QueueTouch(0, {100, 1200}, engine::TouchPhase::Moved);
             engine::Input::QueueTouch(1, {980, 1200}, engine::TouchPhase::Moved);
             Frame();
         }},
        {"wheel",
         2.24f,
         {6, -3},
         [&] {
             engine::Input::QueueMouseMove(spot);
             engine::Input::QueueScroll({0, 40});
             Frame();
         }},
        {"limits that cross", 3, {-5, -4}, [&] { Frame(); }},
        {"no framing at all", 0, {0, 0}, [&] { Tap(spot), Tap(spot); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ResetEngine();
        SetUp();
        AddController(c.framed);
        controller->verticalZoomLimits = c.limits;
        c.act();
        EXPECT_GT(cam->orthographicSize, 0);
        EXPECT_GE(cam->orthographicSize, c.framed * controller->minimumZoomRatio - 1e-6f);
        EXPECT_FLOAT_EQ(cam->orthographicSize, controller->ClosestSize());
    }
}

TEST_F(CameraTest, TheWheelZoomsAboutThePointerWithinTheLimits) {
    AddController(10);
    const Vector2 at{900, 2000};
    const Vector3 under = World(at);
    engine::Input::QueueMouseMove(at);
    engine::Input::QueueScroll({0, 2});  // two notches up: closer
    Frame();
    EXPECT_NEAR(cam->orthographicSize, 10 * 0.85f * 0.85f, 1e-4f);
    const Vector3 still = World(at);
    EXPECT_NEAR(still.x, under.x, 1e-3f);
    EXPECT_NEAR(still.y, under.y, 1e-3f);

    // Down zooms out again, no farther than the farthest size.
    engine::Input::QueueScroll({0, -30});
    Frame();
    EXPECT_FLOAT_EQ(cam->orthographicSize, 14);  // 10 + 4 in portrait

    // Zooming off (the toolbar's pause): the wheel does nothing.
    controller->disableZooming = true;
    engine::Input::QueueScroll({0, 3});
    Frame();
    EXPECT_FLOAT_EQ(cam->orthographicSize, 14);
}

TEST_F(CameraTest, TheWheelOverTheTrayScrollsItAndLeavesTheZoom) {
    MakePuzzle(6, 4);
    Settle();
    AddController(6);
    const float size = cam->orthographicSize;
    const int first = board->parkedPieces.front();
    const Vector3 before = Local(first);
    // The strip runs along the bottom of a portrait screen.
    engine::Input::QueueMouseMove({W() / 2, H() * 0.04f});
    engine::Input::QueueScroll({0, -1});
    Frame();
    EXPECT_FLOAT_EQ(cam->orthographicSize, size);
    EXPECT_LT(Local(first).x, before.x) << "down reveals the later pieces";
}

TEST_F(CameraTest, FitBoardGlidesBackToTheWholeBoard) {
    AddController(10);
    const Vector3 home = cam->transform()->position();
    engine::Input::QueueMouseMove({900, 2000});
    engine::Input::QueueScroll({0, 4});
    Frame();
    const float zoomed = cam->orthographicSize;
    const Vector3 away = cam->transform()->position();
    ASSERT_LT(zoomed, 10);
    ASSERT_NE(away.x, home.x);

    controller->FitBoard();
    Frames(6);  // part of the way: between the two framings
    EXPECT_GT(cam->orthographicSize, zoomed);
    EXPECT_LT(cam->orthographicSize, 10);
    Frames(30);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 10);
    EXPECT_NEAR(cam->transform()->position().x, home.x, 1e-5f);
    EXPECT_NEAR(cam->transform()->position().y, home.y, 1e-5f);
    EXPECT_EQ(cam->transform()->position().z, home.z);
}

TEST_F(CameraTest, ReturnCameraAndTheStartUpStep) {
    controller = cam->gameObject()->AddComponent<CameraController>();
    controller->defaultZoom = 7;
    controller->defaultPositions = Vector3(1, 2, -10);
    Frame();
    EXPECT_FLOAT_EQ(cam->orthographicSize, 7);
    EXPECT_FLOAT_EQ(controller->initialZoom, 7);
    EXPECT_EQ(controller->initialPosition, Vector3(1, 2, -10));
    cam->transform()->setPosition(Vector3(3, 3, -10));
    cam->orthographicSize = 5;
    controller->ReturnCamera(false);
    EXPECT_EQ(cam->transform()->position(), Vector3(1, 2, -10));
    EXPECT_FLOAT_EQ(cam->orthographicSize, 5);
    controller->ReturnCamera(true);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 7);
}

TEST_F(CameraTest, WithoutACameraItWarnsThenTakesTheMainCamera) {
    std::vector<engine::LogEntry> logs;
    const int sink = engine::Log::AddSink([&](const engine::LogEntry& e) { logs.push_back(e); });
    auto* other = engine::GameObject::Create("Rig");
    auto* c = other->AddComponent<CameraController>();
    Frame();
    engine::Log::RemoveSink(sink);
    EXPECT_EQ(c->camera(), cam);
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs[0].message,
              "There's no <i>camera</i> attached/assigned for <b>CameraController<b> component "
              "of Rig. We'll use first found Main Camera.");
}

}  // namespace
}  // namespace gameplay::testing
