#include "snapshot/snapshot_shaders.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/graphics.h"
#include "snapshot/pixel_work.h"

namespace snapshot {

using engine::Color32;
using engine::Material;
using engine::RenderTexture;
using engine::Texture2D;

namespace {

// Neighbourhood looks need the source at the destination's size; most calls already have it.
template <class Fn>
void atDestinationSize(const Texture2D& src, RenderTexture& dst, Fn&& fn) {
    if (src.width() == dst.width() && src.height() == dst.height()) {
        fn(src.GetPixels32().data());
        return;
    }
    TemporaryImage sized(dst.width(), dst.height());
    Resample(src, *sized);
    fn(const_cast<const Color32*>(sized.data()));
}

// f(pixel, x, y) -> pixel over every pixel of dst.
template <class F>
void mapPixels(const Texture2D& src, RenderTexture& dst, F&& f) {
    const int w = dst.width(), h = dst.height();
    Color32* out = dst.pixels32().data();
    atDestinationSize(src, dst, [&](const Color32* in) {
        ForRows(h, w, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const size_t row = static_cast<size_t>(y) * w;
                for (int x = 0; x < w; ++x) out[row + x] = f(in[row + x], x, y);
            }
        });
    });
}

// rowFn(in, out, y) over every row of dst, for looks whose per-row set-up (a colour, a gain)
// lets the pixel loop itself stay plain integer arithmetic.
template <class F>
void mapRows(const Texture2D& src, RenderTexture& dst, F&& rowFn) {
    const int w = dst.width(), h = dst.height();
    Color32* out = dst.pixels32().data();
    atDestinationSize(src, dst, [&](const Color32* in) {
        ForRows(h, w, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const size_t row = static_cast<size_t>(y) * w;
                rowFn(in + row, out + row, y);
            }
        });
    });
}

struct Rgb {
    float r, g, b;
};

