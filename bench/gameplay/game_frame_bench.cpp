// One whole frame of the game scene on a portrait phone (1080 x 2400, software drawing): a
// 294-piece puzzle with 150 pieces in the tray and 144 loose on the board, a finger dragging a
// piece across the board. The frame covers input, the board controller, the tray, the camera
// controller, the UI and the CPU rasteriser.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/scene_list.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "board/puzzle_move_controller.h"
#include "board/puzzle_piece.h"
#include "content/demo_pictures.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/platform/headless_input.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "gameplay/game_controller.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/runtime_generation.h"
#include "scenes/test_scene.h"

namespace {

using engine::Vector2;
using engine::Vector3;

// Plays the real game up to a fixed mid-game state, then times single engine steps while a held
// finger moves. OpenGame drives the global engine through picture, set-up, generation and tray
// emptying, and returns early with ok still false when a checked step fails. The benchmark
// measures only when ok is set, continuing from the finger position left in Scene, and tears the
// engine down on both paths. The pc pointer refers into the live scene, so it has to be read
// before that teardown.
struct Scene {
    std::filesystem::path dir;
    board::PuzzleController* pc = nullptr;
    Vector2 finger;
    bool ok = false;
};

Scene OpenGame() {
    Scene s;
    // The process id keeps benchmark processes running at once out of each other's directory.
    s.dir = std::filesystem::temp_directory_path() /
            ("tessellar-frame-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(s.dir);
    std::filesystem::create_directories(s.dir);
    engine::Files::SetPersistentDataPath(s.dir.string());
    engine::Prefs::Reload();
    // Has to precede SetString below, or the picture path would be wiped with the rest.
    engine::Prefs::DeleteAll();
    engine::Log::SetEcho(false);
    const std::string picture = (s.dir / "picture.png").string();
    auto tex = content::MakeDemoPicture(2100, 1400, content::DemoPattern::Mixed, 3, "picture");
    if (!engine::Files::WriteAllBytes(picture, tex->EncodeToPNG())) return s;
    engine::Prefs::SetString("Path", "file://" + picture);

    engine::PlatformOptions o;
    o.backend = engine::BackendKind::Headless;
    o.width = 1080;
    o.height = 2400;
    o.dpi = 400;
    o.touchScreen = true;
    if (!engine::Platform::Init(o)) return s;
    app::RegisterScenes();
    engine::SceneManager::LoadSceneImmediate(scenes::kTestSceneName);
    engine::Platform::RunFrames(3);

    // 294 pieces, as the tablet's last carousel panel sets them.
    auto* gen = engine::GameObject::FindObjectOfType<board::PuzzleGenerator_Runtime>();
    auto* setup = engine::GameObject::FindObjectOfType<gameplay::RuntimeGeneration>();
    if (!gen || !setup) return s;
    // 14 x 21 = 294, the count checked further down; both are set before GeneratePuzzle is called.
    gen->rows = 14;
    gen->cols = 21;
    // As the set-up screen's start button does.
    gameplay::GenerateUIController::Instance()->ShowCanvas("Game");
    setup->GeneratePuzzle();
    // Generation is spread over frames, so this polls for up to 600 steps. Running out does not
    // return here; the later checks decide.
    for (int i = 0; i < 600; ++i) {
        engine::Platform::Step();
        auto* gc = engine::GameObject::FindObjectOfType<gameplay::GameController>(true);
        if (gc && gc->enabled() && gc->puzzle) break;
    }
    engine::Platform::RunFrames(30);
    engine::GameObject* root = engine::GameObject::FindWithTag("Puzzle_Main");
    if (!root) return s;
    s.pc = root->GetComponent<board::PuzzleController>();
    auto* tray = root->GetComponent<board::PuzzleMoveController>();
    if (!s.pc || !tray || s.pc->pieces.size() != 294) return s;

    // 144 pieces out of the tray, spread over the board area above it.
    engine::Camera* cam = engine::Camera::main();
    // A fixed seed gives the same scatter on each run.
    engine::Random::InitState(5);
    // A copy of the ids, because the loop erases from parkedPieces and would invalidate iterators
    // into it.
    std::vector<int> out(s.pc->parkedPieces.begin(), s.pc->parkedPieces.begin() + 144);
    for (int id : out) {
        tray->detachObject(id);
        auto& parked = s.pc->parkedPieces;
        // Erasing by value does nothing if the id is already gone from the list.
        parked.erase(std::remove(parked.begin(), parked.end(), id), parked.end());
        const Vector3 w = cam->ScreenToWorldPoint(
            Vector3(engine::Random::Range(80.f, 1000.f), engine::Random::Range(700.f, 2000.f), 0));
        auto& t = *s.pc->pieces[static_cast<size_t>(id)]->transform;
        // Only x and y come from the random screen point; the piece keeps its own depth.
        t.setPosition(Vector3(w.x, w.y, t.position().z));
    }
    tray->Repark(0);
    engine::Platform::RunFrames(30);

    // A finger on one of the board pieces, held.
    const int held = out.front();
    const Vector3 c = board::PieceBounds(*s.pc->pieces[static_cast<size_t>(held)]).center;
    const Vector3 sc = cam->WorldToScreenPoint(c);
    s.finger = {sc.x, sc.y};
    engine::HeadlessInput::TouchBegin(0, s.finger);
    engine::Platform::RunFrames(2);
    // 294 - 144 = 150 must remain parked, and the touch must have picked up a piece, though not
    // necessarily the one aimed at.
    s.ok = s.pc->GetCurrentPiece() != nullptr && s.pc->parkedPieces.size() == 150;
    return s;
}

void BM_GameFrame294Pieces150InTray(benchmark::State& state) {
    Scene s = OpenGame();
    if (!s.ok) {
        state.SkipWithError("the game scene did not reach the measured state");
    } else {
        int i = 0;
        std::vector<double> ms;
        for (auto _ : state) {
            // Back and forth across the board, a few pixels a frame.
            const float dx = ((i++ / 60) % 2 == 0 ? 6.f : -6.f);
            // Frames 0 to 59 add 6 pixels each, 360 in all, and the next 60 take them back, so 600
            // frames make five round trips. Since i is already incremented here, y starts with -2
            // and then alternates.
            s.finger = s.finger + Vector2(dx, 2.f * (i % 2 == 0 ? 1.f : -1.f));
            engine::HeadlessInput::TouchMove(0, s.finger);
            // The counters cover Step alone; the library's own time also includes the finger
            // arithmetic and bookkeeping.
            const auto t0 = std::chrono::steady_clock::now();
            engine::Platform::Step();
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
        }
        std::sort(ms.begin(), ms.end());
        // Indexing works because the samples are sorted: with 600, the median is ms[300] and the
        // 90th percentile ms[540].
        state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
        state.counters["p90_ms"] = ms.empty() ? 0 : ms[ms.size() * 9 / 10];
        state.counters["tray"] = static_cast<double>(s.pc->parkedPieces.size());
        state.counters["loose"] = static_cast<double>(s.pc->movedPieces.size());
    }
    // OpenGame can return before Init succeeds, hence the test.
    if (engine::Platform::initialized()) engine::Platform::Shutdown();
    engine::World::Reset();
    std::error_code ec;
    std::filesystem::remove_all(s.dir, ec);
}
BENCHMARK(BM_GameFrame294Pieces150InTray)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
