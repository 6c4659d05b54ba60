#include "snapshot/pixel_work.h"

#include <cmath>
#include <cstring>

namespace snapshot {

using engine::Color32;

namespace {

// Channel sums of `count` pixels divided by count with a multiply: 2^24 / count, rounded.
// 255 * count * recip + 2^23 stays below 2^32 for any count, so uint32 holds the product.
struct Average {
    explicit Average(int count)
        : recip(static_cast<uint32_t>(std::lround(16777216.0 / std::max(count, 1)))) {}
    [[nodiscard]] uint8_t operator()(uint32_t sum) const {
        return static_cast<uint8_t>(std::min<uint32_t>((sum * recip + (1u << 23)) >> 24, 255));
    }
    uint32_t recip;
};

inline int clampIndex(int i, int n) {
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

void blurRows(const Color32* src, Color32* dst, int w, int h, const std::vector<uint16_t>& weights,
              int spacing) {
    const int taps = static_cast<int>(weights.size());
    const int reach = (taps - 1) / 2 * spacing;
    const int lo = spacing / 2, hi = spacing - 1 - lo;
    const Average average(spacing);
    ForRows(h, w, [&](int y0, int y1) {
        // One padded row of averaged pixels (bytes) and its accumulators, per band.
        std::vector<uint8_t> padded(static_cast<size_t>(w + 2 * reach) * 4);
        std::vector<uint16_t> acc(static_cast<size_t>(w) * 4);
        for (int y = y0; y < y1; ++y) {
            const Color32* row = src + static_cast<size_t>(y) * w;
            uint8_t* mid = padded.data() + static_cast<size_t>(reach) * 4;
            if (spacing == 1) {
                std::memcpy(mid, row, static_cast<size_t>(w) * 4);
            } else {
                uint32_t sum[4] = {0, 0, 0, 0};
                for (int i = -lo; i <= hi; ++i) {
                    const Color32 c = row[clampIndex(i, w)];
                    sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, sum[3] += c.a;
                }
                for (int x = 0; x < w; ++x) {
                    for (int c = 0; c < 4; ++c) mid[x * 4 + c] = average(sum[c]);
                    const Color32 in = row[clampIndex(x + hi + 1, w)];
                    const Color32 out = row[clampIndex(x - lo, w)];
                    sum[0] += in.r - out.r, sum[1] += in.g - out.g;
                    sum[2] += in.b - out.b, sum[3] += in.a - out.a;
                }
            }
            for (int x = 0; x < reach; ++x) {
                std::memcpy(padded.data() + x * 4, mid, 4);
                std::memcpy(mid + (w + x) * 4, mid + (w - 1) * 4, 4);
            }
            std::fill(acc.begin(), acc.end(), uint16_t{0});
            const size_t n = acc.size();
            // Output byte i takes tap k from padded byte i + 4 k spacing (the padding shifts
            // the centred window to start at 0), so every tap is one contiguous sweep.
            for (int k = 0; k < taps; ++k) {
                const uint16_t wk = weights[k];
                const uint8_t* p = padded.data() + static_cast<size_t>(k) * spacing * 4;
                uint16_t* a = acc.data();
                for (size_t i = 0; i < n; ++i) a[i] = static_cast<uint16_t>(a[i] + wk * p[i]);
            }
            uint8_t* out = reinterpret_cast<uint8_t*>(dst + static_cast<size_t>(y) * w);
            for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((acc[i] + 128u) >> 8);
        }
    });
}

// The vertical box average, in strips of columns: each strip slides its window down the rows.
void boxColumns(const Color32* src, Color32* dst, int w, int h, int spacing) {
    const int lo = spacing / 2, hi = spacing - 1 - lo;
    const Average average(spacing);
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    constexpr size_t kStrip = 1024;  // bytes of a row per strip: its sums stay in cache
    const size_t strips = (rowBytes + kStrip - 1) / kStrip;
    auto run = [&](size_t s0, size_t s1) {
        std::vector<uint32_t> sum(kStrip);
        for (size_t s = s0; s < s1; ++s) {
            const size_t b0 = s * kStrip, b1 = std::min(rowBytes, b0 + kStrip), n = b1 - b0;
            auto row = [&](int y) {
                return reinterpret_cast<const uint8_t*>(src) +
                       static_cast<size_t>(clampIndex(y, h)) * rowBytes + b0;
            };
            std::fill(sum.begin(), sum.end(), 0u);
            for (int i = -lo; i <= hi; ++i) {
                const uint8_t* r = row(i);
                for (size_t j = 0; j < n; ++j) sum[j] += r[j];
            }
            for (int y = 0; y < h; ++y) {
                uint8_t* out =
                    reinterpret_cast<uint8_t*>(dst) + static_cast<size_t>(y) * rowBytes + b0;
                for (size_t j = 0; j < n; ++j) out[j] = average(sum[j]);
                const uint8_t* in = row(y + hi + 1);
                const uint8_t* gone = row(y - lo);
                for (size_t j = 0; j < n; ++j) sum[j] += in[j] - gone[j];
            }
        }
    };
    if (static_cast<size_t>(w) * h < kParallelPixels)
        run(0, strips);
    else
        engine::WorkerPool::Shared().ParallelFor(strips, 1, run);
}

void blurColumns(const Color32* src, Color32* dst, int w, int h,
                 const std::vector<uint16_t>& weights, int spacing, Color32* scratch) {
    const int taps = static_cast<int>(weights.size());
    const int r = (taps - 1) / 2;
    const Color32* from = src;
    if (spacing > 1) {
        boxColumns(src, scratch, w, h, spacing);
        from = scratch;
    }
    const size_t n = static_cast<size_t>(w) * 4;
    ForRows(h, w, [&](int y0, int y1) {
        std::vector<uint16_t> acc(n);
        for (int y = y0; y < y1; ++y) {
            std::fill(acc.begin(), acc.end(), uint16_t{0});
            for (int k = 0; k < taps; ++k) {
                const uint16_t wk = weights[k];
                const uint8_t* p = reinterpret_cast<const uint8_t*>(
                    from + static_cast<size_t>(clampIndex(y + (k - r) * spacing, h)) * w);
                uint16_t* a = acc.data();
                for (size_t i = 0; i < n; ++i) a[i] = static_cast<uint16_t>(a[i] + wk * p[i]);
            }
            uint8_t* out = reinterpret_cast<uint8_t*>(dst + static_cast<size_t>(y) * w);
            for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((acc[i] + 128u) >> 8);
        }
    });
}

}  // namespace

int TapSpacing(float spread, int width, int height) {
    const int shortSide = std::max(1, std::min(width, height));
    return std::max(1, static_cast<int>(std::lround(spread * shortSide / 1080.f)));
}

std::vector<uint16_t> GaussianWeights(int taps) {
    taps = std::clamp(taps | 1, 1, 255);
    const int r = taps / 2;
    std::vector<uint16_t> w(static_cast<size_t>(taps));
    if (r == 0) {
        w[0] = 256;
        return w;
    }
    const double sigma = r / 2.5;
    std::vector<double> f(w.size());
    double total = 0;
    for (int k = 0; k < taps; ++k)
        total += f[k] = std::exp(-(k - r) * (k - r) / (2 * sigma * sigma));
    int sum = 0;
    for (int k = 0; k < taps; ++k)
        sum += w[k] = static_cast<uint16_t>(std::lround(f[k] / total * 256));
    // Rounding leaves the sum a little off 256; the centre takes the difference, so a flat
    // picture stays exactly flat (and 255 * 256 still fits the 16-bit accumulators).
    w[r] = static_cast<uint16_t>(w[r] + 256 - sum);
    return w;
}

void Resample(const engine::Texture2D& src, engine::RenderTexture& dst) {
    const int sw = src.width(), sh = src.height();
    const int w = dst.width(), h = dst.height();
    const Color32* in = src.GetPixels32().data();
    Color32* out = dst.pixels32().data();
    if (sw <= 0 || sh <= 0) {
        std::fill(out, out + static_cast<size_t>(w) * h, Color32{});
        return;
    }
    if (sw == w && sh == h) {
        ForRows(h, w, [&](int y0, int y1) {
            std::memcpy(out + static_cast<size_t>(y0) * w, in + static_cast<size_t>(y0) * w,
                        static_cast<size_t>(y1 - y0) * w * sizeof(Color32));
        });
        return;
    }
    if (src.filterMode == engine::FilterMode::Point) {
        std::vector<int> column(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x)
            column[x] = clampIndex(static_cast<int>((x + 0.5) * sw / w), sw);
        ForRows(h, w, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const Color32* row =
                    in +
                    static_cast<size_t>(clampIndex(static_cast<int>((y + 0.5) * sh / h), sh)) * sw;
                Color32* o = out + static_cast<size_t>(y) * w;
                for (int x = 0; x < w; ++x) o[x] = row[column[x]];
            }
        });
        return;
    }
    // Bilinear, texel centres at (i + 0.5) / size, edges clamped (as Texture2D samples).
    struct Tap {
        int i0, i1;
        float t;
    };
    auto taps = [](int n, int sn) {
        std::vector<Tap> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const float f = (i + 0.5f) * sn / n - 0.5f;
            const float fl = std::floor(f);
            v[i] = {clampIndex(static_cast<int>(fl), sn), clampIndex(static_cast<int>(fl) + 1, sn),
                    f - fl};
        }
        return v;
    };
    const std::vector<Tap> tx = taps(w, sw), ty = taps(h, sh);
    ForRows(h, w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const Color32* r0 = in + static_cast<size_t>(ty[y].i0) * sw;
            const Color32* r1 = in + static_cast<size_t>(ty[y].i1) * sw;
            const float v = ty[y].t;
            Color32* o = out + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                const Tap& t = tx[x];
                auto mix = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
                    const float bottom = a + (b - a) * t.t;
                    const float top = c + (d - c) * t.t;
                    return static_cast<uint8_t>(bottom + (top - bottom) * v + 0.5f);
                };
                const Color32 a = r0[t.i0], b = r0[t.i1], c = r1[t.i0], d = r1[t.i1];
                o[x] = {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
                        mix(a.a, b.a, c.a, d.a)};
            }
        }
    });
}

