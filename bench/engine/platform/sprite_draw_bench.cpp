// 2000 sprites of 4 textures drawn every frame on the software renderer at 1920 x 1080, the
// headless backend's whole frame (update, sort, batch, rasterise). Reports frames per second.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/soft_raster.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace {

using namespace engine;

// Texture k of the four: 8-texel checks of an opaque colour and a dark, partly transparent one.
Color32 patternTexel(int k, int x, int y) {
    const bool on = ((x / 8) + (y / 8) + k) % 2 == 0;
    return on ? Color32{uint8_t(60 * k), 200, uint8_t(255 - 60 * k), 255}
              : Color32{30, 30, 30, 200};
}
constexpr int kTextureSide = 64;

TexturePtr makeTexture(int k) {
    const int n = kTextureSide;
    auto t = std::make_shared<Texture2D>(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            t->pixels32()[static_cast<size_t>(y) * n + x] = patternTexel(k, x, y);
    t->Apply();
    return t;
}

void BM_Draw2000Sprites(benchmark::State& state) {
    Log::SetEcho(false);
    World::Reset();
    PlatformOptions o;
    o.backend = BackendKind::Headless;
    o.width = 1920;
    o.height = 1080;
    o.drawEveryFrame = true;  // the sprites stand still: measure drawing them all the same
    if (!Platform::Init(o)) {
        state.SkipWithError("no headless backend");
        return;
    }
    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->setTag("MainCamera");
    camObj->transform()->setPosition({0, 0, -10});
    camObj->AddComponent<Camera>()->orthographicSize = 5.4f;  // 100 px per unit

    TexturePtr textures[4] = {makeTexture(0), makeTexture(1), makeTexture(2), makeTexture(3)};
    Random::InitState(7);
    const bool tilted = state.range(0) != 0;
    for (int i = 0; i < 2000; ++i) {
        GameObject* go = GameObject::Create("s");
        go->transform()->setPosition(
            {Random::Range(-9.f, 9.f), Random::Range(-5.f, 5.f), -0.001f * static_cast<float>(i)});
        if (tilted) go->transform()->setEulerAngles({0, 0, Random::Range(0.f, 360.f)});
        auto* r = go->AddComponent<SpriteRenderer>();
        // 0.8 units = 80 x 80 screen pixels each; textures interleave as pieces do.
        r->sprite = Sprite::Create(textures[i % 4], Rect(0, 0, 64, 64), {0.5f, 0.5f}, 80.f);
    }
    Platform::Step();  // uploads

    for (auto _ : state) Platform::Step();

    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["batches"] = Platform::lastFrameStats().geometryCalls;
    Platform::Shutdown();
    World::Reset();
}
BENCHMARK(BM_Draw2000Sprites)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("turned")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same picture on the CPU rasteriser alone, on one thread: the per-pixel cost without the
// frame loop or the band threads (whose figure depends on how busy the machine is).
void BM_Rasterise2000SpritesOneThread(benchmark::State& state) {
    const int w = 1920, h = 1080, n = kTextureSide;
    std::vector<Color32> pixels[4];
    SoftTexture textures[4];
    for (int k = 0; k < 4; ++k) {
        pixels[k].resize(static_cast<size_t>(n) * n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                pixels[k][static_cast<size_t>(n - 1 - y) * n + x] = patternTexel(k, x, y);
        textures[k].pixels = pixels[k].data();
        textures[k].width = n;
        textures[k].height = n;
    }
    Random::InitState(7);
    const bool tilted = state.range(0) != 0;
    std::vector<SoftVertex> verts;
    for (int i = 0; i < 2000; ++i) {
        const float cx = Random::Range(60.f, 1860.f), cy = Random::Range(40.f, 1040.f);
        const float a = tilted ? Random::Range(0.f, 6.2831853f) : 0.f;
        const float c = std::cos(a) * 40.f, s = std::sin(a) * 40.f;
        const float dx[4] = {-1, -1, 1, 1}, dy[4] = {1, -1, -1, 1};
        const float u[4] = {0, 0, 1, 1}, v[4] = {1, 0, 0, 1};
        for (int k = 0; k < 4; ++k)
            verts.push_back({cx + dx[k] * c - dy[k] * s, cy + dx[k] * s + dy[k] * c, u[k], v[k],
                             255, 255, 255, 255});
    }
    std::vector<uint32_t> target(static_cast<size_t>(w) * h);
    SoftRaster r;
    r.SetTarget(target.data(), w, h, w);
    for (auto _ : state) {
        r.Fill(0, 0, w, h, 0xFF000000u);
        for (int i = 0; i < 2000; ++i) {
            const int idx[6] = {4 * i, 4 * i + 1, 4 * i + 2, 4 * i, 4 * i + 2, 4 * i + 3};
            r.DrawTriangles(verts.data(), idx, 6, &textures[i % 4]);
        }
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Rasterise2000SpritesOneThread)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("turned")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
