// Every snapshot filter over a 1080 x 2400 frame (a portrait phone), as the camera's
// post-process runs it each frame: source and destination are the frame's two pooled images,
// the filter takes and gives back its own temporaries. The goal is under 16 ms at the median
// for each; run with --benchmark_repetitions=9 --benchmark_report_aggregates_only=true for the
// median. The real-time column is the one to read: the filters run on every core;
// all_threads_ms is the CPU time of all threads an iteration, what a busy machine pays.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

#include "content/demo_pictures.h"
#include "engine/render/render_texture.h"
#include "snapshot/snapshot_mode.h"

namespace {

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

constexpr int kWidth = 1080;
constexpr int kHeight = 2400;

std::vector<std::unique_ptr<snapshot::SnapshotFilter>>& Filters() {
    static auto filters = snapshot::SnapshotMode::MakeFilters();
    return filters;
}

void BM_Filter(benchmark::State& state) {
    snapshot::SnapshotFilter& filter = *Filters()[static_cast<size_t>(state.range(0))];
    state.SetLabel(filter.GetName());
    auto src = engine::RenderTexture::GetTemporary(kWidth, kHeight);
    auto dst = engine::RenderTexture::GetTemporary(kWidth, kHeight);
    src->pixels32() = content::DemoPicturePixels(kWidth, kHeight, content::DemoPattern::Mixed, 11);
    src->texture()->Apply();
    filter.OnRenderImage(*src, *dst);  // the pool settles at the sizes this filter takes
    const double cpu0 = ProcessCpuSeconds();
    for (auto _ : state) {
        filter.OnRenderImage(*src, *dst);
        benchmark::DoNotOptimize(dst->pixels32().data());
        benchmark::ClobberMemory();
    }
    // The work of every thread together: what the filter costs when the cores are shared.
    state.counters["all_threads_ms"] =
        (ProcessCpuSeconds() - cpu0) * 1e3 / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    engine::RenderTexture::ReleaseTemporary(src);
    engine::RenderTexture::ReleaseTemporary(dst);
}

BENCHMARK(BM_Filter)->DenseRange(0, 13)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