Rgb lerp(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Color32 toPixel(Rgb c, uint8_t alpha) {
    return {ClampByte(c.r * 255), ClampByte(c.g * 255), ClampByte(c.b * 255), alpha};
}

Rgb toRgb(Color32 c) {
    return {c.r / 255.f, c.g / 255.f, c.b / 255.f};
}

constexpr int kDefaultTaps = 21;
// The blur filters set no "_Spread": this tap distance makes "Blur (Full)" plainly soft on a
// phone's frame (sigma about 16 pixels at 1080) without smearing the picture away.
constexpr float kBlurSpread = 4;

int taps(const Material& m) {
    const float k = m.GetFloat("_KernelSize");
    return k >= 1 ? static_cast<int>(k) : kDefaultTaps;
}

void blurPass(const Texture2D& src, RenderTexture& dst, const Material& m, int pass, float spread) {
    const int w = dst.width(), h = dst.height();
    const int spacing = TapSpacing(spread, w, h);
    atDestinationSize(src, dst, [&](const Color32* in) {
        if (pass == 0) {
            Blur(in, dst.pixels32().data(), w, h, Axis::Horizontal, taps(m), spacing, nullptr);
            return;
        }
        TemporaryImage box(w, BlurScratchRows(h, spacing));
        Blur(in, dst.pixels32().data(), w, h, Axis::Vertical, taps(m), spacing, box.data());
    });
}

// ---- the looks ------------------------------------------------------------------------------

void base(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    Resample(src, dst);
}

void greyscale(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    mapPixels(src, dst, [](Color32 c, int, int) {
        const auto l = static_cast<uint8_t>(Luma(c));
        return Color32{l, l, l, c.a};
    });
}

void sepia(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    // The classic toning matrix (warm browns, highlights a little yellow) in 1/256.
    const int w = dst.width();
    mapRows(src, dst, [w](const Color32* in, Color32* out, int) {
        for (int x = 0; x < w; ++x) {
            const int r = in[x].r, g = in[x].g, b = in[x].b;
            out[x] = {static_cast<uint8_t>(std::min(255, (101 * r + 197 * g + 48 * b + 128) >> 8)),
                      static_cast<uint8_t>(std::min(255, (89 * r + 176 * g + 43 * b + 128) >> 8)),
                      static_cast<uint8_t>(std::min(255, (70 * r + 137 * g + 34 * b + 128) >> 8)),
                      in[x].a};
        }
    });
}

void gaussianBlur(const Texture2D& src, RenderTexture& dst, const Material& m, int pass) {
    blurPass(src, dst, m, pass, kBlurSpread);
}

// A weight that depends on the distance from the picture's centre, in 1/256, looked up from
// r^2 (0 in the centre, 1 in the corners): the per-pixel work is two adds and a load.
class Radial {
  public:
    template <class F>
    Radial(int w, int h, F&& ofSquaredDistance)
        : cx_(static_cast<size_t>(w)), cy_(static_cast<size_t>(h)) {
        for (int x = 0; x < w; ++x) {
            const float d = (x + 0.5f) / w - 0.5f;
            cx_[x] = 2 * d * d * kSteps;
        }
        for (int y = 0; y < h; ++y) {
            const float d = (y + 0.5f) / h - 0.5f;
            cy_[y] = 2 * d * d * kSteps;
        }
        for (int i = 0; i <= kSteps; ++i)
            lut_[i] = static_cast<uint16_t>(std::lround(
                std::clamp(ofSquaredDistance(static_cast<float>(i) / kSteps), 0.f, 4.f) * 256));
    }
    [[nodiscard]] uint16_t at(int x, int y) const {
        return lut_[std::min(kSteps, static_cast<int>(cx_[x] + cy_[y] + 0.5f))];
    }
    // The weights of row y, all at once (the loop the per-pixel work of a row starts with).
    void Row(int y, uint16_t* out) const {
        const float cy = cy_[static_cast<size_t>(y)] + 0.5f;
        const float* cx = cx_.data();
        const uint16_t* lut = lut_.data();
        const size_t w = cx_.size();
        for (size_t x = 0; x < w; ++x) out[x] = lut[std::min(kSteps, static_cast<int>(cx[x] + cy))];
    }

  private:
    static constexpr int kSteps = 1024;
    std::vector<float> cx_, cy_;
    std::array<uint16_t, kSteps + 1> lut_{};
};

void edgeBlur(const Texture2D& src, RenderTexture& dst, const Material& m, int pass) {
    const int w = dst.width(), h = dst.height();
    blurPass(src, dst, m, pass, kBlurSpread);
    // How much of the blur a pixel takes: none within the middle third of the picture, all of
    // it in the corners, eased between (the centre of interest stays sharp, like a shallow
    // focus).
    const Radial mask(w, h, [](float r2) { return SmoothStep(0.3f, 0.85f, std::sqrt(r2)); });
    // Each row spells its weights out per byte first, so the mix is one plain sweep.
    const size_t n = static_cast<size_t>(w) * 4;
    atDestinationSize(src, dst, [&](const Color32* in) {
        ForRows(h, w, [&](int y0, int y1) {
            std::vector<uint16_t> k(n), kx(static_cast<size_t>(w));
            for (int y = y0; y < y1; ++y) {
                mask.Row(y, kx.data());
                for (int x = 0; x < w; ++x)
                    k[x * 4] = k[x * 4 + 1] = k[x * 4 + 2] = k[x * 4 + 3] = kx[x];
                const uint8_t* a =
                    reinterpret_cast<const uint8_t*>(in + static_cast<size_t>(y) * w);
                uint8_t* b =
                    reinterpret_cast<uint8_t*>(dst.pixels32().data() + static_cast<size_t>(y) * w);
                MixInto(a, b, k.data(), n);
            }
        });
    });
}

void silhouette(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    const int w = dst.width(), h = dst.height();
    // Dark shapes stay ink; everything lighter becomes a sky that glows at the horizon.
    const Rgb ink{0.07f, 0.04f, 0.05f};
    const Rgb horizon{1.f, 0.72f, 0.36f};
    const Rgb zenith{0.78f, 0.33f, 0.28f};
    static const std::array<uint16_t, 256> sky = [] {  // how much sky, by luma, in 1/256
        std::array<uint16_t, 256> t{};
        for (int l = 0; l < 256; ++l)
            t[l] = static_cast<uint16_t>(std::lround(SmoothStep(0.30f, 0.42f, l / 255.f) * 256));
        return t;
    }();
    const Color32 inkPx = toPixel(ink, 255);
    mapRows(src, dst, [&](const Color32* in, Color32* out, int y) {
        const Color32 s = toPixel(lerp(horizon, zenith, (y + 0.5f) / h), 255);  // 0 at the bottom
        for (int x = 0; x < w; ++x) {
            const int t = sky[Luma(in[x])];
            auto mix = [t](int a, int b) {
                return static_cast<uint8_t>(a + (((b - a) * t + 128) >> 8));
            };
            out[x] = {mix(inkPx.r, s.r), mix(inkPx.g, s.g), mix(inkPx.b, s.b), in[x].a};
        }
    });
}

// Sobel's reach: about one pixel in 540 of the short side, so outlines keep their weight on a
// big frame and are not lost in a thumbnail.
int edgeReach(int w, int h) {
    return std::max(1, static_cast<int>(std::lround(std::min(w, h) / 540.f)));
}

// f(pixel, edge strength) over every pixel. Each band of rows works out the luma of its rows
// and of the `reach` rows on either side itself, so nothing frame-sized is made per frame.
template <class F>
void mapEdges(const Texture2D& src, RenderTexture& dst, F&& f) {
    const int w = dst.width(), h = dst.height();
    const int reach = edgeReach(w, h);
    Color32* out = dst.pixels32().data();
    atDestinationSize(src, dst, [&](const Color32* in) {
        ForRows(h, w, [&](int y0, int y1) {
            const int first = std::max(0, y0 - reach), last = std::min(h, y1 + reach);
            std::vector<uint8_t> luma(static_cast<size_t>(last - first) * w);
            std::vector<uint16_t> edges(static_cast<size_t>(w));
            for (int y = first; y < last; ++y)
                LumaRow(in + static_cast<size_t>(y) * w, w,
                        luma.data() + static_cast<size_t>(y - first) * w);
            auto lumaRow = [&](int y) {
                return luma.data() + static_cast<size_t>(std::clamp(y, 0, h - 1) - first) * w;
            };
            for (int y = y0; y < y1; ++y) {
                SobelRow(lumaRow(y - reach), lumaRow(y), lumaRow(y + reach), w, reach,
                         edges.data());
                const size_t row = static_cast<size_t>(y) * w;
                for (int x = 0; x < w; ++x) out[row + x] = f(in[row + x], edges[x]);
            }
        });
    });
}

void edgeDetect(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    const Rgb paper{0.96f, 0.95f, 0.91f};
    const Rgb pencil{0.13f, 0.13f, 0.16f};
    const Color32 blank = toPixel(paper, 255);
    mapEdges(src, dst, [&](Color32 c, uint16_t e) {
        if (e <= 60) return Color32{blank.r, blank.g, blank.b, c.a};
        return toPixel(lerp(paper, pencil, std::clamp((e - 60.f) / 220.f, 0.f, 1.f)), c.a);
    });
}

void neon(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    // Edges lit in the picture's own hue at full saturation; grey edges glow cyan.
    const Rgb cyan{0.f, 1.f, 1.f};
    mapEdges(src, dst, [&](Color32 c, uint16_t e) {
        if (e <= 40) return Color32{0, 0, 0, c.a};  // most of a frame is not an edge
        const Rgb p = toRgb(c);
        const float mx = std::max({p.r, p.g, p.b}), mn = std::min({p.r, p.g, p.b});
        const float span = mx - mn;
        Rgb hue = cyan;
        if (span > 1e-3f) hue = {(p.r - mn) / span, (p.g - mn) / span, (p.b - mn) / span};
        const float saturation = mx > 0 ? span / mx : 0;
        const Rgb lit = lerp(cyan, hue, std::min(1.f, saturation * 3));
        const float glow = std::clamp((e - 40.f) / 160.f, 0.f, 1.f);
        // A strong edge burns toward white in its core, as a lit tube does; that core is what
        // the bloom after it spreads into a halo of the tube's colour.
        const float core = 0.6f * glow * glow;
        return toPixel({(lit.r + (1 - lit.r) * core) * glow, (lit.g + (1 - lit.g) * core) * glow,
                        (lit.b + (1 - lit.b) * core) * glow},
                       c.a);
    });
}

void bloom(const Texture2D& src, RenderTexture& dst, const Material& m, int pass) {
    switch (pass) {
        case 0: {  // threshold: what is bright fades in between luma 0.6 and 0.9
            static const std::array<uint16_t, 256> keep = [] {
                std::array<uint16_t, 256> t{};
                for (int l = 0; l < 256; ++l)
                    t[l] =
                        static_cast<uint16_t>(std::lround(SmoothStep(0.6f, 0.9f, l / 255.f) * 256));
                return t;
            }();
            mapPixels(src, dst, [](Color32 c, int, int) {
                const uint32_t k = keep[Luma(c)];
                if (k == 0) return Color32{0, 0, 0, c.a};
                return Color32{static_cast<uint8_t>((c.r * k + 128) >> 8),
                               static_cast<uint8_t>((c.g * k + 128) >> 8),
                               static_cast<uint8_t>((c.b * k + 128) >> 8), c.a};
            });
            return;
        }
        case 1:
        case 2:
            blurPass(src, dst, m, pass - 1, m.GetFloat("_Spread") > 0 ? m.GetFloat("_Spread") : 1);
            return;
        default: {  // the blurred bright parts added to the picture
            const std::shared_ptr<Texture2D> picture = m.GetTexture("_SrcTex");
            const int w = dst.width(), h = dst.height();
            Color32* out = dst.pixels32().data();
            atDestinationSize(src, dst, [&](const Color32* glow) {
                if (!picture) {  // nothing to add to: the glow alone
                    std::copy(glow, glow + static_cast<size_t>(w) * h, out);
                    return;
                }
                atDestinationSize(*picture, dst, [&](const Color32* base) {
                    ForRows(h, w, [&](int y0, int y1) {
                        uint8_t* o = reinterpret_cast<uint8_t*>(out + static_cast<size_t>(y0) * w);
                        const uint8_t* a =
                            reinterpret_cast<const uint8_t*>(base + static_cast<size_t>(y0) * w);
                        const uint8_t* b =
                            reinterpret_cast<const uint8_t*>(glow + static_cast<size_t>(y0) * w);
                        const size_t n = static_cast<size_t>(y1 - y0) * w * 4;
                        for (size_t i = 0; i < n; ++i)
                            o[i] = static_cast<uint8_t>(std::min(255, a[i] + b[i]));
                        // The picture keeps its own alpha.
                        for (size_t i = 3; i < n; i += 4) o[i] = a[i];
                    });
                });
            });
        }
    }
}

// Ordered dithering: the 4 x 4 Bayer matrix, thresholds in (-0.5, 0.5).
float bayer4(int x, int y) {
    static constexpr int kM[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (kM[y & 3][x & 3] + 0.5f) / 16.f - 0.5f;
}

// A palette look of the retro consoles: the (small) source is recoloured pixel by pixel, with
// the dither pattern on its pixels, then enlarged block by block into dst.
template <class F>
void paletted(const Texture2D& src, RenderTexture& dst, F&& recolour) {
    const int sw = std::max(src.width(), 1), sh = std::max(src.height(), 1);
    TemporaryImage small(sw, sh);
    const Color32* in = src.GetPixels32().data();
    Color32* out = small.data();
    if (src.width() > 0 && src.height() > 0)
        ForRows(sh, sw, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < sw; ++x) {
                    const size_t i = static_cast<size_t>(y) * sw + x;
                    out[i] = recolour(in[i], x, y);
                }
        });
    small->setFilterMode(src.filterMode);
    Resample(*small->texture(), dst);
}