void Blur(const Color32* src, Color32* dst, int w, int h, Axis axis, int taps, int spacing,
          Color32* scratch) {
    if (w <= 0 || h <= 0) return;
    spacing = std::max(spacing, 1);
    const std::vector<uint16_t> weights = GaussianWeights(taps);
    if (axis == Axis::Horizontal)
        blurRows(src, dst, w, h, weights, spacing);
    else
        blurColumns(src, dst, w, h, weights, spacing, scratch);
}

void LumaPlane(const Color32* px, int w, int h, uint8_t* out) {
    ForRows(h, w, [&](int y0, int y1) {
        const size_t b = static_cast<size_t>(y0) * w, e = static_cast<size_t>(y1) * w;
        for (size_t i = b; i < e; ++i) out[i] = static_cast<uint8_t>(Luma(px[i]));
    });
}

void SobelMagnitude(const uint8_t* luma, int w, int h, int reach, uint16_t* out) {
    reach = std::max(reach, 1);
    ForRows(h, w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* down = luma + static_cast<size_t>(clampIndex(y - reach, h)) * w;
            const uint8_t* mid = luma + static_cast<size_t>(y) * w;
            const uint8_t* up = luma + static_cast<size_t>(clampIndex(y + reach, h)) * w;
            uint16_t* o = out + static_cast<size_t>(y) * w;
            auto at = [&](int x, int l, int r) {
                const int gx = (up[r] + 2 * mid[r] + down[r]) - (up[l] + 2 * mid[l] + down[l]);
                const int gy = (up[l] + 2 * up[x] + up[r]) - (down[l] + 2 * down[x] + down[r]);
                o[x] = static_cast<uint16_t>(std::abs(gx) + std::abs(gy));
            };
            const int inner0 = std::min(reach, w), inner1 = std::max(inner0, w - reach);
            for (int x = 0; x < inner0; ++x)
                at(x, clampIndex(x - reach, w), clampIndex(x + reach, w));
            for (int x = inner0; x < inner1; ++x) at(x, x - reach, x + reach);
            for (int x = inner1; x < w; ++x)
                at(x, clampIndex(x - reach, w), clampIndex(x + reach, w));
        }
    });
}

}  // namespace snapshot
