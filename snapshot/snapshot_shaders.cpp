#include "snapshot/snapshot_shaders.h"

#include <cmath>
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
    // The classic toning matrix: warm browns, highlights a little yellow.
    mapPixels(src, dst, [](Color32 c, int, int) {
        const float r = c.r, g = c.g, b = c.b;
        return Color32{ClampByte(0.393f * r + 0.769f * g + 0.189f * b),
                       ClampByte(0.349f * r + 0.686f * g + 0.168f * b),
                       ClampByte(0.272f * r + 0.534f * g + 0.131f * b), c.a};
    });
}

void gaussianBlur(const Texture2D& src, RenderTexture& dst, const Material& m, int pass) {
    blurPass(src, dst, m, pass, kBlurSpread);
}

// How much of the blur a pixel takes: none within the middle third of the picture, all of it
// in the corners, eased between (the centre of interest stays sharp, like a shallow focus).
float edgeBlurMask(int x, int y, int w, int h) {
    const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
    const float r = std::sqrt((dx * dx + dy * dy) * 2.f);
    return SmoothStep(0.3f, 0.85f, r);
}

void edgeBlur(const Texture2D& src, RenderTexture& dst, const Material& m, int pass) {
    const int w = dst.width(), h = dst.height();
    blurPass(src, dst, m, pass, kBlurSpread);
    atDestinationSize(src, dst, [&](const Color32* in) {
        Color32* out = dst.pixels32().data();
        ForRows(h, w, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const size_t row = static_cast<size_t>(y) * w;
                for (int x = 0; x < w; ++x) {
                    const int k = static_cast<int>(edgeBlurMask(x, y, w, h) * 256.f + 0.5f);
                    const Color32 a = in[row + x], b = out[row + x];
                    auto mix = [k](int p, int q) {
                        return static_cast<uint8_t>((p * (256 - k) + q * k + 128) >> 8);
                    };
                    out[row + x] = {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
                }
            }
        });
    });
}

void silhouette(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    const int h = dst.height();
    // Dark shapes stay ink; everything lighter becomes a sky that glows at the horizon.
    const Rgb ink{0.07f, 0.04f, 0.05f};
    const Rgb horizon{1.f, 0.72f, 0.36f};
    const Rgb zenith{0.78f, 0.33f, 0.28f};
    mapPixels(src, dst, [&](Color32 c, int, int y) {
        const float v = (y + 0.5f) / h;  // 0 at the bottom
        const float t = SmoothStep(0.30f, 0.42f, Luma(c) / 255.f);
        return toPixel(lerp(ink, lerp(horizon, zenith, v), t), c.a);
    });
}

// Sobel's reach: about one pixel in 540 of the short side, so outlines keep their weight on a
// big frame and are not lost in a thumbnail.
int edgeReach(int w, int h) {
    return std::max(1, static_cast<int>(std::lround(std::min(w, h) / 540.f)));
}

template <class F>
void mapEdges(const Texture2D& src, RenderTexture& dst, F&& f) {
    const int w = dst.width(), h = dst.height();
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<uint8_t> luma(n);
    std::vector<uint16_t> edges(n);
    Color32* out = dst.pixels32().data();
    atDestinationSize(src, dst, [&](const Color32* in) {
        LumaPlane(in, w, h, luma.data());
        SobelMagnitude(luma.data(), w, h, edgeReach(w, h), edges.data());
        ForRows(h, w, [&](int y0, int y1) {
            for (size_t i = static_cast<size_t>(y0) * w; i < static_cast<size_t>(y1) * w; ++i)
                out[i] = f(in[i], edges[i]);
        });
    });
}

void edgeDetect(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    const Rgb paper{0.96f, 0.95f, 0.91f};
    const Rgb pencil{0.13f, 0.13f, 0.16f};
    mapEdges(src, dst, [&](Color32 c, uint16_t e) {
        return toPixel(lerp(paper, pencil, std::clamp((e - 60.f) / 220.f, 0.f, 1.f)), c.a);
    });
}

void neon(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    // Edges lit in the picture's own hue at full saturation; grey edges glow cyan.
    const Rgb cyan{0.f, 1.f, 1.f};
    mapEdges(src, dst, [&](Color32 c, uint16_t e) {
        const Rgb p = toRgb(c);
        const float mx = std::max({p.r, p.g, p.b}), mn = std::min({p.r, p.g, p.b});
        const float span = mx - mn;
        Rgb hue = cyan;
        if (span > 1e-3f) hue = {(p.r - mn) / span, (p.g - mn) / span, (p.b - mn) / span};
        const float saturation = mx > 0 ? span / mx : 0;
        const Rgb lit = lerp(cyan, hue, std::min(1.f, saturation * 3));
        const float glow = std::clamp((e - 40.f) / 160.f, 0.f, 1.f);
        return toPixel({lit.r * glow, lit.g * glow, lit.b * glow}, c.a);
    });
}

