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

void AverageInto(const uint32_t* sum, Average average, uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = average(sum[i]);
}

// A pixel's channels r, g, b, a in the 16-bit lanes 0..3 of a word.
inline uint64_t spreadLanes(Color32 c) {
    return uint64_t{c.r} | uint64_t{c.g} << 16 | uint64_t{c.b} << 32 | uint64_t{c.a} << 48;
}

inline int clampIndex(int i, int n) {
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// Where output pixel i of n falls between the two nearest of the n / factor averaged samples
// (sample centres at factor * (j + 0.5)), with the weight of the second in 1/256.
struct Between {
    int i0, i1;
    uint16_t t;
};

std::vector<Between> upsampleTable(int n, int samples, int factor) {
    std::vector<Between> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float f = (i + 0.5f) / factor - 0.5f;
        const float fl = std::floor(f);
        v[i] = {clampIndex(static_cast<int>(fl), samples),
                clampIndex(static_cast<int>(fl) + 1, samples),
                static_cast<uint16_t>(std::lround((f - fl) * 256))};
    }
    return v;
}

// out[i] = the weighted sum of in[i + stride k] over the taps, for n bytes.
void taps(const std::vector<uint16_t>& weights, const uint8_t* const* rows, size_t n, uint16_t* acc,
          uint8_t* out) {
    std::fill(acc, acc + n, uint16_t{0});
    for (size_t k = 0; k < weights.size(); ++k) {
        const uint16_t wk = weights[k];
        const uint8_t* p = rows[k];
        for (size_t i = 0; i < n; ++i) acc[i] = static_cast<uint16_t>(acc[i] + wk * p[i]);
    }
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((acc[i] + 128u) >> 8);
}

// A wide blur runs on samples that each average `factor` pixels, and the result is drawn
// back at full size by linear interpolation: the same soft look at a fraction of the taps.
void blurRows(const Color32* src, Color32* dst, int w, int h, const std::vector<uint16_t>& weights,
              int factor) {
    const int r = static_cast<int>(weights.size() - 1) / 2;
    const int samples = (w + factor - 1) / factor;
    // Phase m of a factor: pixel j * factor + m sits between samples j + first and j + first + 1.
    struct Phase {
        int first;
        uint16_t t;
    };
    std::vector<Phase> phases(static_cast<size_t>(factor));
    for (int m = 0; m < factor; ++m) {
        const float f = (m + 0.5f) / factor - 0.5f;
        const float fl = std::floor(f);
        phases[m] = {static_cast<int>(fl), static_cast<uint16_t>(std::lround((f - fl) * 256))};
    }
    const Average full(factor), last(w - (samples - 1) * factor);
    ForRows(h, w, [&](int y0, int y1) {
        std::vector<uint8_t> padded(static_cast<size_t>(samples + 2 * r) * 4);
        const size_t n = static_cast<size_t>(samples) * 4;
        std::vector<uint8_t> blurred(n + 8), lane(n);
        std::vector<uint16_t> acc(n);
        std::vector<const uint8_t*> rows(weights.size());
        for (size_t k = 0; k < rows.size(); ++k) rows[k] = padded.data() + k * 4;
        for (int y = y0; y < y1; ++y) {
            const Color32* row = src + static_cast<size_t>(y) * w;
            uint8_t* mid = padded.data() + static_cast<size_t>(r) * 4;
            if (factor == 1) {
                std::memcpy(mid, row, static_cast<size_t>(w) * 4);
            } else {
                for (int j = 0; j < samples; ++j) {
                    const int x0 = j * factor, x1 = std::min(w, x0 + factor);
                    uint32_t sum[4] = {0, 0, 0, 0};
                    // The four channels summed at once in 16-bit lanes of one word (the
                    // per-channel loop was the costliest of the whole blur); 256 pixels of
                    // 255 still fit a lane, so a wider sample empties the word that often.
                    for (int x = x0; x < x1;) {
                        const int chunk = std::min(x1, x + 256);
                        uint64_t lanes = 0;
                        for (; x < chunk; ++x) lanes += spreadLanes(row[x]);
                        for (int c = 0; c < 4; ++c)
                            sum[c] += static_cast<uint32_t>((lanes >> (16 * c)) & 0xffffu);
                    }
                    const Average& average = j + 1 < samples ? full : last;
                    for (int c = 0; c < 4; ++c) mid[j * 4 + c] = average(sum[c]);
                }
            }
            for (int x = 0; x < r; ++x) {
                std::memcpy(padded.data() + x * 4, mid, 4);
                std::memcpy(mid + (samples + x) * 4, mid + (samples - 1) * 4, 4);
            }
            uint8_t* out = reinterpret_cast<uint8_t*>(dst + static_cast<size_t>(y) * w);
            if (factor == 1) {
                taps(weights, rows.data(), n, acc.data(), out);
                continue;
            }
            // Blurred samples with one repeated at each end, so every phase below reads inside.
            uint8_t* inner = blurred.data() + 4;
            taps(weights, rows.data(), n, acc.data(), inner);
            std::memcpy(blurred.data(), inner, 4);
            std::memcpy(inner + n, inner + n - 4, 4);
            // Pixel j * factor + m lies the same way between samples j + first and the next for
            // every j: each phase m is one contiguous sweep over the samples, then its pixels
            // are dealt out to every factor-th place.
            for (int m = 0; m < factor; ++m) {
                const Phase& ph = phases[m];
                const uint8_t* p = inner + ph.first * 4;
                const uint8_t* q = p + 4;
                const uint16_t t = ph.t;
                Lerp(p, q, t, lane.data(), n);
                for (int j = 0, x = m; x < w; ++j, x += factor)
                    std::memcpy(out + static_cast<size_t>(x) * 4,
                                lane.data() + static_cast<size_t>(j) * 4, 4);
            }
        }
    });
}

