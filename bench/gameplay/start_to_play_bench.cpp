// What a player waits for between pressing Start on the set-up screen and the first frame of the
// game they can play: the picture read from its JPEG file and decoded, 294 pieces cut, the
// board built and laid out and the frame drawn, on the real game scene. Each run is a new game
// process (start_to_play_child), so the peak resident memory reported is that game's alone.
//
// range(0) x range(1): the photo's size; range(2): milliseconds the set-up screen is shown before
// Start is pressed (0: pressed on the first frame, which leaves no time to prepare anything).
// Counters: median_ms and max_ms of the press-to-playable time, peak_mb (median over the runs)
// and peak_mb_max.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/io/files.h"
#include "engine/render/texture2d.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchDir() {
    return fs::temp_directory_path() / "tessellar-start-to-play";
}

// A picture with what makes a photo cost its time to decode: smooth colour fields, edges, and
// fine grain everywhere (a flat or purely synthetic picture compresses to almost nothing).
std::string PhotoFile(int w, int h, std::string* error) {
    const fs::path file =
        BenchDir() / ("photo-" + std::to_string(w) + "x" + std::to_string(h) + ".jpg");
    std::error_code ec;
    if (fs::exists(file, ec) && fs::file_size(file, ec) > 0) return file.string();
    fs::create_directories(BenchDir(), ec);
    engine::Texture2D tex(w, h);
    std::vector<engine::Color32>& px = tex.pixels32();
    uint32_t grain = 12345;
    for (int y = 0; y < h; ++y) {
        const float fy = static_cast<float>(y) / static_cast<float>(h);
        for (int x = 0; x < w; ++x) {
            const float fx = static_cast<float>(x) / static_cast<float>(w);
            grain = grain * 1664525u + 1013904223u;
            const int n = static_cast<int>(grain >> 27) - 16;
            const float sky = 0.5f + 0.5f * std::sin(6.1f * fx + 2.3f * fy);
            const float hill = 0.5f + 0.5f * std::sin(17.f * fx * fy + 4.f * fy);
            const bool stone = std::hypot(fx - 0.62f, fy - 0.4f) < 0.18f;
            int r = static_cast<int>(60 + 150 * sky * (1 - fy) + 40 * hill) + n;
            int g = static_cast<int>(80 + 100 * hill + 50 * fy) + n;
            int b = static_cast<int>(90 + 140 * sky) + n;
            if (stone) {
                r = r / 2 + 70;
                g = g / 2 + 60;
                b = b / 3 + 40;
            }
            px[static_cast<size_t>(y) * w + x] =
                engine::Color32{static_cast<uint8_t>(std::clamp(r, 0, 255)),
                                static_cast<uint8_t>(std::clamp(g, 0, 255)),
                                static_cast<uint8_t>(std::clamp(b, 0, 255)), 255};
        }
    }
    const std::vector<uint8_t> jpg = tex.EncodeToJPG(90);
    if (jpg.empty() || !engine::Files::WriteAllBytes(file.string(), jpg)) {
        *error = "cannot write " + file.string();
        return {};
    }
    return file.string();
}

struct Run {
    double ms = 0;
    double peakMb = 0;
};

// One game process; false (with the reason) when it did not reach a playable frame.
bool RunChild(const std::string& picture, int thinkMs, Run* run, std::string* error) {
    const fs::path data = BenchDir() / ("data-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(data, ec);
    fs::create_directories(data, ec);
    int out[2];
    if (pipe(out) != 0) {
        *error = "pipe failed";
        return false;
    }
    const std::string think = std::to_string(thinkMs);
    const std::string dataDir = data.string();
    const pid_t pid = fork();
    if (pid < 0) {
        *error = "fork failed";
        return false;
    }
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(TESSELLAR_START_TO_PLAY_CHILD, TESSELLAR_START_TO_PLAY_CHILD, picture.c_str(),
              dataDir.c_str(), think.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    fs::remove_all(data, ec);
    const size_t at = text.find("start_to_play_ms=");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) {
        *error = "the game process failed (status " + std::to_string(status) + ")";
        return false;
    }
    run->ms = std::stod(text.substr(at + 17));
    run->peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_StartToPlayableFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const int thinkMs = static_cast<int>(state.range(2));
    std::string error;
    const std::string picture = PhotoFile(w, h, &error);
    if (picture.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<double> ms, mb;
    for (auto _ : state) {
        Run run;
        if (!RunChild(picture, thinkMs, &run, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        ms.push_back(run.ms);
        mb.push_back(run.peakMb);
    }
    state.counters["median_ms"] = Median(ms);
    state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
    state.counters["peak_mb"] = Median(mb);
    state.counters["peak_mb_max"] = *std::max_element(mb.begin(), mb.end());
    std::error_code ec;
    state.counters["file_mb"] = static_cast<double>(fs::file_size(picture, ec)) / (1 << 20);
}
BENCHMARK(BM_StartToPlayableFrame)
    ->Args({4000, 3000, 1500})
    ->Args({4000, 3000, 0})
    ->Args({8000, 6000, 1500})
    ->ArgNames({"w", "h", "setup_ms"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(7);

}  // namespace
