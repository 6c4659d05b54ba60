#pragma once
// The building blocks the snapshot looks are made of. Every one of them runs in bands of rows on
// the process's worker pool and writes only its own rows, so a result never depends on how the
// bands were scheduled; inner loops walk contiguous bytes so the compiler can vectorise them.
//
// Pixels are engine pixels: 8-bit RGBA, row-major, bottom row first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/worker_pool.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture2d.h"

namespace snapshot {

// An image from the engine's pool that goes back to it however the scope ends.
class TemporaryImage {
  public:
    TemporaryImage(int w, int h) : rt_(engine::RenderTexture::GetTemporary(w, h)) {}
    ~TemporaryImage() { engine::RenderTexture::ReleaseTemporary(rt_); }
    TemporaryImage(const TemporaryImage&) = delete;
    TemporaryImage& operator=(const TemporaryImage&) = delete;
    engine::RenderTexture& operator*() const { return *rt_; }
    engine::RenderTexture* operator->() const { return rt_.get(); }
    engine::Color32* data() const { return rt_->pixels32().data(); }

  private:
    std::shared_ptr<engine::RenderTexture> rt_;
};

// Below this many pixels a frame is cheaper to do on the caller than to hand out.
constexpr size_t kParallelPixels = 1u << 15;

// body(y0, y1) over bands of rows that together cover [0, rows) once each.
template <class Body>
void ForRows(int rows, int width, Body&& body) {
    if (rows <= 0) return;
    const size_t pixels = static_cast<size_t>(rows) * static_cast<size_t>(std::max(width, 1));
    engine::WorkerPool& pool = engine::WorkerPool::Shared();
    if (pixels < kParallelPixels || pool.concurrency() == 1) {
        body(0, rows);
        return;
    }
    // A few bands a thread, so a slow band (a busy core) does not hold up the frame.
    const size_t bands = static_cast<size_t>(pool.concurrency()) * 4;
    const size_t grain = std::max<size_t>(1, (static_cast<size_t>(rows) + bands - 1) / bands);
    pool.ParallelFor(static_cast<size_t>(rows), grain,
                     [&](size_t b, size_t e) { body(static_cast<int>(b), static_cast<int>(e)); });
}

// The distance in pixels between blur taps: `spread` is given for a picture whose short side is
// 1080 pixels (a phone's frame), so a thumbnail and the full frame show the same softness.
[[nodiscard]] int TapSpacing(float spread, int width, int height);

// src drawn into the whole of dst: a copy when the sizes match, else sampled at dst's pixel
// centres, nearest for a Point source and bilinear otherwise (what a plain blit does).
void Resample(const engine::Texture2D& src, engine::RenderTexture& dst);

// A Gaussian along one axis: `taps` weights (odd; an even count gets one more) spaced `spacing`
// pixels apart. A spacing above 1 blurs samples that each average `spacing` pixels and draws
// the result back by linear interpolation (the look of the wide kernel at the cost of a narrow
// one). Edges repeat the border pixel. src and dst are w x h and must not overlap; a vertical
// blur needs `scratch` of w x BlurScratchRows(h, spacing) pixels.
enum class Axis { Horizontal, Vertical };
void Blur(const engine::Color32* src, engine::Color32* dst, int w, int h, Axis axis, int taps,
          int spacing, engine::Color32* scratch);
[[nodiscard]] int BlurScratchRows(int height, int spacing);

// The weights of that blur: `taps` integers summing to 256 (sigma = radius / 2.5, so the outer
// taps still count but nothing is cut off sharply).
[[nodiscard]] std::vector<uint16_t> GaussianWeights(int taps);

// Rec. 601 luma of each pixel of a row, 0..255.
void LumaRow(const engine::Color32* px, int w, uint8_t* out);

// Edge strength along a row of luma: the Sobel operator with neighbours `reach` pixels away
// (the rows `reach` below and above are given; columns past the ends repeat the border), as
// the sum of the absolute gradients, 0..2040.
void SobelRow(const uint8_t* down, const uint8_t* mid, const uint8_t* up, int w, int reach,
              uint16_t* out);

// Byte sweeps. Stores through a byte pointer may alias anything, so a loop whose bound or
// pointers live in a captured variable or a vector reloads them each step and is not
// vectorised; these take everything by value, so their loops are.
//   Lerp:     out[i] = (p[i] (256 - t) + q[i] t + 128) / 256
//   MixInto:  b[i] = (a[i] (256 - k[i]) + b[i] k[i] + 128) / 256
//   Gain:     out[i] = min(255, in[i] g[i] / 65536 + lift)
void Lerp(const uint8_t* p, const uint8_t* q, uint16_t t, uint8_t* out, size_t n);
void MixInto(const uint8_t* a, uint8_t* b, const uint16_t* k, size_t n);
void Gain(const uint8_t* in, const uint32_t* g, uint32_t lift, uint8_t* out, size_t n);

// Channel arithmetic shared by the looks.
[[nodiscard]] inline uint8_t ClampByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.f, 255.f) + 0.5f);
}
[[nodiscard]] inline int Luma(engine::Color32 c) {
    return (77 * c.r + 150 * c.g + 29 * c.b + 128) >> 8;
}
[[nodiscard]] inline float SmoothStep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

}  // namespace snapshot
