// Reopening a saved game: the real game process (build/release/app/tessellar, headless, a
// portrait phone) started on a data directory whose save holds a 294-piece game of a 4000 x 3000
// JPEG file with 144 pieces out of the tray, timed from the spawn to the log line the game
// writes after drawing its first playable frame. The save is made once, in this process, the
// way the game makes one (set-up screen, generation, pieces moved, GameController::Save); every
// iteration then starts a new game process on it, which resumes it as a player's start does.
// The process is stopped once the line is read, before it could rewrite the save.
//
// TESSELLAR_BENCH_APP names another game program to start instead of this build's.
// Counters: median_ms (the median of the spawn-to-line times; the time column is their mean),
// app_ms (the game's own figure, from its static start-up to the end of that frame),
// peak_MB (the game process's peak resident memory; the process is stopped right after the
// frame, so it is the start-up's peak).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/scene_list.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "board/puzzle_move_controller.h"
#include "content/demo_pictures.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/platform/platform.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "gameplay/game_controller.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/runtime_generation.h"
#include "scenes/test_scene.h"

extern char** environ;

namespace {

// A camera's JPEG: quality 90, 4:2:0, the rows top first as a file holds them.
bool WriteJpeg(const engine::Texture2D& picture, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width());
    cinfo.image_height = static_cast<JDIMENSION>(picture.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const int w = picture.width();
    std::vector<JSAMPLE> row(static_cast<size_t>(w) * 3);
    const auto& px = picture.GetPixels32();
    for (int y = picture.height() - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const engine::Color32 c = px[static_cast<size_t>(y) * w + x];
            row[static_cast<size_t>(x) * 3] = c.r;
            row[static_cast<size_t>(x) * 3 + 1] = c.g;
            row[static_cast<size_t>(x) * 3 + 2] = c.b;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

// The data directory with the saved game; empty when the game could not be made and saved.
std::filesystem::path PrepareSavedGame() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("tessellar-reopen-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto fail = [&dir] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        return std::filesystem::path();
    };
    engine::Files::SetPersistentDataPath(dir.string());
    engine::Prefs::Reload();
    engine::Prefs::DeleteAll();
    engine::Log::SetEcho(false);
    const std::string picture = (dir / "photo.jpg").string();
    if (!WriteJpeg(*content::MakeDemoPicture(4000, 3000, content::DemoPattern::Mixed, 7, "photo"),
                   picture))
        return fail();
    engine::Prefs::SetString("Path", "file://" + picture);

    engine::PlatformOptions o;
    o.backend = engine::BackendKind::Headless;
    o.width = 1080;
    o.height = 2400;
    o.dpi = 400;
    o.touchScreen = true;
    if (!engine::Platform::Init(o)) return fail();
    app::RegisterScenes();
    engine::SceneManager::LoadSceneImmediate(scenes::kTestSceneName);
    engine::Platform::RunFrames(3);
    bool saved = false;
    auto* gen = engine::GameObject::FindObjectOfType<board::PuzzleGenerator_Runtime>();
    auto* setup = engine::GameObject::FindObjectOfType<gameplay::RuntimeGeneration>();
    if (gen && setup) {
        gen->rows = 14;
        gen->cols = 21;
        gameplay::GenerateUIController::Instance()->ShowCanvas("Game");  // the start button
        setup->GeneratePuzzle();
        gameplay::GameController* gc = nullptr;
        for (int i = 0; i < 600 && !(gc && gc->enabled() && gc->puzzle); ++i) {
            engine::Platform::Step();
            gc = engine::GameObject::FindObjectOfType<gameplay::GameController>(true);
        }
        engine::Platform::RunFrames(10);
        board::PuzzleController* pc = gc ? gc->puzzle.get() : nullptr;
        auto* tray = pc ? pc->GetComponent<board::PuzzleMoveController>() : nullptr;
        if (pc && tray && pc->pieces.size() == 294 && pc->parkedPieces.size() >= 144) {
            // Pieces taken out of the tray, left where it dealt them: the save has loose pieces
            // to put back as well as a tray.
            const std::vector<int> out(pc->parkedPieces.begin(), pc->parkedPieces.begin() + 144);
            for (int id : out) {
                tray->detachObject(id);
                auto& parked = pc->parkedPieces;
                parked.erase(std::remove(parked.begin(), parked.end(), id), parked.end());
            }
            tray->Repark(0);
            engine::Platform::RunFrames(5);
            gc->Save();
            saved = true;
        }
    }
    engine::Platform::Shutdown();
    engine::World::Reset();
    engine::Prefs::Save();
    if (!saved) return fail();
    return dir;
}

struct Run {
    double seconds = 0;  // spawn to the line
    double appMs = 0;    // the game's own figure
    double peakMB = 0;
    std::string error;
};

// Starts the game on dir and reads its log until the playable line.
Run ReopenOnce(const std::filesystem::path& dir) {
    Run run;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        run.error = "no pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string dataDir = dir.string();
    // TESSELLAR_BENCH_APP runs another build of the game on the same save (before and after).
    const char* other = std::getenv("TESSELLAR_BENCH_APP");
    const std::string app = other && *other ? other : TESSELLAR_APP_PATH;
    std::vector<std::string> args = {app,       "--headless", "--frames", "3000",
                                     "--size",  "1080x2400",  "--dpi",    "400",
                                     "--touch", "--data-dir", dataDir};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        run.error = "cannot start " + app;
        return run;
    }
    const std::string marker = "The puzzle is playable: ";
    std::string seen;
    char buffer[4096];
    bool found = false;
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
        const size_t at = seen.find(marker);
        if (at != std::string::npos && seen.find('\n', at) != std::string::npos) {
            run.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // "G ms after the game began, P ms after the process started": the process's figure
            // (an older build wrote that one alone).
            const size_t end = seen.find('\n', at);
            const size_t comma = seen.find(", ", at);
            const size_t from = comma < end ? comma + 2 : at + marker.size();
            run.appMs = std::stod(seen.substr(from));
            found = true;
            break;
        }
    }
    ::kill(pid, SIGKILL);
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (!found) {
        const size_t tail = seen.size() > 600 ? seen.size() - 600 : 0;
        run.error = "the game never reported a playable puzzle: " + seen.substr(tail);
    }
    return run;
}

void BM_ReopenSavedGame294Pieces(benchmark::State& state) {
    // No screen and no sound card here, nor in the game processes, which inherit these.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Made once for all the runs, removed when the benchmark program ends.
    struct SavedGame {
        std::filesystem::path dir = PrepareSavedGame();
        ~SavedGame() {
            std::error_code ec;
            if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        }
    };
    static const SavedGame saved;
    const std::filesystem::path& dir = saved.dir;
    if (dir.empty()) {
        state.SkipWithError("the saved game could not be prepared");
        return;
    }
    std::vector<double> wallMs;
    std::vector<double> appMs;
    double peakMB = 0;
    for (auto _ : state) {
        const Run run = ReopenOnce(dir);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            break;
        }
        state.SetIterationTime(run.seconds);
        wallMs.push_back(run.seconds * 1000.0);
        appMs.push_back(run.appMs);
        peakMB = std::max(peakMB, run.peakMB);
    }
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["median_ms"] = median(wallMs);
    state.counters["app_ms"] = median(appMs);
    state.counters["peak_MB"] = peakMB;
}
BENCHMARK(BM_ReopenSavedGame294Pieces)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

}  // namespace
