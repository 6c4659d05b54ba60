/*
 * Paints a few textures pixel by pixel, builds a scene of sprites from them and animates it. The
 * builder and the drag code are linked by the "Draggable" tag: tagged sprites can be picked up,
 * the board cannot. Each frame the controller, which needs the Camera on its own object, fits the
 * view, reads the pointer, picks a tile on a press, moves and tilts the held one, and levels it on
 * release. The disc's fading runs on its own in a routine and touches only alpha.
 */
#include "app/demo_scene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/quaternion.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/transform.h"

namespace app {

using namespace engine;

namespace {

// At this scale a 128 pixel tile is 2 world units wide and the 768 x 512 board is 12 x 8.
constexpr float kPixelsPerUnit = 64.f;
constexpr int kTileSize = 128;

Color32 mix(Color a, Color b, float t) {
    return Color::Lerp(a, b, t).ToColor32();
}

// A faint grid on a dark felt, the board the tiles lie on.
TexturePtr boardTexture() {
    const int w = 768, h = 512;
    auto t = std::make_shared<Texture2D>(w, h);
    t->setName("DemoBoard");
    const Color felt{0.13f, 0.22f, 0.20f}, line{0.20f, 0.32f, 0.29f}, rim{0.42f, 0.31f, 0.18f};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Grid lines are 2 pixels thick and 64 apart, one world unit; the rim test comes
            // after, so it covers them at the edge.
            Color32 c = ((x % 64) < 2 || (y % 64) < 2) ? line.ToColor32() : felt.ToColor32();
            if (x < 10 || y < 10 || x >= w - 10 || y >= h - 10) c = rim.ToColor32();
            t->pixels32()[static_cast<size_t>(y) * w + x] = c;
        }
    t->Apply();
    return t;
}

TexturePtr checkerTexture() {
    auto t = std::make_shared<Texture2D>(kTileSize, kTileSize);
    t->setName("DemoChecker");
    for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
            const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
            t->pixels32()[static_cast<size_t>(y) * kTileSize + x] =
                dark ? Color32{232, 122, 44, 255} : Color32{250, 228, 190, 255};
        }
    t->Apply();
    return t;
}

// A soft disc: opaque inside, transparent outside, a lighter spot towards the top-left.
TexturePtr discTexture() {
    auto t = std::make_shared<Texture2D>(kTileSize, kTileSize);
    t->setName("DemoDisc");
    const float r = kTileSize / 2.f - 2;
    for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
            const float dx = x + 0.5f - kTileSize / 2.f, dy = y + 0.5f - kTileSize / 2.f;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Brightest at dx = -20, dy = 20, fading to 0 at a distance of 2 * r = 124. Rows count
            // upwards, so positive dy is the upper half.
            const float light = std::clamp(1.f - std::hypot(dx + 20, dy - 20) / (2 * r), 0.f, 1.f);
            Color32 c = mix({0.05f, 0.55f, 0.60f}, {0.70f, 0.95f, 0.95f}, light);
            // A ramp one pixel wide smooths the edge: d = 61.5 gives full alpha, 62 gives 127 and
            // 62.5 gives 0.
            c.a = static_cast<uint8_t>(std::clamp(r - d + 0.5f, 0.f, 1.f) * 255);
            t->pixels32()[static_cast<size_t>(y) * kTileSize + x] = c;
        }
    t->Apply();
    return t;
}

TexturePtr stripeTexture() {
    auto t = std::make_shared<Texture2D>(kTileSize, kTileSize);
    t->setName("DemoStripes");
    for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
            // x + y is constant along a diagonal, so the bands slant; each is 12 pixels wide along
            // a row.
            const bool on = ((x + y) / 12) % 2 == 0;
            t->pixels32()[static_cast<size_t>(y) * kTileSize + x] =
                on ? Color32{120, 60, 170, 255} : Color32{200, 170, 235, 255};
        }
    t->Apply();
    return t;
}

// A jigsaw piece: a square body with a round knob on its right and a hole on its bottom.
TexturePtr pieceTexture() {
    auto t = std::make_shared<Texture2D>(kTileSize, kTileSize);
    t->setName("DemoPiece");
    const float body0 = 16, body1 = 112, knobR = 14;
    for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            bool in = fx >= body0 && fx < body1 && fy >= body0 && fy < body1;
            if (std::hypot(fx - (body1 + 2), fy - 64) < knobR) in = true;       // knob out
            // Tested last so it can clear pixels the body test set; it bites up to y = 29.
            if (std::hypot(fx - 64, fy - (body0 - 2)) < knobR + 1) in = false;  // hole in
            const float shade = 0.75f + 0.25f * (fy / kTileSize);
            Color32 c = mix({0.85f * shade, 0.25f * shade, 0.30f * shade}, {0.98f, 0.75f, 0.35f},
                            fx / kTileSize * 0.5f);
            c.a = in ? 255 : 0;
            t->pixels32()[static_cast<size_t>(y) * kTileSize + x] = c;
        }
    t->Apply();
    return t;
}

SpriteRenderer* addSprite(const std::string& name, const TexturePtr& tex, Vector3 pos, int order) {
    GameObject* go = GameObject::Create(name);
    go->transform()->setPosition(pos);
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = Sprite::Create(
        tex, Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())),
        {0.5f, 0.5f}, kPixelsPerUnit);
    r->sortingOrder = order;
    return r;
}

}  // namespace

