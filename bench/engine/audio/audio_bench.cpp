// What choosing a downloaded track costs the frame it is chosen in, and what playing it costs
// the mixer's thread: a track opens as a stream (its headers read, nothing decoded), and the
// mixer decodes one slice per callback. For scale, the whole-track decode a mixer chunk would
// need before the first sample. Run with SDL_AUDIODRIVER=dummy.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/vorbis_stream.h"
#include "engine/io/files.h"

namespace {

const std::string kTrack = std::string(TESSELLAR_RESOURCE_DIR) + "/Audio/Tracks/morning-light.ogg";

engine::VorbisStream::Bytes TrackBytes() {
    static engine::VorbisStream::Bytes bytes = [] {
        auto b = engine::Files::ReadAllBytes(kTrack);
        return std::make_shared<const std::vector<uint8_t>>(b ? std::move(*b)
                                                              : std::vector<uint8_t>{});
    }();
    return bytes;
}

// The frame's share: the clip made from the downloaded file's bytes.
void BM_TrackClipFromBytes(benchmark::State& state) {
    const auto bytes = TrackBytes();
    for (auto _ : state) {
        auto clip = engine::AudioClip::LoadFromBytes(*bytes, "track");
        benchmark::DoNotOptimize(clip);
        if (!clip || !clip->streamed()) state.SkipWithError("the track did not stream");
    }
}
BENCHMARK(BM_TrackClipFromBytes)->Unit(benchmark::kMillisecond);

// The mixer thread's share per callback: 1024 stereo frames at 44.1 kHz (23 ms of audio).
void BM_StreamSlice(benchmark::State& state) {
    auto stream = engine::VorbisStream::Open(TrackBytes(), 44100, 2);
    std::vector<uint8_t> out(1024 * 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(stream->Read(out.data(), static_cast<int>(out.size()), true));
    }
}
BENCHMARK(BM_StreamSlice)->Unit(benchmark::kMicrosecond);

// For scale: the whole track decoded in one go, as a mixer chunk is.
void BM_WholeTrackDecode(benchmark::State& state) {
    std::vector<uint8_t> out(1 << 20);
    size_t total = 0;
    for (auto _ : state) {
        auto stream = engine::VorbisStream::Open(TrackBytes(), 44100, 2);
        total = 0;
        while (!stream->ended())
            total += stream->Read(out.data(), static_cast<int>(out.size()), false);
        benchmark::DoNotOptimize(total);
    }
    state.counters["MB"] = static_cast<double>(total) / (1 << 20);
}
BENCHMARK(BM_WholeTrackDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