void blurColumns(const Color32* src, Color32* dst, int w, int h,
                 const std::vector<uint16_t>& weights, int factor, Color32* scratch) {
    const int r = static_cast<int>(weights.size() - 1) / 2;
    const size_t n = static_cast<size_t>(w) * 4;
    auto rowOf = [n](const Color32* image, int y) {
        return reinterpret_cast<const uint8_t*>(image) + static_cast<size_t>(y) * n;
    };
    auto blurInto = [&](const Color32* from, int rows, Color32* to) {
        ForRows(rows, w, [&](int y0, int y1) {
            std::vector<uint16_t> acc(n);
            std::vector<const uint8_t*> at(weights.size());
            for (int y = y0; y < y1; ++y) {
                for (size_t k = 0; k < at.size(); ++k)
                    at[k] = rowOf(from, clampIndex(y + static_cast<int>(k) - r, rows));
                taps(weights, at.data(), n, acc.data(),
                     reinterpret_cast<uint8_t*>(to) + static_cast<size_t>(y) * n);
            }
        });
    };
    if (factor == 1) {
        blurInto(src, h, dst);
        return;
    }
    const int samples = (h + factor - 1) / factor;
    Color32* small = scratch;
    Color32* blurred = scratch + static_cast<size_t>(samples) * w;
    // Each sample row averages `factor` rows (the last what is left).
    const Average full(factor), last(h - (samples - 1) * factor);
    ForRows(samples, w, [&](int j0, int j1) {
        std::vector<uint32_t> sums(n);
        uint32_t* sum = sums.data();
        const size_t bytes = n;
        for (int j = j0; j < j1; ++j) {
            const int y0 = j * factor, y1 = std::min(h, y0 + factor);
            std::fill(sum, sum + bytes, 0u);
            for (int y = y0; y < y1; ++y) {
                const uint8_t* p = rowOf(src, y);
                for (size_t i = 0; i < bytes; ++i) sum[i] += p[i];
            }
            const Average& average = j + 1 < samples ? full : last;
            AverageInto(sum, average,
                        reinterpret_cast<uint8_t*>(small) + static_cast<size_t>(j) * bytes, bytes);
        }
    });
    blurInto(small, samples, blurred);
    const std::vector<Between> up = upsampleTable(h, samples, factor);
    ForRows(h, w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* p = rowOf(blurred, up[y].i0);
            const uint8_t* q = rowOf(blurred, up[y].i1);
            Lerp(p, q, up[y].t, reinterpret_cast<uint8_t*>(dst) + static_cast<size_t>(y) * n, n);
        }
    });
}

}  // namespace

