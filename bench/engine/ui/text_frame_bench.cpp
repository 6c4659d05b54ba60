// A phone screen (1080 x 2400) of 100 labels in the four languages, the way a menu or a list
// shows them. Frames that change nothing must not lay out or rasterise a glyph again: compare
// the static frame with the one where every label changes its text each frame.
//   static/draw:1     the whole headless frame (update, layout, UI draw on the CPU)
//   static/draw:0     the frame without drawing (what the UI's own bookkeeping costs)
//   changing/draw:1   every label gets a new text each frame (layout and glyphs every frame)
//   texts:0           the same frame with no labels at all (clearing and presenting the screen)
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"

namespace {

using namespace engine;

std::vector<Text*> buildScreen() {
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    canvas->scaleMode = ScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1080, 1920};
    const char* words[] = {"Puzzle pieces", "Кусочки пазла", "퍼즐 조각", "パズルのピース"};
    const char* langs[] = {"en", "ru", "ko", "ja"};
    std::vector<Text*> texts;
    for (int i = 0; i < 100; ++i) {
        GameObject* go = GameObject::Create("Label", canvas->transform());
        auto* rt = RectTransform::Of(go);
        rt->setAnchors({0, 1}, {0, 1});
        rt->setPivot({0, 1});
        rt->setSizeDelta({260, 36});
        rt->setAnchoredPosition({20 + float(i % 4) * 265, -20 - float(i / 4) * 38});
        auto* t = go->AddComponent<Text>();
        t->text = std::string(words[i % 4]) + " " + std::to_string(i);
        t->language = langs[i % 4];
        t->fontSize = 24;
        t->alignment = TextAnchor::MiddleLeft;
        texts.push_back(t);
    }
    return texts;
}

void BM_HundredTexts(benchmark::State& state) {
    Log::SetEcho(false);
    World::Reset();
    PlatformOptions o;
    o.backend = BackendKind::Headless;
    o.width = 1080;
    o.height = 2400;
    o.dpi = 400;
    o.touchScreen = true;
    o.drawEveryFrame = true;  // a static frame is drawn, to measure what drawing it costs
    if (!Platform::Init(o)) {
        state.SkipWithError("no headless backend");
        return;
    }
    GameObject* cam = GameObject::Create("Main Camera");
    cam->setTag("MainCamera");
    cam->transform()->setPosition({0, 0, -10});
    cam->AddComponent<Camera>();
    const bool changing = state.range(0) != 0;
    const bool draw = state.range(1) != 0;
    std::vector<Text*> texts;
    if (state.range(2) != 0) texts = buildScreen();
    Platform::Step();  // first layout, glyphs and uploads
    int frame = 0;
    int uploads = 0;
    for (auto _ : state) {
        if (changing)
            for (size_t i = 0; i < texts.size(); ++i)
                texts[i]->text = "Label " + std::to_string(i) + " / " + std::to_string(frame);
        ++frame;
        if (draw) {
            Platform::Step();
            uploads += Platform::lastFrameStats().textureUploads;
        } else {
            World::RunFrame(1.0 / 60, FrameHooks{[] { Input::BeginFrame(); }, {}});
        }
    }
    state.counters["uploads/frame"] = frame > 0 ? double(uploads) / frame : 0;
    Platform::Shutdown();
    World::Reset();
    DrawPasses::Clear();
}
BENCHMARK(BM_HundredTexts)
    ->Args({0, 1, 1})
    ->Args({0, 0, 1})
    ->Args({1, 1, 1})
    ->Args({0, 1, 0})
    ->ArgNames({"changing", "draw", "texts"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
