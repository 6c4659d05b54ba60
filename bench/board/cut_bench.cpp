// Cutting a generated 4000 x 3000 picture into 6 (3 x 2), 294 (21 x 14) and 1225 (35 x 35) pieces:
// the whole CreatePuzzleFromImage (codes, masks, textures, piece objects, Prepare) and the pixel
// work alone. Counters: peak_MB is the process's peak resident memory while the case ran
// (the 48 MB picture included), pieces_MB the piece textures of one puzzle, page_faults the
// minor page faults of one cut (each first touch of a 4 KB page of new memory is one).
//
// The CPU column is the time of all threads together (the pixel work runs on several).
// The "fresh" cases start each cut with a new generator, as a new game scene does, and hand the
// freed memory back to the system first, so every cut faults its texture pages in anew like
// the one cut of a game; the others cut again and again with one generator, which frees the
// previous puzzle's pieces at the start of the next cut, and reuse those pages (the heap is told
// to keep freed pages), which leaves the pixel work itself.
#include <benchmark/benchmark.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <sys/resource.h>

#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "board/piece_cutter.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "content/demo_pictures.h"
#include "engine/core/log.h"
#include "engine/render/image_ops.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "tools/knob_art.h"

namespace {

const engine::TexturePtr& BenchPicture() {
    static const engine::TexturePtr picture =
        content::MakeDemoPicture(4000, 3000, content::DemoPattern::Mixed, 7, "bench");
    return picture;
}

engine::TexturePtr Knob() {
    const tools::KnobPicture knob = tools::DrawKnob(tools::KnobShape::Smooth);
    auto texture = std::make_shared<engine::Texture2D>(knob.width, knob.height);
    for (size_t i = 0; i < knob.alpha.size(); ++i)
        texture->pixels32()[i] = {255, 255, 255, knob.alpha[i]};
    texture->Apply();
    return texture;
}

// Linux: VmHWM is the peak resident set; writing 5 to clear_refs starts a new peak.
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
long MinorPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}
double PeakMemoryMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Returns the heap's free pages to the system (glibc), so the next allocations are new pages.
void ReleaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Without the fresh cases' explicit release, freed pages stay with the process: by default
// glibc gives the top of the heap back as soon as a puzzle's worth of it is free, and whether a
// cut found its pages again would depend on what else happened to lie above them.
[[maybe_unused]] const bool kKeepFreedPages = [] {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    return true;
}();

void BM_CreatePuzzleFromImage(benchmark::State& state) {
    const int cols = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    const bool fresh = state.range(2) != 0;
    engine::Log::SetEcho(false);
    const engine::TexturePtr& picture = BenchPicture();
    engine::World::Reset();
    const engine::TexturePtr knob = Knob();
    auto newGenerator = [&] {
        auto* g =
            engine::GameObject::Create("Generator")->AddComponent<board::PuzzleGenerator_Runtime>();
        g->smooth = g->subElement = knob;
        return g;
    };
    board::PuzzleGenerator_Runtime* generator = newGenerator();
    ResetPeakMemory();
    double piecesMB = 0;
    long faults = 0;
    long cuts = 0;
    for (auto _ : state) {
        generator->cols = cols;
        generator->rows = rows;
        const long faultsBefore = MinorPageFaults();
        board::PuzzleController* controller = generator->CreatePuzzleFromImage(picture);
        faults += MinorPageFaults() - faultsBefore;
        ++cuts;
        if (!controller) {
            state.SkipWithError("no puzzle");
            break;
        }
        state.PauseTiming();
        piecesMB = 0;
        for (const board::PuzzleElement& e : generator->puzzleGrid())
            piecesMB += 4.0 * e.texture->width() * e.texture->height() / (1024.0 * 1024.0);
        engine::DestroyImmediate(controller->gameObject());
        if (fresh) {
            // A new game scene: the generator goes with the last puzzle's pieces it keeps.
            engine::DestroyImmediate(generator->gameObject());
            generator = newGenerator();
        }
        engine::World::RunFrame(0);  // the grid objects go with their controllers
        if (fresh) ReleaseFreeMemory();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = PeakMemoryMB();
    state.counters["pieces_MB"] = piecesMB;
    state.counters["pieces"] = cols * rows;
    state.counters["page_faults"] = cuts ? static_cast<double>(faults) / cuts : 0;
    engine::World::Reset();
}
BENCHMARK(BM_CreatePuzzleFromImage)
    ->ArgNames({"cols", "rows", "fresh"})
    ->Args({3, 2, 0})
    ->Args({21, 14, 0})
    ->Args({35, 35, 0})
    ->Args({3, 2, 1})
    ->Args({21, 14, 1})
    ->Args({35, 35, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Only the pixel work: edge codes fixed, masks shared per code combination, textures filled.
void BM_CutPieces(benchmark::State& state) {
    const int cols = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    const engine::TexturePtr& picture = BenchPicture();
    const engine::TexturePtr knob = Knob();
    const auto rotated =
        engine::ImageOps::Rotate90(knob->GetPixels32(), knob->width(), knob->height(), false);
    std::map<std::array<int, 4>, board::PuzzleElement> prototypes;
    std::vector<board::PuzzleElement> grid;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            // A fixed checkerboard of tabs and blanks; one mask per code combination.
            const int s = (i + j) % 2 == 0 ? 1 : -1;
            const std::array<int, 4> codes{i == 0 ? 0 : -s, j == 0 ? 0 : -s, i == rows - 1 ? 0 : s,
                                           j == cols - 1 ? 0 : s};
            auto it = prototypes.find(codes);
            if (it == prototypes.end())
                it = prototypes
                         .emplace(codes,
                                  board::PuzzleElement(codes[0], codes[1], codes[2], codes[3], 200,
                                                       *knob, knob->GetPixels32(), rotated))
                         .first;
            grid.push_back(it->second);
        }
    for (auto _ : state) {
        std::string error;
        if (!board::CutPieces(*picture, cols, rows, 200, grid, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(grid.front().texture.get());
    }
    state.counters["pieces"] = cols * rows;
}
BENCHMARK(BM_CutPieces)
    ->Args({3, 2})
    ->Args({21, 14})
    ->Args({35, 35})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