uint8_t quantise(int v, float dither, int levels) {
    const float step = 255.f / (levels - 1);
    const float q = std::round(std::clamp(v / step + dither, 0.f, levels - 1.f));
    return ClampByte(q * step);
}

void pixelNES(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    paletted(src, dst, [](Color32 c, int x, int y) {
        const float d = bayer4(x, y);
        return Color32{quantise(c.r, d, 4), quantise(c.g, d, 4), quantise(c.b, d, 4), c.a};
    });
}

void pixelSNES(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    paletted(src, dst, [](Color32 c, int x, int y) {
        const float d = bayer4(x, y) * 0.5f;
        return Color32{quantise(c.r, d, 8), quantise(c.g, d, 8), quantise(c.b, d, 8), c.a};
    });
}

void pixelGB(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    // The handheld's four greens, darkest first.
    static constexpr Color32 kShades[4] = {
        {15, 56, 15, 255}, {48, 98, 48, 255}, {139, 172, 15, 255}, {155, 188, 15, 255}};
    paletted(src, dst, [](Color32 c, int x, int y) {
        const int level = quantise(Luma(c), bayer4(x, y), 4) / 85;
        Color32 out = kShades[std::clamp(level, 0, 3)];
        out.a = c.a;
        return out;
    });
}

void crtScreen(const Texture2D& src, RenderTexture& dst, const Material& m, int) {
    // Scanlines and phosphor stripes every three pixels (the retro filters' block size) take
    // about half the light; "_Contrast" is the gain that gives it back, "_Brightness" (in
    // 1/255) the glow of the glass that keeps black from being black.
    const float gain = m.HasProperty("_Contrast") ? m.GetFloat("_Contrast") : 2.1f;
    const float lift = (m.HasProperty("_Brightness") ? m.GetFloat("_Brightness") : 27.f) / 255.f;
    static constexpr float kLine[3] = {1.f, 0.7f, 0.25f};
    static constexpr uint32_t kPhosphor[3][3] = {{256, 154, 154}, {154, 256, 154}, {154, 154, 256}};
    const int w = dst.width(), h = dst.height();
    // Fixed point: row gain and vignette in 1/256 each, the stripes in 1/256.
    uint32_t lineGain[3];
    for (int i = 0; i < 3; ++i)
        lineGain[i] = static_cast<uint32_t>(std::lround(kLine[i] * gain * 256));
    const Radial vignette(w, h, [](float r2) { return 1.f - 0.55f * r2 * r2; });
    const int glass = static_cast<int>(std::lround(lift * 255));
    // Per row, the gain of every byte (line x vignette x stripe, in 1/65536); then one sweep.
    const size_t n = static_cast<size_t>(w) * 4;
    mapRows(src, dst, [&, n](const Color32* in, Color32* out, int y) {
        thread_local std::vector<uint32_t> gainOf;
        thread_local std::vector<uint16_t> vig;
        gainOf.resize(n);
        vig.resize(static_cast<size_t>(w));
        vignette.Row(y, vig.data());
        const uint32_t line = lineGain[(h - 1 - y) % 3];
        for (int x = 0; x < w; ++x) {
            const uint32_t k = line * vig[x];
            const uint32_t* stripe = kPhosphor[x % 3];
            for (int c = 0; c < 3; ++c) gainOf[x * 4 + c] = (k * stripe[c]) >> 8;
            gainOf[x * 4 + 3] = 0;
        }
        const uint8_t* a = reinterpret_cast<const uint8_t*>(in);
        uint8_t* o = reinterpret_cast<uint8_t*>(out);
        Gain(a, gainOf.data(), static_cast<uint32_t>(glass), o, n);
        for (size_t i = 3; i < n; i += 4) o[i] = a[i];  // the frame keeps its alpha
    });
}

