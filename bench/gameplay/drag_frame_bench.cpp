// One whole frame of the game scene on the headless platform, measured frame by frame (median,
// 90th percentile, and the CPU time of all threads): input, the board's ProcessPuzzle,
// the tray, the camera and the drawing on the software renderer, with 294 pieces of which 150
// are in the tray, on a portrait phone (1080 x 2400), while the player drags a piece.
// BM_WindowFrameWhileDragging runs the same game in a real window on an Xvfb screen of its own,
// presenting included, with the CPU renderer (a window without a GPU).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/scene_list.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "board/puzzle_piece.h"
#include "content/demo_pictures.h"
#include "content/money_manager.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/platform/headless_input.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/rect_transform.h"
#include "gameplay/game_controller.h"
#include "scenes/test_scene.h"
#include "server/local_server.h"

namespace {

using engine::Vector2;
using engine::Vector3;

board::PuzzleController* Board() {
    engine::GameObject* root = engine::GameObject::FindWithTag("Puzzle_Main");
    return root ? root->GetComponent<board::PuzzleController>() : nullptr;
}

Vector2 ScreenOf(Vector3 world) {
    const Vector3 s = engine::Camera::main()->WorldToScreenPoint(world);
    return {s.x, s.y};
}

bool Parked(const board::PuzzleController& pc, int id) {
    return std::find(pc.parkedPieces.begin(), pc.parkedPieces.end(), id) != pc.parkedPieces.end();
}

// User and system time of every thread of the process so far.
double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// A fresh data directory with a picture under "Path", the game scene on a portrait phone, and a
// 294-piece game started from its set-up screen.
class GameInProgress {
  public:
    // window: a real window on the display in DISPLAY, drawn on the CPU; else headless.
    // allInTray: every piece stays in the tray and none is picked up.
    bool Open(std::string* error, bool window = false, bool allInTray = false) {
        engine::Log::SetEcho(false);
        engine::World::Reset();
        engine::Input::Reset();
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("tessellar-gamebench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
        engine::Files::SetPersistentDataPath(dataDir_.string());
        engine::Prefs::Reload();
        engine::Prefs::DeleteAll();
        Server::LocalServer::ResetMemory();
        content::MoneyManager::_money = -1;

        const std::string picture = (dataDir_ / "picture.png").string();
        auto tex = content::MakeDemoPicture(2100, 1400, content::DemoPattern::Mixed, 5, "picture");
        if (!engine::Files::WriteAllBytes(picture, tex->EncodeToPNG())) {
            *error = "cannot write the picture";
            return false;
        }
        engine::Prefs::SetString("Path", "file://" + picture);
        app::RegisterScenes();

        engine::PlatformOptions o;
        o.backend = window ? engine::BackendKind::Sdl : engine::BackendKind::Headless;
        o.width = 1080;
        o.height = 2400;
        o.dpi = 400;
        o.touchScreen = true;
        o.forceSoftware = true;
        if (!engine::Platform::Init(o, error)) return false;
        if (window) {
            // A phone, as the headless run is.
            engine::Input::SetTouchSupported(true);
            engine::Application::SetMobilePlatform(true);
        }
        engine::SceneManager::LoadSceneImmediate(scenes::kTestSceneName);
        engine::Platform::RunFrames(60);  // the carousel settles on its first panel

        // A phone's carousel stops at 150 pieces; the grid is set the way a settled panel sets it.
        auto* generator = engine::GameObject::FindObjectOfType<board::PuzzleGenerator_Runtime>();
        if (!generator) {
            *error = "no generator in the scene";
            return false;
        }
        generator->rows = 14;
        generator->cols = 21;
        engine::GameObject* start = engine::GameObject::Find("StartButton");
        if (!start) {
            *error = "no start button";
            return false;
        }
        const engine::Rect r = engine::RectTransform::Of(start)->worldRect();
        const Vector2 at{r.x + r.width / 2, r.y + r.height / 2};
        engine::HeadlessInput::TouchBegin(0, at);
        engine::Platform::Step();
        engine::HeadlessInput::TouchEnd(0, at);
        engine::Platform::Step();
        for (int i = 0; i < 600 && !Board(); ++i) engine::Platform::Step();
        engine::Platform::RunFrames(90);  // the tray fills and the camera settles
        board::PuzzleController* pc = Board();
        if (!pc || pc->pieces.size() != 294) {
            *error =
                "the 294-piece puzzle did not start (" +
                (pc ? std::to_string(pc->pieces.size()) + " pieces)" : std::string("no board)"));
            return false;
        }
        if (allInTray) return true;
        return LeaveInTray(*pc, 150, error) && GrabPiece(*pc, error);
    }

    // Puts every tray piece but `keep` on the board above the strip, the way pieces dragged out
    // of it end up, and lets the tray re-lay its row.
    bool LeaveInTray(board::PuzzleController& pc, size_t keep, std::string* error) {
        engine::Camera* cam = engine::Camera::main();
        std::vector<int> out(pc.parkedPieces.begin() + static_cast<long>(keep),
                             pc.parkedPieces.end());
        for (size_t i = 0; i < out.size(); ++i) {
            board::PuzzlePiece& p = *pc.pieces[static_cast<size_t>(out[i])];
            // A loose scatter over the board area, 12 to a row.
            const float sx = 110.f + 860.f * static_cast<float>(i % 12) / 11.f;
            const float sy = 800.f + 1250.f * static_cast<float>(i / 12) / 11.f;
            const Vector3 w = cam->ScreenToWorldPoint(Vector3(sx, sy, 0));
            const Vector3 at = p.transform->position();
            p.transform->setPosition(Vector3(w.x, w.y, at.z));
        }
        engine::Platform::RunFrames(60);
        if (pc.parkedPieces.size() != keep) {
            *error = "the tray kept " + std::to_string(pc.parkedPieces.size()) + " pieces, not " +
                     std::to_string(keep);
            return false;
        }
        return true;
    }

    // A finger down on a loose piece near the middle of the screen, moved until the board has
    // picked it up.
    bool GrabPiece(board::PuzzleController& pc, std::string* error) {
        int best = -1;
        float bestDistance = 1e9f;
        for (int id : pc.movedPieces) {
            if (Parked(pc, id)) continue;
            const Vector2 s =
                ScreenOf(board::PieceBounds(*pc.pieces[static_cast<size_t>(id)]).center);
            const float d = std::hypot(s.x - 540.f, s.y - 1400.f);
            if (d < bestDistance) {
                bestDistance = d;
                best = id;
            }
        }
        if (best < 0) {
            *error = "no loose piece on the board";
            return false;
        }
        finger_ = ScreenOf(board::PieceBounds(*pc.pieces[static_cast<size_t>(best)]).center);
        centre_ = finger_;
        engine::HeadlessInput::TouchBegin(0, finger_);
        engine::Platform::Step();
        for (int i = 0; i < 10 && !pc.GetCurrentPiece(); ++i) Move(1);
        if (!pc.GetCurrentPiece()) {
            *error = "the board did not pick the piece up";
            return false;
        }
        return true;
    }

    // The finger goes round a circle of 250 px about where it took the piece, a few degrees a
    // frame, as a player carries a piece about the board. Without drawing, the frame is the
    // platform's step minus its draw hook and present: what the game's components cost on their
    // own.
    void Move(int frame, bool draw = true) {
        angle_ += 0.06f * static_cast<float>(frame);
        finger_ = centre_ + Vector2(250.f * std::sin(angle_), 250.f * (1.f - std::cos(angle_)));
        engine::HeadlessInput::TouchMove(0, finger_);
        if (draw) {
            engine::Platform::Step();
            return;
        }
        engine::Backend& b = *engine::Platform::backend();
        engine::FrameHooks hooks;
        hooks.gatherInput = [&b] {
            b.PollEvents();
            engine::Input::BeginFrame();
            engine::WebRequest::PumpAll();
        };
        engine::World::RunFrame(b.NextFrameDelta(), hooks);
    }

    // A finger on the tray's strip (along the bottom of a portrait phone) swiping it to and
    // fro: every piece in it moves each frame.
    void SwipeTray() {
        if (!swiping_) {
            finger_ = Vector2(800.f, 150.f);
            engine::HeadlessInput::TouchBegin(0, finger_);
            swiping_ = true;
        } else {
            angle_ += 0.08f;
            finger_ = Vector2(540.f + 300.f * std::cos(angle_), 150.f);
            engine::HeadlessInput::TouchMove(0, finger_);
        }
        engine::Platform::Step();
    }

    void Close() {
        engine::Application::targetFrameRate = 60;
        if (engine::Platform::initialized()) {
            engine::HeadlessInput::TouchEnd(0, finger_);
            engine::Platform::Step();
            engine::Platform::Shutdown();
        }
        engine::World::Reset();
        engine::Input::Reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }

  private:
    std::filesystem::path dataDir_;
    Vector2 finger_{0, 0};
    Vector2 centre_{0, 0};
    float angle_ = 0;
    bool swiping_ = false;
};

// Frames of a dragged piece, measured one by one: median, 90th percentile, and the CPU time of
// all threads per frame.
void MeasureDrag(benchmark::State& state, GameInProgress& game, bool draw) {
    board::PuzzleController* pc = Board();
    std::vector<double> ms;
    ms.reserve(static_cast<size_t>(state.max_iterations));
    const double cpu0 = ProcessCpuMs();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        game.Move(1, draw);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    if (!pc->GetCurrentPiece()) state.SkipWithError("the piece was dropped during the run");
    // The rasteriser's band threads make the wall time depend on how busy the machine is; the
    // CPU time of all threads together is what one frame costs on a single core.
    state.counters["all_threads_cpu_ms"] =
        (ProcessCpuMs() - cpu0) / static_cast<double>(std::max<size_t>(1, ms.size()));
    // To look at the frame being measured: TESSELLAR_BENCH_SCREENSHOT=/some/file.png
    if (const char* shot = std::getenv("TESSELLAR_BENCH_SCREENSHOT"); shot && draw)
        engine::Platform::Screenshot(shot);
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
    state.counters["tray"] = static_cast<double>(pc->parkedPieces.size());
    if (draw) state.counters["quads"] = engine::Platform::lastFrameStats().quads;
}

// range(0): 1 draws the frame (the whole frame), 0 leaves the drawing out.
void BM_GameFrameWhileDragging(benchmark::State& state) {
    const bool draw = state.range(0) != 0;
    GameInProgress game;
    std::string error;
    if (!game.Open(&error)) {
        state.SkipWithError(error.c_str());
        game.Close();
        return;
    }
    MeasureDrag(state, game, draw);
    game.Close();
}
BENCHMARK(BM_GameFrameWhileDragging)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("drawn")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(600);

// An X server of its own for the window, on a screen large enough for the phone's window. It
// picks a free display number itself (-displayfd) and is ended by its pid.
class Xvfb {
  public:
    bool Start(std::string* error) {
        int fds[2];
        if (pipe(fds) != 0) {
            *error = "no pipe for Xvfb";
            return false;
        }
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                              "1200x2600x24", "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned =
            posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            pid_ = -1;
            *error = "Xvfb is not installed (apt-get install xvfb): no window to measure";
            return false;
        }
        // The display number arrives once the server accepts clients; EOF means it died.
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) {
            *error = "Xvfb did not start";
            Stop();
            return false;
        }
        const char* old = std::getenv("DISPLAY");
        if (old) oldDisplay_ = old;
        hadDisplay_ = old != nullptr;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (hadDisplay_)
            setenv("DISPLAY", oldDisplay_.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    ~Xvfb() { Stop(); }

  private:
    pid_t pid_ = -1;
    std::string oldDisplay_;
    bool hadDisplay_ = false;
};

// range(0): 0 drags a piece over the board (150 pieces in the tray), 1 swipes a tray that holds
// all 294 (every frame redrawn in full).
void BM_WindowFrameWhileDragging(benchmark::State& state) {
    const bool tray = state.range(0) != 0;
    Xvfb x;
    std::string error;
    if (!x.Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The X11 driver on that screen, whatever a headless run of the suite set.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    GameInProgress game;
    if (!game.Open(&error, /*window=*/true, /*allInTray=*/tray)) {
        state.SkipWithError(error.c_str());
        game.Close();
        return;
    }
    // Frames as fast as they come: the game scene paces a window to 60 Hz, which would hide
    // the frame's own time.
    engine::Application::targetFrameRate = 0;
    if (tray) {
        std::vector<double> ms;
        const double cpu0 = ProcessCpuMs();
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            game.SwipeTray();
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
        }
        state.counters["all_threads_cpu_ms"] =
            (ProcessCpuMs() - cpu0) / static_cast<double>(std::max<size_t>(1, ms.size()));
        std::sort(ms.begin(), ms.end());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
        state.counters["tray"] = static_cast<double>(Board()->parkedPieces.size());
    } else {
        MeasureDrag(state, game, true);
    }
    game.Close();
}
BENCHMARK(BM_WindowFrameWhileDragging)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("all_in_tray")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(600);

}  // namespace