void bloom(const Texture2D& src, RenderTexture& dst, const Material& m, int pass) {
    switch (pass) {
        case 0:  // threshold: what is bright fades in between luma 0.6 and 0.9
            mapPixels(src, dst, [](Color32 c, int, int) {
                const float k = SmoothStep(0.6f, 0.9f, Luma(c) / 255.f);
                return Color32{ClampByte(c.r * k), ClampByte(c.g * k), ClampByte(c.b * k), c.a};
            });
            return;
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
    static constexpr Rgb kPhosphor[3] = {{1.f, 0.6f, 0.6f}, {0.6f, 1.f, 0.6f}, {0.6f, 0.6f, 1.f}};
    const int w = dst.width(), h = dst.height();
    mapPixels(src, dst, [&](Color32 c, int x, int y) {
        const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
        const float r2 = (dx * dx + dy * dy) * 2.f;  // 1 in the corners
        const float k = kLine[(h - 1 - y) % 3] * (1.f - 0.55f * r2 * r2) * gain;
        const Rgb mask = kPhosphor[x % 3];
        const Rgb p = toRgb(c);
        return toPixel({p.r * mask.r * k + lift, p.g * mask.g * k + lift, p.b * mask.b * k + lift},
                       c.a);
    });
}

// Kuwahara: each pixel takes the mean colour of the calmest of the four squares that meet at it,
// which flattens texture into strokes while edges stay put.
void kuwahara(const Color32* in, Color32* out, int w, int h, int radius) {
    ForRows(h, w, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                float best = 1e30f;
                Color32 pick = in[static_cast<size_t>(y) * w + x];
                for (int q = 0; q < 4; ++q) {
                    const int xa = (q & 1) ? x : x - radius, ya = (q & 2) ? y : y - radius;
                    int sr = 0, sg = 0, sb = 0, sl = 0, sl2 = 0, n = 0;
                    for (int j = ya; j <= ya + radius; ++j) {
                        const int yy = std::clamp(j, 0, h - 1);
                        for (int i = xa; i <= xa + radius; ++i) {
                            const Color32 c =
                                in[static_cast<size_t>(yy) * w + std::clamp(i, 0, w - 1)];
                            const int l = Luma(c);
                            sr += c.r, sg += c.g, sb += c.b, sl += l, sl2 += l * l, ++n;
                        }
                    }
                    const float mean = static_cast<float>(sl) / n;
                    const float variance = static_cast<float>(sl2) / n - mean * mean;
                    if (variance < best) {
                        best = variance;
                        pick = {static_cast<uint8_t>(sr / n), static_cast<uint8_t>(sg / n),
                                static_cast<uint8_t>(sb / n), pick.a};
                    }
                }
                out[static_cast<size_t>(y) * w + x] = pick;
            }
    });
}

void painting(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    const int w = dst.width(), h = dst.height();
    // Strokes a few pixels wide on a picture of 360 pixels across its short side; a bigger
    // picture is painted at that size and enlarged smoothly, which reads as the same brush.
    const int f = std::max(1, static_cast<int>(std::lround(std::min(w, h) / 360.f)));
    const int pw = std::max(1, w / f), ph = std::max(1, h / f);
    TemporaryImage small(pw, ph), painted(pw, ph);
    Resample(src, *small);
    kuwahara(small.data(), painted.data(), pw, ph, 2);
    // A touch more colour, as oils have.
    Color32* p = painted.data();
    ForRows(ph, pw, [&](int y0, int y1) {
        for (size_t i = static_cast<size_t>(y0) * pw; i < static_cast<size_t>(y1) * pw; ++i) {
            const Color32 c = p[i];
            const float l = static_cast<float>(Luma(c));
            p[i] = {ClampByte(l + (c.r - l) * 1.25f), ClampByte(l + (c.g - l) * 1.25f),
                    ClampByte(l + (c.b - l) * 1.25f), c.a};
        }
    });
    painted->setFilterMode(engine::FilterMode::Bilinear);
    Resample(*painted->texture(), dst);
}

void pride(const Texture2D& src, RenderTexture& dst, const Material&, int) {
    // Six stripes, red at the top, laid over the picture so it still shows through.
    static constexpr Rgb kStripes[6] = {{0.89f, 0.01f, 0.01f}, {1.f, 0.55f, 0.f},
                                        {1.f, 0.93f, 0.f},     {0.f, 0.56f, 0.15f},
                                        {0.f, 0.3f, 1.f},      {0.46f, 0.03f, 0.53f}};
    const int h = dst.height();
    mapPixels(src, dst, [&](Color32 c, int, int y) {
        const int stripe = std::clamp((h - 1 - y) * 6 / h, 0, 5);
        return toPixel(lerp(toRgb(c), kStripes[stripe], 0.42f), c.a);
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