// Kuwahara: each pixel takes the mean colour of the calmest of the four squares that meet at it,
// which flattens texture into strokes while edges stay put. The squares' sums come from box
// sums made in two sliding passes, so the cost does not grow with the radius.
struct Sums {
    int32_t r = 0, g = 0, b = 0, l = 0, l2 = 0;
    Sums& operator+=(const Sums& o) {
        r += o.r, g += o.g, b += o.b, l += o.l, l2 += o.l2;
        return *this;
    }
};

void kuwahara(const Color32* in, Color32* out, int w, int h, int radius) {
    const int n = radius + 1;  // a square's side
    const int64_t area = static_cast<int64_t>(n) * n;
    ForRows(h, w, [&](int y0, int y1) {
        // across(x, y): the n pixels from x rightwards; box(x, y): the n x n square whose
        // bottom-left pixel is (x, y). Squares reaching past an edge repeat the border pixel.
        // A band needs the boxes from `radius` rows below it, and those the rows of its own
        // and `radius` above.
        const int first = std::max(0, y0 - radius), last = std::min(h, y1 + radius);
        std::vector<Sums> across(static_cast<size_t>(last - first) * w);
        std::vector<Sums> box(static_cast<size_t>(y1 - first) * w);
        for (int y = first; y < last; ++y) {
            const Color32* row = in + static_cast<size_t>(y) * w;
            Sums* a = across.data() + static_cast<size_t>(y - first) * w;
            for (int x = 0; x < w; ++x) {
                Sums s;
                for (int i = 0; i < n; ++i) {
                    const Color32 c = row[std::min(x + i, w - 1)];
                    const int l = Luma(c);
                    s += Sums{c.r, c.g, c.b, l, l * l};
                }
                a[x] = s;
            }
        }
        for (int y = first; y < y1; ++y) {
            Sums* b = box.data() + static_cast<size_t>(y - first) * w;
            for (int x = 0; x < w; ++x) b[x] = Sums{};
            for (int j = 0; j < n; ++j) {
                const Sums* a =
                    across.data() + static_cast<size_t>(std::min(y + j, h - 1) - first) * w;
                for (int x = 0; x < w; ++x) b[x] += a[x];
            }
        }
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                const int xs[2] = {std::max(x - radius, 0), x},
                          ys[2] = {std::max(y - radius, 0), y};
                const Sums* best = nullptr;
                int64_t calmest = INT64_MAX;
                for (int q = 0; q < 4; ++q) {
                    const Sums& s = box[static_cast<size_t>(ys[q >> 1] - first) * w + xs[q & 1]];
                    // The luma variance times area^2, compared without dividing.
                    const int64_t spread = area * s.l2 - static_cast<int64_t>(s.l) * s.l;
                    if (spread < calmest) calmest = spread, best = &s;
                }
                const size_t i = static_cast<size_t>(y) * w + x;
                out[i] = {static_cast<uint8_t>(best->r / area),
                          static_cast<uint8_t>(best->g / area),
                          static_cast<uint8_t>(best->b / area), in[i].a};
            }
    });
}

