// The game scene in a real 1280 x 720 window while the player only looks at it: CPU time of all
// threads per second of wall clock, as a percentage of one core, over a few seconds of the
// loop the game runs (Platform::Step with its sleeping), on
//   SetUpScreen        the set-up screen, untouched
//   UntouchedBoard     a 24-piece game in progress, the clock running, no input
//   PausedBoard        the same game paused from the toolbar
//   DrawnEveryFrame    the untouched board drawn and presented every frame at 60 frames a
//                      second, as before frames that repeat the screen were dropped
// Counters: cpu_pct (of one core), frames_per_s (frames the scene ran), presented_per_s
// (frames drawn and shown). The window uses the display in DISPLAY or WAYLAND_DISPLAY when
// there is one (SDL's blocking wait for events), else SDL's dummy video driver (no display:
// the wait is a few milliseconds' sleep between looks).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/scene_list.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "content/demo_pictures.h"
#include "content/money_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/platform/platform.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/selectable.h"
#include "gameplay/game_controller.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/runtime_generation.h"
#include "scenes/test_scene.h"
#include "server/local_server.h"

namespace {

enum class Idle { SetUpScreen, UntouchedBoard, PausedBoard, DrawnEveryFrame };

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RunFor(double seconds) {
    const double end = WallSeconds() + seconds;
    while (WallSeconds() < end && engine::Platform::Step()) {
    }
}

gameplay::GameController* Controller() {
    return engine::GameObject::FindObjectOfType<gameplay::GameController>(true);
}

class IdleGame {
  public:
    ~IdleGame() {
        if (engine::Platform::initialized()) engine::Platform::Shutdown();
        engine::World::Reset();
        engine::Input::Reset();
        engine::Time::timeScale = 1;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    bool Open(Idle what, bool software, std::string* error) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        engine::Log::SetEcho(false);
        engine::World::Reset();
        engine::Input::Reset();
        dir_ = std::filesystem::temp_directory_path() /
               ("tessellar-idle-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::Files::SetPersistentDataPath(dir_.string());
        engine::Prefs::Reload();
        engine::Prefs::DeleteAll();
        Server::LocalServer::ResetMemory();
        content::MoneyManager::_money = -1;
        const std::string picture = (dir_ / "picture.png").string();
        auto tex = content::MakeDemoPicture(1200, 800, content::DemoPattern::Mixed, 5, "picture");
        if (!engine::Files::WriteAllBytes(picture, tex->EncodeToPNG())) {
            *error = "could not write the picture";
            return false;
        }
        engine::Prefs::SetString("Path", "file://" + picture);

        engine::PlatformOptions o;
        o.backend = engine::BackendKind::Sdl;
        o.width = 1280;
        o.height = 720;
        o.drawEveryFrame = what == Idle::DrawnEveryFrame;
        o.forceSoftware = software;
        if (!engine::Platform::Init(o, error)) return false;
        app::RegisterScenes();
        engine::SceneManager::LoadSceneImmediate(scenes::kTestSceneName);
        RunFor(0.5);
        if (what == Idle::SetUpScreen) return true;

        auto* gen = engine::GameObject::FindObjectOfType<board::PuzzleGenerator_Runtime>();
        auto* setup = engine::GameObject::FindObjectOfType<gameplay::RuntimeGeneration>();
        if (!gen || !setup) {
            *error = "no set-up screen";
            return false;
        }
        gen->rows = 4;
        gen->cols = 6;
        gameplay::GenerateUIController::Instance()->ShowCanvas("Game");
        setup->GeneratePuzzle();
        for (int i = 0; i < 600 && !(Controller() && Controller()->enabled()); ++i)
            engine::Platform::Step();
        if (!Controller() || !Controller()->enabled()) {
            *error = "the game did not start";
            return false;
        }
        RunFor(1.0);  // the tray fills, the camera settles
        if (what == Idle::PausedBoard) {
            engine::GameObject* pause = engine::GameObject::Find("PauseButton");
            auto* button = pause ? pause->GetComponent<engine::Button>() : nullptr;
            if (!button) {
                *error = "no pause button";
                return false;
            }
            button->onClick.Invoke();
            RunFor(0.5);
            if (engine::Time::timeScale != 0) {
                *error = "the game did not pause";
                return false;
            }
        }
        return true;
    }

  private:
    std::filesystem::path dir_;
};

void BM_IdleCpu(benchmark::State& state) {
    const auto what = static_cast<Idle>(state.range(0));
    IdleGame game;
    std::string error;
    if (!game.Open(what, state.range(1) != 0, &error)) {
        state.SkipWithError(("the scene did not reach the measured state: " + error).c_str());
        return;
    }
    RunFor(0.5);  // past the settling time after the last change
    constexpr double kSeconds = 4.0;
    double cpu = 0, wall = 0;
    int64_t frames = 0, presented = 0;
    for (auto _ : state) {
        const double c0 = ProcessCpuSeconds(), w0 = WallSeconds();
        const int64_t f0 = engine::Time::frameCount, p0 = engine::Platform::presentedFrames();
        RunFor(kSeconds);
        cpu += ProcessCpuSeconds() - c0;
        wall += WallSeconds() - w0;
        frames += engine::Time::frameCount - f0;
        presented += engine::Platform::presentedFrames() - p0;
    }
    state.counters["cpu_pct"] = wall > 0 ? 100.0 * cpu / wall : 0;
    state.counters["frames_per_s"] = wall > 0 ? static_cast<double>(frames) / wall : 0;
    state.counters["presented_per_s"] = wall > 0 ? static_cast<double>(presented) / wall : 0;
    state.SetLabel(engine::Platform::backend()->rendererName());
}
BENCHMARK(BM_IdleCpu)
    ->ArgNames({"state", "software"})
    ->ArgsProduct({{static_cast<int>(Idle::SetUpScreen), static_cast<int>(Idle::UntouchedBoard),
                    static_cast<int>(Idle::PausedBoard), static_cast<int>(Idle::DrawnEveryFrame)},
                   {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