void Lerp(const uint8_t* p, const uint8_t* q, uint16_t t, uint8_t* out, size_t n) {
    const uint32_t u = 256u - t;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((p[i] * u + q[i] * t + 128) >> 8);
}

void MixInto(const uint8_t* a, uint8_t* b, const uint16_t* k, size_t n) {
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>((a[i] * (256u - k[i]) + b[i] * k[i] + 128) >> 8);
}

void Gain(const uint8_t* in, const uint32_t* g, uint32_t lift, uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(std::min<uint32_t>(255, ((in[i] * g[i]) >> 16) + lift));
}

int BlurScratchRows(int height, int spacing) {
    return spacing > 1 ? 2 * ((std::max(height, 1) + spacing - 1) / spacing) : 1;
}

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
    // Bilinear, texel centres at (i + 0.5) / size, edges clamped (as Texture2D samples), with
    // the weights in 1/256 so the sums stay integer.
    struct Tap {
        int i0, i1;
        int t;
    };
    auto taps = [](int n, int sn) {
        std::vector<Tap> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const float f = (i + 0.5f) * sn / n - 0.5f;
            const float fl = std::floor(f);
            v[i] = {clampIndex(static_cast<int>(fl), sn), clampIndex(static_cast<int>(fl) + 1, sn),
                    static_cast<int>(std::lround((f - fl) * 256))};
        }
        return v;
    };
    const std::vector<Tap> tx = taps(w, sw), ty = taps(h, sh);
    const size_t sn = static_cast<size_t>(sw) * 4;
    ForRows(h, w, [&](int y0, int y1) {
        // The two source rows mixed first, over contiguous bytes (in 1/256, which 16 bits
        // hold), then each output pixel mixes two neighbours of that row.
        std::vector<uint16_t> mixed(sn);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* r0 =
                reinterpret_cast<const uint8_t*>(in + static_cast<size_t>(ty[y].i0) * sw);
            const uint8_t* r1 =
                reinterpret_cast<const uint8_t*>(in + static_cast<size_t>(ty[y].i1) * sw);
            const uint16_t v = static_cast<uint16_t>(ty[y].t), iv = static_cast<uint16_t>(256 - v);
            for (size_t i = 0; i < sn; ++i)
                mixed[i] = static_cast<uint16_t>(r0[i] * iv + r1[i] * v);
            uint8_t* o = reinterpret_cast<uint8_t*>(out + static_cast<size_t>(y) * w);
            for (int x = 0; x < w; ++x) {
                const Tap& t = tx[x];
                const uint32_t u = static_cast<uint32_t>(t.t), iu = 256 - u;
                const uint16_t* a = mixed.data() + t.i0 * 4;
                const uint16_t* b = mixed.data() + t.i1 * 4;
                for (int k = 0; k < 4; ++k)
                    o[x * 4 + k] = static_cast<uint8_t>((a[k] * iu + b[k] * u + 32768) >> 16);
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

void LumaRow(const Color32* px, int w, uint8_t* out) {
    for (int x = 0; x < w; ++x) out[x] = static_cast<uint8_t>(Luma(px[x]));
}

void SobelRow(const uint8_t* down, const uint8_t* mid, const uint8_t* up, int w, int reach,
              uint16_t* out) {
    reach = std::max(reach, 1);
    auto at = [&](int x, int l, int r) {
        const int gx = (up[r] + 2 * mid[r] + down[r]) - (up[l] + 2 * mid[l] + down[l]);
        const int gy = (up[l] + 2 * up[x] + up[r]) - (down[l] + 2 * down[x] + down[r]);
        out[x] = static_cast<uint16_t>(std::abs(gx) + std::abs(gy));
    };
    const int inner0 = std::min(reach, w), inner1 = std::max(inner0, w - reach);
    for (int x = 0; x < inner0; ++x) at(x, clampIndex(x - reach, w), clampIndex(x + reach, w));
    for (int x = inner0; x < inner1; ++x) at(x, x - reach, x + reach);
    for (int x = inner1; x < w; ++x) at(x, clampIndex(x - reach, w), clampIndex(x + reach, w));
}

}  // namespace snapshot