// The weave of a canvas, as a gain in 1/256 repeating every six pixels: paint shows it in the
// flat strokes.
const std::array<uint16_t, 36>& canvasWeave() {
    static const std::array<uint16_t, 36> weave = [] {
        std::array<uint16_t, 36> t{};
        constexpr float kTau = 6.2831853f;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                t[y * 6 + x] = static_cast<uint16_t>(
                    std::lround(256 + 14 * std::cos(kTau * x / 6) * std::cos(kTau * y / 6)));
        return t;
    }();
    return weave;
}

void painting(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    const int w = dst.width(), h = dst.height();
    // Strokes a few pixels wide on a picture of 360 pixels across its short side; a bigger
    // picture is painted at that size and enlarged smoothly, which reads as the same brush.
    const int f = std::max(1, static_cast<int>(std::lround(std::min(w, h) / 360.f)));
    const int pw = std::max(1, w / f), ph = std::max(1, h / f);
    TemporaryImage small(pw, ph), painted(pw, ph);
    Resample(src, *small);
    kuwahara(small.data(), painted.data(), pw, ph, 3);
    // A touch more colour, as oils have.
    Color32* p = painted.data();
    ForRows(ph, pw, [&](int y0, int y1) {
        for (size_t i = static_cast<size_t>(y0) * pw; i < static_cast<size_t>(y1) * pw; ++i) {
            const Color32 c = p[i];
            const float l = static_cast<float>(Luma(c));
            p[i] = {ClampByte(l + (c.r - l) * 1.3f), ClampByte(l + (c.g - l) * 1.3f),
                    ClampByte(l + (c.b - l) * 1.3f), c.a};
        }
    });
    painted->setFilterMode(engine::FilterMode::Bilinear);
    Resample(*painted->texture(), dst);
    const auto& weave = canvasWeave();
    Color32* out = dst.pixels32().data();
    ForRows(h, w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint16_t* gains = weave.data() + (y % 6) * 6;
            Color32* row = out + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                const uint32_t g = gains[x % 6];
                auto lit = [g](uint8_t v) {
                    return static_cast<uint8_t>(std::min<uint32_t>(255, (v * g + 128) >> 8));
                };
                row[x] = {lit(row[x].r), lit(row[x].g), lit(row[x].b), row[x].a};
            }
        }
    });
}

