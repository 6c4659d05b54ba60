/*
 * Checks how a camera maps points between world, screen and viewport, which camera counts as the
 * main one, and how the screen picks its orientation. The camera reads the size from the static
 * Screen state, so tests set that size before they convert anything. The conversions run from a
 * table in both directions, and a rotated camera is checked by a round trip.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "tests/support/engine_reset.h"

namespace engine {
namespace {

class CameraTest : public testsupport::EngineTest {
  protected:
    // Screen's size is static and shared by the tests in a process, so it is set before each test
    // and put back after it, both times after the base class has done its part.
    void SetUp() override {
        EngineTest::SetUp();
        Screen::SetSize(1280, 720);
    }
    void TearDown() override {
        EngineTest::TearDown();
        Screen::SetSize(1280, 720);
    }
    Camera* makeCamera(Vector3 pos, float size, Rect rect = {0, 0, 1, 1}) {
        GameObject* go = GameObject::Create("Camera");
        go->transform()->setPosition(pos);
        auto* c = go->AddComponent<Camera>();
        c->orthographicSize = size;
        c->rect = rect;
        return c;
    }
};

// The tolerance suits pixel values: near 2400 neighbouring floats lie about 0.00024 apart, so
// 0.001 leaves room for a few rounding steps.
void expectNear(Vector3 got, Vector3 want, float tol = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// In both screen and viewport points z is the distance in front of the camera in world units, not
// a pixel or a fraction.
struct ConversionCase {
    const char* name;
    int screenW, screenH;
    Vector3 camPos;
    float size;
    Rect rect;
    Vector3 world;
    Vector3 screen;    // expected WorldToScreenPoint
    Vector3 viewport;  // expected WorldToViewportPoint
};

TEST_F(CameraTest, ConversionsFollowTheTable) {
    const float halfW = 5.f * 1280 / 720;  // 8.888...
    // In the "y up" row 2.5 of 10 visible units lie above the centre, so the viewport y is 0.5 +
    // 0.25 = 0.75 and the screen y 0.75 * 720 = 540. With the right half viewport, x runs from 640
    // to 1280, so its centre is 960, and half its width is 5 * 640 / 720 world units.
    const ConversionCase cases[] = {
        {"centre",
         1280,
         720,
         {0, 0, -10},
         5,
         {0, 0, 1, 1},
         {0, 0, 0},
         {640, 360, 10},
         {0.5f, 0.5f, 10}},
        {"bottom-left corner is the screen origin",
         1280,
         720,
         {0, 0, -10},
         5,
         {0, 0, 1, 1},
         {-halfW, -5, 0},
         {0, 0, 10},
         {0, 0, 10}},
        {"top-right corner",
         1280,
         720,
         {0, 0, -10},
         5,
         {0, 0, 1, 1},
         {halfW, 5, 0},
         {1280, 720, 10},
         {1, 1, 10}},
        {"y up",
         1280,
         720,
         {0, 0, -10},
         5,
         {0, 0, 1, 1},
         {0, 2.5f, 0},
         {640, 540, 10},
         {0.5f, 0.75f, 10}},
        {"moved camera, z is the distance in front",
         1280,
         720,
         {2, 1, -10},
         5,
         {0, 0, 1, 1},
         {2, 1, 5},
         {640, 360, 15},
         {0.5f, 0.5f, 15}},
        {"point behind the camera has negative z",
         1280,
         720,
         {0, 0, -10},
         5,
         {0, 0, 1, 1},
         {0, 0, -12},
         {640, 360, -2},
         {0.5f, 0.5f, -2}},
        {"orthographic size is half the visible height",
         1280,
         720,
         {0, 0, -10},
         10,
         {0, 0, 1, 1},
         {0, 10, 0},
         {640, 720, 10},
         {0.5f, 1, 10}},
        {"right half viewport",
         1280,
         720,
         {0, 0, -10},
         5,
         {0.5f, 0, 0.5f, 1},
         {0, 0, 0},
         {960, 360, 10},
         {0.5f, 0.5f, 10}},
        {"right half viewport uses its own aspect",
         1280,
         720,
         {0, 0, -10},
         5,
         {0.5f, 0, 0.5f, 1},
         {5.f * 640 / 720, 0, 0},
         {1280, 360, 10},
         {1, 0.5f, 10}},
        {"portrait phone",
         1080,
         2400,
         {0, 0, -10},
         5,
         {0, 0, 1, 1},
         {5.f * 1080 / 2400, 5, 0},
         {1080, 2400, 10},
         {1, 1, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the camera of the row before, so each row starts with an empty world.
        testsupport::ResetEngine();
        Screen::SetSize(c.screenW, c.screenH);
        Camera* cam = makeCamera(c.camPos, c.size, c.rect);
        expectNear(cam->WorldToScreenPoint(c.world), c.screen);
        expectNear(cam->WorldToViewportPoint(c.world), c.viewport);
        // The way back needs the z of the screen point: it holds the depth from which the world z
        // is found again.
        expectNear(cam->ScreenToWorldPoint(c.screen), c.world);
        expectNear(cam->ViewportToWorldPoint(c.viewport), c.world);
        expectNear(cam->ScreenToViewportPoint(c.screen), c.viewport);
        expectNear(cam->ViewportToScreenPoint(c.viewport), c.screen);
    }
}

TEST_F(CameraTest, AspectAndPixelSizeFollowScreenAndRect) {
    Camera* cam = makeCamera({0, 0, -10}, 5);
    EXPECT_FLOAT_EQ(cam->aspect(), 1280.f / 720.f);
    EXPECT_EQ(cam->pixelWidth(), 1280);
    EXPECT_EQ(cam->pixelHeight(), 720);
    cam->rect = {0, 0, 0.5f, 0.5f};
    EXPECT_EQ(cam->pixelWidth(), 640);
    EXPECT_EQ(cam->pixelHeight(), 360);
    Screen::SetSize(2048, 1536);
    // The full rect is put back first, so the aspect below is that of the whole new screen.
    cam->rect = {0, 0, 1, 1};
    EXPECT_FLOAT_EQ(cam->aspect(), 2048.f / 1536.f);
}

TEST_F(CameraTest, RotatedCameraRoundTrips) {
    Camera* cam = makeCamera({1, 2, -10}, 4);
    cam->transform()->setEulerAngles({0, 0, 90});
    const Vector3 p{3, -1, 0};
    expectNear(cam->ScreenToWorldPoint(cam->WorldToScreenPoint(p)), p);
    // A point to the camera's right (its x axis points along world +y now) is right of centre.
    const Vector3 s = cam->WorldToScreenPoint({1, 3, 0});
    // The point is 1 unit from the camera, and size 4 shows 8 units over 720 pixels, or 90 pixels
    // each. So x is about 730 and y stays at the centre.
    EXPECT_GT(s.x, 640);
    EXPECT_NEAR(s.y, 360, 1e-3);
}

TEST_F(CameraTest, MainIsTheTaggedEnabledCameraElseTheFirstEnabled) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = makeCamera({0, 0, -10}, 5);
    Camera* b = makeCamera({0, 0, -10}, 5);
    EXPECT_EQ(Camera::main(), a);
    b->gameObject()->setTag("MainCamera");
    EXPECT_EQ(Camera::main(), b);
    b->setEnabled(false);
    EXPECT_EQ(Camera::main(), a);
    // Enabled again first, so that the inactive object is the only reason for b to be passed over.
    b->setEnabled(true);
    b->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), a);
    a->setEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST(ScreenTest, SetSizeTurnsTheDevice) {
    Screen::SetSize(1080, 2400);
    EXPECT_EQ(Screen::orientation, ScreenOrientation::Portrait);
    EXPECT_EQ(Screen::safeArea, Rect(0, 0, 1080, 2400));
    Screen::SetSize(2400, 1080);
    EXPECT_EQ(Screen::orientation, ScreenOrientation::LandscapeLeft);
    Screen::orientation = ScreenOrientation::LandscapeRight;
    Screen::SetSize(2048, 1536);  // a landscape resize keeps the side it lies on
    EXPECT_EQ(Screen::orientation, ScreenOrientation::LandscapeRight);
    Screen::SetSize(1000, 1000);  // square counts as landscape
    EXPECT_EQ(Screen::orientation, ScreenOrientation::LandscapeRight);
    Screen::SetSize(1280, 720);
    // SetSize keeps LandscapeRight on a landscape resize, so the orientation has to be put back by
    // hand for later tests.
    Screen::orientation = ScreenOrientation::LandscapeLeft;
}

}  // namespace
}  // namespace engine
