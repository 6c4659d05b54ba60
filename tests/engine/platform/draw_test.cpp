// What reaches the screen: draw order, projected quads, batching, uploads, cameras, passes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/render/graphics.h"
#include "engine/render/render_texture.h"
#include "platform_fixture.h"
#include "tests/support/engine_reset.h"

namespace engine::testing {
namespace {

using DrawTest = HeadlessTest;

struct OrderCase {
    const char* name;
    // red, then blue: sorting layer, order, z
    const char* redLayer;
    int redOrder;
    float redZ;
    const char* blueLayer;
    int blueOrder;
    float blueZ;
    bool redFirstCreated;
};

TEST_F(DrawTest, RedOverBlueByLayerThenOrderThenZ) {
    const OrderCase cases[] = {
        {"layer beats order and z", "Foreground", -5, 5, "Default", 5, -5, false},
        {"layer beats order and z (created first)", "Foreground", -5, 5, "Default", 5, -5, true},
        {"order beats z", "Default", 2, 5, "Default", 1, -5, false},
        {"order beats z (created first)", "Default", 2, 5, "Default", 1, -5, true},
        {"nearer z on top", "Default", 0, -1, "Default", 0, 1, false},
        {"nearer z on top (created first)", "Default", 0, -1, "Default", 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetEngine();
        MakeCamera();
        SpriteRenderer* red = nullptr;
        SpriteRenderer* blue = nullptr;
        // Overlapping squares: red spans x -2..0, blue x -1..1; both span y -1..1.
        if (c.redFirstCreated) red = MakeSprite("red", Solid(Color::red()), {-1, 0, c.redZ});
        blue = MakeSprite("blue", Solid(Color::blue()), {0, 0, c.blueZ});
        if (!c.redFirstCreated) red = MakeSprite("red", Solid(Color::red()), {-1, 0, c.redZ});
        red->sortingLayerName = c.redLayer;
        red->sortingOrder = c.redOrder;
        blue->sortingLayerName = c.blueLayer;
        blue->sortingOrder = c.blueOrder;
        ASSERT_TRUE(Platform::Step());
        auto shot = Platform::CaptureScreen();
        EXPECT_EQ(PixelAtWorld(shot, {-0.5f, 0.3f, 0}), kRed);   // the overlap
        EXPECT_EQ(PixelAtWorld(shot, {-1.6f, -0.4f, 0}), kRed);  // red alone
        EXPECT_EQ(PixelAtWorld(shot, {0.6f, 0.4f, 0}), kBlue);   // blue alone
        EXPECT_EQ(PixelAtWorld(shot, {3, 3, 0}), kBlack);        // background
    }
}

TEST_F(DrawTest, ColourTintAndDisabledOrInactiveRenderersAreNotDrawn) {
    MakeCamera();
    SpriteRenderer* a = MakeSprite("a", Solid(Color::white()), {-2, 0, 0});
    a->color = Color(0, 1, 0, 1);
    SpriteRenderer* b = MakeSprite("b", Solid(Color::red()), {2, 0, 0});
    b->setEnabled(false);
    SpriteRenderer* c = MakeSprite("c", Solid(Color::red()), {0, 2.5f, 0});
    c->gameObject()->SetActive(false);
    SpriteRenderer* d = MakeSprite("d", Solid(Color::white()), {0, -2.5f, 0});
    d->material = std::make_shared<Material>();
    d->material->color = Color(0, 0, 1, 1);
    Platform::Step();
    auto shot = Platform::CaptureScreen();
    EXPECT_EQ(PixelAtWorld(shot, {-2, 0, 0}), kGreen);
    EXPECT_EQ(PixelAtWorld(shot, {2, 0, 0}), kBlack);
    EXPECT_EQ(PixelAtWorld(shot, {0, 2.5f, 0}), kBlack);
    EXPECT_EQ(PixelAtWorld(shot, {0, -2.5f, 0}), kBlue);
}

TEST_F(DrawTest, HalfTransparentSpriteBlends) {
    MakeCamera();
    SpriteRenderer* r = MakeSprite("r", Solid(Color::white()), {0, 0, 0});
    r->color = Color(1, 1, 1, 0.5f);
    Platform::Step();
    const Color32 p = PixelAtWorld(Platform::CaptureScreen(), {0, 0, 0});
    EXPECT_NEAR(p.r, 128, 2);
    EXPECT_NEAR(p.g, 128, 2);
}

TEST_F(DrawTest, TiltedSpriteIsAProjectedQuad) {
    MakeCamera();
    SpriteRenderer* r = MakeSprite("tilted", Solid(Color::red()), {0, 0, 0}, 4);
    r->transform()->setEulerAngles({0, 60, 0});  // cos 60 = 0.5: 4 units wide becomes 2
    Platform::Step();
    auto shot = Platform::CaptureScreen();
    EXPECT_EQ(PixelAtWorld(shot, {0.8f, 1.5f, 0}), kRed);
    EXPECT_EQ(PixelAtWorld(shot, {-0.8f, -1.5f, 0}), kRed);
    EXPECT_EQ(PixelAtWorld(shot, {1.3f, 0, 0}), kBlack);
    EXPECT_EQ(PixelAtWorld(shot, {-1.3f, 0, 0}), kBlack);
    // Turned about z by 45: a diamond; its corner region along the axes is drawn, the
    // square's old corner is not.
    r->transform()->setEulerAngles({0, 0, 45});
    Platform::Step();
    shot = Platform::CaptureScreen();
    EXPECT_EQ(PixelAtWorld(shot, {2.6f, 0, 0}), kRed);
    EXPECT_EQ(PixelAtWorld(shot, {1.8f, 1.8f, 0}), kBlack);
}

TEST_F(DrawTest, SpriteRectAndFlipPickThePartOfTheTexture) {
    MakeCamera();
    // Left half red, right half blue; the sprite shows only the right half.
    auto tex = std::make_shared<Texture2D>(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) tex->SetPixel(x, y, x < 8 ? Color::red() : Color::blue());
    tex->filterMode = FilterMode::Point;
    tex->Apply();
    GameObject* go = GameObject::Create("part");
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = Sprite::Create(tex, Rect(8, 0, 8, 8), {0.5f, 0.5f}, 4);
    Platform::Step();
    EXPECT_EQ(PixelAtWorld(Platform::CaptureScreen(), {-0.5f, 0, 0}), kBlue);
    r->sprite = Sprite::Create(tex, Rect(0, 0, 16, 8), {0.5f, 0.5f}, 4);
    r->flipX = true;  // red on the right now
    Platform::Step();
    auto shot = Platform::CaptureScreen();
    EXPECT_EQ(PixelAtWorld(shot, {1, 0, 0}), kRed);
    EXPECT_EQ(PixelAtWorld(shot, {-1, 0, 0}), kBlue);
}

TEST_F(DrawTest, ConsecutiveDrawsOfOneTextureAreOneBatch) {
    MakeCamera();
    auto a = Solid(Color::red());
    auto b = Solid(Color::blue());
    // Ten of a below ten of b by order: two batches of ten quads.
    for (int i = 0; i < 10; ++i) {
        MakeSprite("a", a, {-4.f + i * 0.5f, 1, 0}, 0.4f)->sortingOrder = 0;
        MakeSprite("b", b, {-4.f + i * 0.5f, -1, 0}, 0.4f)->sortingOrder = 1;
    }
    Platform::Step();
    DrawStats s = Platform::lastFrameStats();
    EXPECT_EQ(s.quads, 20);
    EXPECT_EQ(s.geometryCalls, 2);
    EXPECT_EQ(s.textureUploads, 2);
    // Interleaving the textures breaks the batches.
    int i = 0;
    for (auto* r : GameObject::FindObjectsOfType<SpriteRenderer>()) r->sortingOrder = i++;
    Platform::Step();
    s = Platform::lastFrameStats();
    EXPECT_EQ(s.geometryCalls, 20);
    EXPECT_EQ(s.textureUploads, 0);  // nothing changed since the upload
}

TEST_F(DrawTest, TextureUploadsOncePerApply) {
    MakeCamera();
    auto tex = Solid(Color::red());
    MakeSprite("s", tex, {0, 0, 0});
    Platform::Step();
    EXPECT_EQ(Platform::lastFrameStats().textureUploads, 1);
    tex->SetPixel(3, 3, Color::blue());  // not applied: the screen keeps the old pixels
    Platform::Step();
    EXPECT_EQ(Platform::lastFrameStats().textureUploads, 0);
    for (auto& p : tex->pixels32()) p = kGreen;
    tex->Apply();
    Platform::Step();
    EXPECT_EQ(Platform::lastFrameStats().textureUploads, 1);
    EXPECT_EQ(PixelAtWorld(Platform::CaptureScreen(), {0, 0, 0}), kGreen);
    Platform::Step();
    EXPECT_EQ(Platform::lastFrameStats().textureUploads, 0);
}

TEST_F(DrawTest, TextureDestroyedAfterDrawingIsReleased) {
    MakeCamera();
    SpriteRenderer* r = MakeSprite("s", Solid(Color::red()), {0, 0, 0});
    Platform::Step();
    r->sprite.reset();  // the texture dies here, its device texture with it
    Platform::Step();
    EXPECT_EQ(PixelAtWorld(Platform::CaptureScreen(), {0, 0, 0}), kBlack);
}

TEST_F(DrawTest, CamerasDrawInDepthOrderIntoTheirViewports) {
    Camera* left = MakeCamera();
    left->rect = {0, 0, 0.5f, 1};
    left->backgroundColor = Color::blue();
    GameObject* go = GameObject::Create("Right");
    go->transform()->setPosition({100, 0, -10});  // looks at nothing
    auto* right = go->AddComponent<Camera>();
    right->rect = {0.5f, 0, 0.5f, 1};
    right->backgroundColor = Color::green();
    MakeSprite("s", Solid(Color::red()), {0, 0, 0});
    Platform::Step();
    auto shot = Platform::CaptureScreen();
    EXPECT_EQ(Pixel(shot, {80, 120}), kRed);  // centre of the left viewport
    EXPECT_EQ(Pixel(shot, {10, 10}), kBlue);
    EXPECT_EQ(Pixel(shot, {240, 120}), kGreen);
}

TEST_F(DrawTest, PostProcessHookRewritesTheCameraImage) {
    Camera* cam = MakeCamera();
    MakeSprite("s", Solid(Color::red()), {0, 0, 0});
    int calls = 0;
    cam->onRenderImage = [&](RenderTexture& src, RenderTexture& dst) {
        ++calls;
        EXPECT_EQ(src.width(), 320);
        EXPECT_EQ(src.height(), 240);
        for (size_t i = 0; i < src.pixels32().size(); ++i) {
            Color32 c = src.GetPixels32()[i];
            dst.pixels32()[i] =
                Color32{uint8_t(255 - c.r), uint8_t(255 - c.g), uint8_t(255 - c.b), 255};
        }
    };
    Platform::Step();
    EXPECT_EQ(calls, 1);
    auto shot = Platform::CaptureScreen();
    EXPECT_EQ(PixelAtWorld(shot, {0, 0, 0}), (Color32{0, 255, 255, 255}));
    EXPECT_EQ(PixelAtWorld(shot, {4, 4, 0}), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(RenderTexture::pooledInUseCount(), 0);  // temporaries went back
}

TEST_F(DrawTest, CameraWithATargetTextureDrawsIntoIt) {
    Camera* cam = MakeCamera();
    cam->targetTexture = std::make_shared<RenderTexture>(64, 48);
    cam->backgroundColor = Color::green();
    MakeSprite("s", Solid(Color::red()), {0, 0, 0});
    Platform::Step();
    const Texture2D& t = *cam->targetTexture->texture();
    EXPECT_EQ(t.GetPixel32(32, 24), kRed);
    EXPECT_EQ(t.GetPixel32(2, 2), kGreen);
    // The screen shows nothing of it.
    EXPECT_EQ(Pixel(Platform::CaptureScreen(), {160, 120}), kBlack);
}

TEST_F(DrawTest, DrawPassesRunAfterTheCamerasInOrder) {
    MakeCamera();
    MakeSprite("s", Solid(Color::red()), {0, 0, 0}, 6);
    std::vector<int> ran;
    DrawPasses::Add(
        [&](RenderContext& ctx) {
            ran.push_back(2);
            ctx.DrawRect({150, 110, 20, 20}, Color::blue());  // over the sprite
        },
        10);
    const int first = DrawPasses::Add(
        [&](RenderContext& ctx) {
            ran.push_back(1);
            ctx.DrawRect({150, 110, 20, 20}, Color::green());
            ctx.SetClipRect(Rect(0, 0, 100, 100));
            ctx.DrawRect({0, 0, 320, 240}, Color::white());  // cut to the clip
        },
        0);
    auto tex = Solid(Color::green());
    DrawPasses::Add(
        [&](RenderContext& ctx) {
            const Vector2 corners[4] = {{250, 200}, {250, 230}, {280, 230}, {280, 200}};
            const Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            ctx.DrawQuad(tex.get(), corners, uvs, Color::white());
        },
        20);
    Platform::Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    auto shot = Platform::CaptureScreen();
    EXPECT_EQ(Pixel(shot, {160, 120}), kBlue);
    EXPECT_EQ(Pixel(shot, {50, 50}), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(shot, {300, 20}), kBlack);  // outside the clip and the sprite
    EXPECT_EQ(Pixel(shot, {265, 215}), kGreen);
    DrawPasses::Remove(first);
    EXPECT_EQ(DrawPasses::count(), 2);
}

TEST_F(DrawTest, LargeTextureOnAPhoneScreenDrawsWithoutSeams) {
    // A 1024-pixel picture filling a 2400 x 1080 screen: more than SDL's software rasteriser
    // can take in one triangle, so it is cut into cells. Half transparent, so a cell drawn
    // twice or a gap between cells would show.
    Platform::Shutdown();
    Open(2400, 1080);
    MakeCamera();
    SpriteRenderer* r = MakeSprite("big", Solid(Color::white(), 1024, 1024), {0, 0, 0}, 9.5f);
    r->color = Color(1, 1, 1, 0.5f);
    r->transform()->setEulerAngles({0, 0, 3});  // not axis-aligned either
    Platform::Step();
    auto shot = Platform::CaptureScreen();
    const Color32 want = PixelAtWorld(shot, {0, 0, 0});
    EXPECT_NEAR(want.r, 128, 2);
    int off = 0;
    for (int y = 200; y < 880; ++y)
        for (int x = 800; x < 1600; ++x)
            if (shot->GetPixel32(x, y) != want) ++off;
    EXPECT_EQ(off, 0);
}

TEST_F(DrawTest, ManySpritesDrawnInBandsLandWhereTheyShould) {
    // Hundreds of quads make the CPU target draw in bands of rows on several threads; every
    // sprite must still show its own colour, including those cut by band edges.
    Platform::Shutdown();
    Open(640, 480);
    MakeCamera();
    std::vector<std::pair<Vector3, Color32>> expect;
    for (int row = 0; row < 15; ++row)
        for (int col = 0; col < 20; ++col) {
            const Color c(col / 19.f, row / 14.f, 0.5f, 1);
            const Vector3 pos{-6.3f + col * 0.66f, -4.6f + row * 0.66f, 0};
            MakeSprite("s", Solid(c), pos, 0.6f);
            expect.emplace_back(pos, c.ToColor32());
        }
    // One large half-transparent sprite over everything, drawn last.
    SpriteRenderer* veil = MakeSprite("veil", Solid(Color::white()), {0, 0, 0}, 20);
    veil->sortingOrder = 1;
    veil->color = Color(1, 1, 1, 0.25f);
    Platform::Step();
    EXPECT_EQ(Platform::lastFrameStats().quads, 301);
    auto shot = Platform::CaptureScreen();
    for (const auto& [pos, c] : expect) {
        const Color32 got = PixelAtWorld(shot, pos);
        // c * 0.75 + white * 0.25
        EXPECT_NEAR(got.r, c.r * 0.75 + 64, 2) << pos.x << "," << pos.y;
        EXPECT_NEAR(got.g, c.g * 0.75 + 64, 2) << pos.x << "," << pos.y;
    }
}

TEST_F(DrawTest, MaterialEffectRunsOnceUntilSomethingChanges) {
    // A registered effect: swaps red and blue, adds the material's "_Green" to green.
    int runs = 0;
    Shader::Register(
        "Test/Swap", [&](const Texture2D& src, RenderTexture& dst, const Material& m, int) {
            ++runs;
            for (size_t i = 0; i < dst.pixels32().size(); ++i) {
                const Color32 c = src.GetPixels32()[i];
                dst.pixels32()[i] =
                    Color32{c.b, uint8_t(std::min(255.f, c.g + m.GetFloat("_Green"))), c.r, c.a};
            }
        });
    MakeCamera();
    auto tex = Solid(Color::red());
    SpriteRenderer* a = MakeSprite("a", tex, {-2, 0, 0});
    SpriteRenderer* b = MakeSprite("b", tex, {2, 0, 0});
    auto m = std::make_shared<Material>("Test/Swap");
    a->material = m;
    b->material = m;
    Platform::RunFrames(3);
    EXPECT_EQ(runs, 1);  // one texture, one material: one run for both sprites, all frames
    auto shot = Platform::CaptureScreen();
    EXPECT_EQ(PixelAtWorld(shot, {-2, 0, 0}), kBlue);
    EXPECT_EQ(PixelAtWorld(shot, {2, 0, 0}), kBlue);
    m->SetFloat("_Green", 255);
    Platform::Step();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(PixelAtWorld(Platform::CaptureScreen(), {2, 0, 0}), (Color32{0, 255, 255, 255}));
    for (auto& p : tex->pixels32()) p = kGreen;
    tex->Apply();
    Platform::Step();
    EXPECT_EQ(runs, 3);
    Shader::Unregister("Test/Swap");
    Platform::Step();  // no effect any more: drawn plainly
    EXPECT_EQ(PixelAtWorld(Platform::CaptureScreen(), {2, 0, 0}), kGreen);
}

TEST_F(DrawTest, NoCameraShowsBlack) {
    MakeSprite("s", Solid(Color::red()), {0, 0, 0});
    Platform::Step();
    EXPECT_EQ(Pixel(Platform::CaptureScreen(), {160, 120}), kBlack);
}

// The CPU device draws what it recorded whenever it must (a texture about to change, a read):
// the clip set before such a moment still cuts what is drawn after it.
TEST_F(DrawTest, AClipHoldsAcrossADrawingForcedPartWay) {
    struct Case {
        const char* between;
        std::function<void(RenderContext&, Texture2D&)> act;
    };
    const Case cases[] = {
        {"nothing", [](RenderContext&, Texture2D&) {}},
        {"a read", [](RenderContext& ctx, Texture2D&) { ctx.ReadPixels(Rect(0, 0, 1, 1)); }},
        {"a texture changed and drawn again",
         [](RenderContext& ctx, Texture2D& t) {
             t.Apply();
             const Vector2 c[4] = {{60, 40}, {60, 41}, {61, 41}, {61, 40}};
             const Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
             ctx.DrawQuad(&t, c, uv, Color::white());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between);
        RenderContext ctx(64, 48);
        auto used = Solid(Color::green());
        const Vector2 dot[4] = {{60, 40}, {60, 41}, {61, 41}, {61, 40}};
        const Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        ctx.DrawQuad(used.get(), dot, uv, Color::white());  // uploaded before the clip
        ctx.Fill(Rect(0, 0, 64, 48), Color::black());
        ctx.SetClipRect(Rect(0, 0, 20, 20));
        c.act(ctx, *used);
        // A texture the device has not seen (point sampled: made and set up on the spot).
        auto red = Solid(Color::red());
        const Vector2 quad[4] = {{10, 10}, {10, 30}, {30, 30}, {30, 10}};
        ctx.DrawQuad(red.get(), quad, uv, Color::white());
        const auto px = ctx.ReadPixels(Rect(0, 0, 64, 48));
        EXPECT_EQ(px[15 * 64 + 15], kRed) << "inside the clip";
        EXPECT_EQ(px[25 * 64 + 25], kBlack) << "outside the clip";
    }
}

}  // namespace
}  // namespace engine::testing
