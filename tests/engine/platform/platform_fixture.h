/*
 * Gives platform tests a headless device to run on, with helpers that build a small known scene
 * and read single pixels back. SetUp opens the default device; a test that wants another opens it
 * first and builds its scene afterwards, since Open resets the engine. The usual path is
 * MakeCamera and MakeSprite, some frames, a capture, then PixelAtWorld compared with a colour
 * constant.
 */
#pragma once
// A headless device for one test: the given screen, an empty world, no draw passes left over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/io/files.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "tests/support/engine_reset.h"
#include "tests/support/temp_data_dir.h"

namespace engine::testing {

class HeadlessTest : public ::testing::Test {
  protected:
    // The ASSERT leaves only this function. A failure in SetUp keeps the test body from running,
    // but a test that calls Open itself carries on after one.
    void Open(int w = 320, int h = 240, bool touch = false, float dpi = 0) {
        testsupport::ResetEngine();
        PlatformOptions o;
        o.backend = BackendKind::Headless;
        o.width = w;
        o.height = h;
        o.touchScreen = touch;
        o.dpi = dpi;
        std::string error;
        ASSERT_TRUE(Platform::Init(o, &error)) << error;
    }
    void SetUp() override { Open(); }
    // Some tests have shut the platform down already, so Shutdown must bear a second call.
    void TearDown() override {
        Platform::Shutdown();
        testsupport::ResetEngine();
        DrawPasses::Clear();
    }
    // Never the player's own files: a fresh directory per test.
    testsupport::TempDataDir dataDir_;

    // A camera at z = -10 showing 2 * size world units of height, on a black background.
    Camera* MakeCamera(float size = 5) {
        GameObject* go = GameObject::Create("Main Camera");
        go->setTag("MainCamera");
        go->transform()->setPosition({0, 0, -10});
        auto* c = go->AddComponent<Camera>();
        c->orthographicSize = size;
        c->backgroundColor = Color::black();
        return c;
    }

    static TexturePtr Solid(Color c, int w = 8, int h = 8) {
        auto t = std::make_shared<Texture2D>(w, h);
        for (auto& p : t->pixels32()) p = c.ToColor32();
        t->filterMode = FilterMode::Point;
        t->Apply();
        return t;
    }

    // A sprite of `units` world units square.
    static SpriteRenderer* MakeSprite(const std::string& name, const TexturePtr& tex, Vector3 pos,
                                      float units = 2) {
        GameObject* go = GameObject::Create(name);
        go->transform()->setPosition(pos);
        auto* r = go->AddComponent<SpriteRenderer>();
        // The last argument is pixels per unit: 8 pixels over 2 units gives 4. It comes from the
        // width alone, so only a square texture makes a square sprite.
        r->sprite = Sprite::Create(
            tex, Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())),
            {0.5f, 0.5f}, tex->width() / units);
        return r;
    }

    static Color32 Pixel(const std::shared_ptr<Texture2D>& shot, Vector2 screen) {
        return shot->GetPixel32(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
    // Needs a main camera, and uses where it is now: moving it after the capture would pick
    // another pixel.
    static Color32 PixelAtWorld(const std::shared_ptr<Texture2D>& shot, Vector3 world) {
        const Vector3 s = Camera::main()->WorldToScreenPoint(world);
        return Pixel(shot, {s.x, s.y});
    }
};

inline constexpr Color32 kRed{255, 0, 0, 255};
inline constexpr Color32 kBlue{0, 0, 255, 255};
inline constexpr Color32 kGreen{0, 255, 0, 255};
inline constexpr Color32 kBlack{0, 0, 0, 255};

}  // namespace engine::testing