void BuildDemoScene() {
    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->setTag("MainCamera");
    camObj->transform()->setPosition({0, 0, -10});
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographicSize = 5;
    cam->backgroundColor = Color{0.08f, 0.09f, 0.12f, 1};
    camObj->AddComponent<DemoDragController>();

    SpriteRenderer* board = addSprite("Board", boardTexture(), {0, 0, 1}, -10);
    board->gameObject()->setTag("Untagged");

    // The tiles get different orders, 1 to 4, so where they overlap one is clearly on top for both
    // drawing and picking.
    addSprite("Tile Checker", checkerTexture(), {-3.5f, 1.5f, 0}, 1)
        ->gameObject()
        ->setTag("Draggable");
    addSprite("Tile Stripes", stripeTexture(), {3.2f, 1.8f, 0}, 2)
        ->gameObject()
        ->setTag("Draggable");
    addSprite("Tile Piece", pieceTexture(), {-1.0f, -1.8f, 0}, 3)
        ->gameObject()
        ->setTag("Draggable");
    SpriteRenderer* disc = addSprite("Tile Disc", discTexture(), {2.0f, -1.5f, 0}, 4);
    disc->gameObject()->setTag("Draggable");
    disc->gameObject()->AddComponent<DemoFader>();
}

// ---------------------------------------------------------------------------------------------

// Touch first (a finger drives the drag; the mouse copy of it is ignored), else the mouse.
bool DemoDragController::pointer(Vector2& screen, bool& down, bool& up) const {
    if (Input::touchCount() > 0) {
        const Touch t = Input::GetTouch(0);
        screen = t.position;
        down = t.phase == TouchPhase::Began;
        up = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        return true;
    }
    const Vector3 m = Input::mousePosition();
    screen = {m.x, m.y};
    down = Input::GetMouseButtonDown(0);
    up = Input::GetMouseButtonUp(0);
    return Input::GetMouseButton(0) || down || up;
}

// Returns null when nothing is hit. The bounding box decides, not the texture's alpha, so a press
// on a see-through corner within the box counts as a hit.
SpriteRenderer* DemoDragController::pick(Vector3 world) const {
    SpriteRenderer* best = nullptr;
    for (GameObject* go : GameObject::FindGameObjectsWithTag("Draggable")) {
        auto* r = go->GetComponent<SpriteRenderer>();
        if (!r || !r->enabled()) continue;
        Bounds b = r->bounds();
        if (!b.Contains({world.x, world.y, b.center.z})) continue;
        if (!best || r->sortingOrder > best->sortingOrder) best = r;
    }
    return best;
}

void DemoDragController::Update() {
    Camera* cam = GetComponent<Camera>();
    if (!cam) return;
    // Keep the whole board (12 x 8 units and a margin) in view when the device turns upright.
    cam->orthographicSize = std::max(5.f, 6.6f / cam->aspect());
    // 0 means not looked up yet; in the built scene the scan finds 4, so the first tile picked up
    // gets 5.
    if (topOrder_ == 0)
        for (GameObject* go : GameObject::FindGameObjectsWithTag("Draggable"))
            if (auto* r = go->GetComponent<SpriteRenderer>())
                topOrder_ = std::max(topOrder_, r->sortingOrder);

    Vector2 screen;
    bool down = false, up = false;
    const bool active = pointer(screen, down, up);
    // Comes after the view size is set, because the conversion depends on it. The 10 is the
    // distance from the camera at z = -10 to the tiles at z = 0.
    const Vector3 world = cam->ScreenToWorldPoint({screen.x, screen.y, 10});

    if (down && !held) {
        if (SpriteRenderer* r = pick(world)) {
            held = r;
            r->sortingOrder = ++topOrder_;
            // Keeping the grab offset stops the tile's centre from jumping to the pointer, and
            // resetting lastWorld_ makes the first speed zero instead of a leap from the last
            // drag.
            offset_ = r->transform()->position() - world;
            lastWorld_ = world;
        }
    }
    if (SpriteRenderer* r = held.get()) {
        Transform* t = r->transform();
        const Vector3 p = world + offset_;
        t->setPosition({p.x, p.y, t->position().z});
        // Tilt with the motion, like a card lifted off the table.
        const float dt = std::max(Time::deltaTime, 1e-4f);
        const Vector3 v = (world - lastWorld_) / dt;
        lastWorld_ = world;
        // 20 / 12 gives 1.67 degrees per unit per second: at 6 units per second the target is 10,
        // and each frame covers 30 percent of the gap, so 3, then 5.1.
        const float k = maxTilt / 12.f;
        tilt_ = Vector2::Lerp(
            tilt_,
            {std::clamp(v.y * k, -maxTilt, maxTilt), std::clamp(-v.x * k, -maxTilt, maxTilt)},
            0.3f);
        t->setRotation(Quaternion::Euler(tilt_.x, tilt_.y, 0));
        // Losing the pointer ends the drag as a release does. Clearing tilt_ lets the next tile
        // start level; the raised sorting order stays.
        if (up || !active) {
            t->setRotation(Quaternion::identity());
            tilt_ = {};
            held.reset();
        }
    }
}

// ---------------------------------------------------------------------------------------------

void DemoFader::Start() {
    StartCoroutine(fade());
}

Routine DemoFader::fade() {
    auto* r = GetComponent<SpriteRenderer>();
    if (!r) co_return;
    float t = 0;
    for (;;) {
        // Hands control back once per frame; without it the endless loop would never return.
        co_await NextFrame{};
        t += Time::deltaTime;
        // 1 -> minAlpha -> 1, a triangle wave of 2 * period.
        const float phase = std::fmod(t, 2 * period) / period;
        // With period 1.5 and minAlpha 0.2: t = 0.75 gives k 0.5 and alpha 0.6, t = 1.5 gives
        // alpha 0.2, and t = 2.25 gives 0.6 again.
        const float k = phase < 1 ? phase : 2 - phase;
        r->color.a = 1.f - (1.f - minAlpha) * k;
    }
}

}  // namespace app
