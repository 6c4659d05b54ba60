// The demo scene played headless: tiles follow a dragging mouse or finger.
#include <gtest/gtest.h>

#include "app/demo_scene.h"
#include "app/scene_list.h"
#include "engine/platform/headless_input.h"
#include "engine/scene/scene_manager.h"
#include "platform_fixture.h"

namespace engine::testing {
namespace {

// Plays the demo scene on the headless platform and checks tile positions, tilt, sorting order and
// alpha. Load has to come first, because the tests find tiles by name and ScreenOf needs the
// scene's main camera. A drag test turns a world position into screen pixels, feeds a scripted
// drag from there and reads the positions again. Tests that need a certain screen size shut the
// platform down and reopen it before Load.
class DemoDragTest : public HeadlessTest {
  protected:
    void Load() {
        app::RegisterScenes();
        SceneManager::LoadSceneImmediate(app::kDemoSceneName);
        Platform::Step();
    }
    Vector2 ScreenOf(Vector3 world) {
        const Vector3 s = Camera::main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    Vector3 PositionOf(const char* name) {
        GameObject* go = GameObject::Find(name);
        // A missing tile fails the test without stopping it, and the fallback below avoids a null
        // dereference.
        EXPECT_NE(go, nullptr) << name;
        return go ? go->transform()->position() : Vector3{};
    }
};

TEST_F(DemoDragTest, MouseDragMovesTheTileUnderThePointer) {
    Platform::Shutdown();
    Open(1280, 720);
    Load();
    const Vector3 start = PositionOf("Tile Checker");
    const Vector3 other = PositionOf("Tile Stripes");
    // The tile must move by exactly the drag's delta, so it has to keep this grab offset. Snapping
    // its centre to the pointer would add the (10, -12) pixels to the move and miss the tolerance.
    const Vector2 from = ScreenOf(start) + Vector2(10, -12);  // not the exact centre
    const Vector2 delta{216, -144};                           // 72 px per unit: (3, -2)
    HeadlessInput::DragMouse(from, from + delta, 12);
    const Vector3 end = PositionOf("Tile Checker");
    EXPECT_NEAR(end.x, start.x + 3, 1e-3);
    EXPECT_NEAR(end.y, start.y - 2, 1e-3);
    EXPECT_EQ(end.z, start.z);
    EXPECT_EQ(PositionOf("Tile Stripes"), other);
    GameObject* tile = GameObject::Find("Tile Checker");
    EXPECT_EQ(tile->transform()->rotation(), Quaternion::identity());  // laid flat on release
    // Lifted to the top of the pile.
    for (GameObject* go : GameObject::FindGameObjectsWithTag("Draggable")) {
        if (go == tile) continue;
        // Strictly greater, so a tie with another tile fails too.
        EXPECT_GT(tile->GetComponent<SpriteRenderer>()->sortingOrder,
                  go->GetComponent<SpriteRenderer>()->sortingOrder);
    }
    // The screen shows it there: one of the checker's two colours at its centre area.
    Platform::Step();
    auto shot = Platform::CaptureScreen();
    const Color32 c = PixelAtWorld(shot, end + Vector3(0.125f, 0.125f, 0));
    EXPECT_TRUE(c == (Color32{232, 122, 44, 255}) || c == (Color32{250, 228, 190, 255}))
        << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

TEST_F(DemoDragTest, DraggedTileTiltsWhileMoving) {
    Platform::Shutdown();
    Open(1280, 720);
    Load();
    const Vector2 from = ScreenOf(PositionOf("Tile Piece"));
    // Press, move and release are separate calls here because the tilt exists only while the
    // button is held; a complete drag would end with the tile flat again.
    HeadlessInput::PressMouse(from);
    Platform::Step();
    HeadlessInput::MoveMouse(from + Vector2(60, 0));
    Platform::Step();
    GameObject* tile = GameObject::Find("Tile Piece");
    const Bounds b = tile->GetComponent<SpriteRenderer>()->bounds();
    EXPECT_GT(b.size().z, 0.01f);  // tilted: the box has depth
    HeadlessInput::ReleaseMouse();
    Platform::Step();
    EXPECT_NEAR(tile->GetComponent<SpriteRenderer>()->bounds().size().z, 0, 1e-5);
}

TEST_F(DemoDragTest, FingerDragOnAPhone) {
    Platform::Shutdown();
    Open(2400, 1080, /*touch=*/true, 400);
    Load();
    const Vector3 start = PositionOf("Tile Stripes");
    const Vector2 from = ScreenOf(start);
    // 1080 / 10 gives 108, so the drag below covers (-216, 108) pixels and the tile should move by
    // (-2, 1) units.
    const float ppu = 1080 / 10.f;  // pixels per world unit
    HeadlessInput::DragTouch(0, from, from + Vector2(-2 * ppu, 1 * ppu), 8);
    const Vector3 end = PositionOf("Tile Stripes");
    EXPECT_NEAR(end.x, start.x - 2, 1e-3);
    EXPECT_NEAR(end.y, start.y + 1, 1e-3);
}

TEST_F(DemoDragTest, DragOnTheEmptyBoardMovesNothing) {
    Load();
    std::vector<Vector3> before;
    for (GameObject* go : GameObject::FindGameObjectsWithTag("Draggable"))
        before.push_back(go->transform()->position());
    // The start must lie clear of the tiles, or the drag would pick one up.
    const Vector2 empty = ScreenOf({6, 3.8f, 0});
    HeadlessInput::DragMouse(empty, empty + Vector2(-100, -100), 5);
    size_t i = 0;
    // Positions are paired by index, which relies on both searches returning the tiles in the same
    // order.
    for (GameObject* go : GameObject::FindGameObjectsWithTag("Draggable"))
        EXPECT_EQ(go->transform()->position(), before[i++]) << go->name();
}

TEST_F(DemoDragTest, DiscFadesThroughItsRoutine) {
    Load();
    auto* disc = GameObject::Find("Tile Disc")->GetComponent<SpriteRenderer>();
    // Starting at the opposite ends lets the first sampled alpha replace both values.
    float lo = 1, hi = 0;
    for (int i = 0; i < 200; ++i) {
        Platform::Step();
        lo = std::min(lo, disc->color.a);
        hi = std::max(hi, disc->color.a);
    }
    EXPECT_LT(lo, 0.3f);
    // The lowest alpha must land between 0.2 and 0.3, with a little slack for float rounding;
    // frames need not hit the turning point exactly.
    EXPECT_GE(lo, 0.2f - 1e-4f);
    EXPECT_GT(hi, 0.95f);
}

}  // namespace
}  // namespace engine::testing