void pride(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    // Six stripes, red at the top, laid over the picture at 42 % so it still shows through.
    static constexpr Rgb kStripes[6] = {{0.89f, 0.01f, 0.01f}, {1.f, 0.55f, 0.f},
                                        {1.f, 0.93f, 0.f},     {0.f, 0.56f, 0.15f},
                                        {0.f, 0.3f, 1.f},      {0.46f, 0.03f, 0.53f}};
    constexpr int kOver = 108;  // 0.42 in 1/256
    const int w = dst.width(), h = dst.height();
    mapRows(src, dst, [&](const Color32* in, Color32* out, int y) {
        const Color32 s = toPixel(kStripes[std::clamp((h - 1 - y) * 6 / h, 0, 5)], 255);
        const int sr = s.r * kOver + 128, sg = s.g * kOver + 128, sb = s.b * kOver + 128;
        for (int x = 0; x < w; ++x)
            out[x] = {static_cast<uint8_t>((in[x].r * (256 - kOver) + sr) >> 8),
                      static_cast<uint8_t>((in[x].g * (256 - kOver) + sg) >> 8),
                      static_cast<uint8_t>((in[x].b * (256 - kOver) + sb) >> 8), in[x].a};
    });
}

}  // namespace

void RegisterSnapshotShaders() {
    auto add = [](std::string_view name, engine::Shader::Pass fn, int passes = 1) {
        engine::Shader::Register(std::string(name), std::move(fn), passes);
    };
    add(kBaseShader, base);
    add(kGreyscaleShader, greyscale);
    add(kSepiaShader, sepia);
    add(kGaussianBlurShader, gaussianBlur, 2);
    add(kEdgeBlurShader, edgeBlur, 2);
    add(kSilhouetteShader, silhouette);
    add(kEdgeDetectShader, edgeDetect);
    add(kNeonShader, neon);
    add(kBloomShader, bloom, 4);
    add(kPixelNESShader, pixelNES);
    add(kPixelSNESShader, pixelSNES);
    add(kPixelGBShader, pixelGB);
    add(kCRTScreenShader, crtScreen);
    add(kPaintingShader, painting);
    add(kPrideShader, pride);
}

}  // namespace snapshot
