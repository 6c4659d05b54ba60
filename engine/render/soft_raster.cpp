#include "engine/render/soft_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

// x * y / 255 for bytes, exact for 0 and 255.
inline uint32_t mul255(uint32_t x, uint32_t y) {
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// Blends a non-premultiplied ARGB source over dst.
inline uint32_t blend(uint32_t src, uint32_t dst) {
    const uint32_t a = src >> 24;
    if (a == 255) return src;
    if (a == 0) return dst;
    const uint32_t ia = 255 - a;
    // Two channels at a time: red and blue in one word, green in another.
    const uint32_t rbS = src & 0x00FF00FFu, gS = (src >> 8) & 0xFFu;
    const uint32_t rbD = dst & 0x00FF00FFu, gD = (dst >> 8) & 0xFFu;
    uint32_t rb = rbS * a + rbD * ia + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    uint32_t g = gS * a + gD * ia + 0x80u;
    g = ((g + (g >> 8)) >> 8) & 0xFFu;
    uint32_t al = a * 255 + (dst >> 24) * ia + 0x80u;
    al = (al + (al >> 8)) >> 8;
    return (al << 24) | rb | (g << 8);
}

inline uint32_t modulate(uint32_t c, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return (mul255(c >> 24, a) << 24) | (mul255((c >> 16) & 0xFF, r) << 16) |
           (mul255((c >> 8) & 0xFF, g) << 8) | mul255(c & 0xFF, b);
}

// In 64 bits: outside the texture a span's coordinates may run far past the int range.
inline int wrapOrClamp(int64_t i, int n, bool repeat) {
    if (repeat) {
        i %= n;
        return static_cast<int>(i < 0 ? i + n : i);
    }
    return i < 0 ? 0 : (i >= n ? n - 1 : static_cast<int>(i));
}

// Bilinear mix of four ARGB texels with 8-bit weights.
inline uint32_t lerp4(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t wx,
                      uint32_t wy) {
    auto lerp = [](uint32_t p, uint32_t q, uint32_t w) {
        const uint32_t iw = 256 - w;
        const uint32_t rb = (((p & 0x00FF00FFu) * iw + (q & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
        const uint32_t ag =
            ((((p >> 8) & 0x00FF00FFu) * iw + ((q >> 8) & 0x00FF00FFu) * w)) & 0xFF00FF00u;
        return rb | ag;
    };
    return lerp(lerp(c00, c10, wx), lerp(c01, c11, wx), wy);
}

// Where the edge a-b crosses the row y; the same end points in the same order give the same x.
inline float edgeX(const SoftVertex& a, const SoftVertex& b, float y) {
    const SoftVertex& p = (a.y < b.y || (a.y == b.y && a.x < b.x)) ? a : b;
    const SoftVertex& q = (&p == &a) ? b : a;
    if (q.y == p.y) return p.x;
    return p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
}

// ceil(v - 0.5), the first pixel whose centre is at or past v, clamped to [lo, hi] before the
// conversion: a vertex far off the target (or an infinite one) must not overflow an int.
inline int pixelEdge(float v, int lo, int hi) {
    const float e = std::ceil(v - 0.5f);
    if (!(e > static_cast<float>(lo))) return lo;  // NaN too
    if (e >= static_cast<float>(hi)) return hi;
    return static_cast<int>(e);
}

// A 16.16 texel coordinate or step, kept within +-2^40 (2^24 texels) so the conversion and the
// sums along a span stay defined; real coordinates are far inside.
inline int64_t toFixed(float v) {
    constexpr float kLimit = 1099511627776.f;        // 2^40
    if (!(v > -kLimit)) return -(int64_t(1) << 40);  // NaN too
    if (v >= kLimit) return int64_t(1) << 40;
    return static_cast<int64_t>(v);
}

struct Span {
    uint32_t* row;
    int x0, x1;
    int64_t fu, fv, du, dv;  // 16.16 texel coordinates and their step per pixel
    uint32_t mod;            // ARGB colour multiplied in (when Mod)
};

// A texel's four bytes as they lie in memory (red lowest); lerp4 mixes them in any order.
inline uint32_t rawTexel(const Color32* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Red lowest (Color32 in memory) -> ARGB (blue lowest): red and blue change places.
inline uint32_t argbOfRaw(uint32_t v) {
    return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
}

// Row y counted from the top; the rows below it on screen lie before it in memory.
inline const Color32* topRow(const SoftTexture& t, int y) {
    return t.pixels + static_cast<std::ptrdiff_t>(t.height - 1 - y) * t.width;
}

// One texel or bilinear mix at 16.16 coordinates (already half a texel back when bilinear),
// every texel index wrapped or clamped; ARGB.
template <bool Bilinear>
uint32_t sampleClamped(const SoftTexture& t, int64_t fu, int64_t fv) {
    const int tw = t.width, th = t.height;
    const bool rep = t.repeat;
    if (Bilinear) {
        const int64_t bx = fu >> 16, by = fv >> 16;
        const uint32_t wx = static_cast<uint32_t>((fu >> 8) & 0xFF);
        const uint32_t wy = static_cast<uint32_t>((fv >> 8) & 0xFF);
        const int x0 = wrapOrClamp(bx, tw, rep), x1 = wrapOrClamp(bx + 1, tw, rep);
        const Color32* r0 = topRow(t, wrapOrClamp(by, th, rep));
        const Color32* r1 = topRow(t, wrapOrClamp(by + 1, th, rep));
        return argbOfRaw(lerp4(rawTexel(r0 + x0), rawTexel(r0 + x1), rawTexel(r1 + x0),
                               rawTexel(r1 + x1), wx, wy));
    }
    return t.at(wrapOrClamp(fu >> 16, tw, rep), wrapOrClamp(fv >> 16, th, rep));
}

// Any span: every sample wrapped or clamped on its own.
template <bool Bilinear, bool Mod>
void spanClamped(const Span& s, const SoftTexture& t) {
    const uint32_t mr = (s.mod >> 16) & 0xFF, mg = (s.mod >> 8) & 0xFF, mb = s.mod & 0xFF,
                   ma = s.mod >> 24;
    int64_t fu = s.fu, fv = s.fv;
    if (Bilinear) {
        fu -= 32768;  // texel centres sit at half-texel offsets
        fv -= 32768;
    }
    for (int x = s.x0; x < s.x1; ++x, fu += s.du, fv += s.dv) {
        uint32_t c = sampleClamped<Bilinear>(t, fu, fv);
        if (Mod) c = modulate(c, mr, mg, mb, ma);
        s.row[x] = blend(c, s.row[x]);
    }
}

// A span along one texel row (dv == 0) of a clamped texture, wholly left or wholly right of
// its texel centres: every sample clamps to the same edge texels with the same weights, so
// one colour for all (a small texture stretched wide, such as a gradient, is mostly this).
template <bool Bilinear, bool Mod>
void spanBeyondEdge(const Span& s, const SoftTexture& t) {
    if (s.x0 >= s.x1) return;
    uint32_t c =
        sampleClamped<Bilinear>(t, Bilinear ? s.fu - 32768 : s.fu, Bilinear ? s.fv - 32768 : s.fv);
    if (Mod) c = modulate(c, (s.mod >> 16) & 0xFF, (s.mod >> 8) & 0xFF, s.mod & 0xFF, s.mod >> 24);
    const uint32_t a = c >> 24;
    if (a == 255)
        std::fill(s.row + s.x0, s.row + s.x1, c);
    else if (a != 0)
        for (int x = s.x0; x < s.x1; ++x) s.row[x] = blend(c, s.row[x]);
}

#if defined(__SSE2__)
// Four 16-bit lanes of lo, then four of hi, from one 32-bit move.
inline __m128i weightPair(int lo, int hi) {
    const __m128i w = _mm_cvtsi32_si128(lo | (hi << 16));
    const __m128i ww = _mm_unpacklo_epi16(w, w);  // lo lo hi hi
    return _mm_unpacklo_epi32(ww, ww);            // lo x4, hi x4
}

// Two pixels at once (16-bit lanes, blue green red alpha each): c blended over d as blend()
// does. The formula is exact at alpha 255 (c) and 0 (d), so no pixel needs a branch.
inline __m128i blendPair(__m128i c, __m128i d) {
    const __m128i round = _mm_set1_epi16(0x80);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i alpha255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    // Source weights a, a, a and 255 for alpha; destination weights 255 - a.
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, _MM_SHUFFLE(3, 3, 3, 3)),
                                          _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i sm = _mm_or_si128(_mm_andnot_si128(alphaLanes, a), alpha255);
    const __m128i dm = _mm_sub_epi16(_mm_set1_epi16(255), a);
    __m128i r = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c, sm), _mm_mullo_epi16(d, dm)), round);
    return _mm_srli_epi16(_mm_add_epi16(r, _mm_srli_epi16(r, 8)), 8);
}

// The common case, two pixels at a time: bilinear or nearest samples whose texels all lie
// inside the texture, blended over the row. Same arithmetic (and so the same bytes) as the
// scalar code. FixedRow: the span runs along one texel row (dv == 0, every untilted sprite), so
// its rows (wrapped or clamped, as the scalar code would) and vertical weights are worked out
// once, and only u has to stay inside.
template <bool Bilinear, bool Mod, bool FixedRow>
void spanSse(const Span& s, const SoftTexture& t) {
    const Color32* top = topRow(t, 0);
    const std::ptrdiff_t down = -static_cast<std::ptrdiff_t>(t.width);  // one row down
    const __m128i zero = _mm_setzero_si128();
    const __m128i mod = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(s.mod)), zero);
    int64_t fu = s.fu, fv = s.fv;
    if (Bilinear) {
        fu -= 32768;
        fv -= 32768;
    }
    const Color32* fixedRow = nullptr;
    const Color32* fixedBelow = nullptr;
    __m128i fixedWv = zero;
    if (FixedRow) {
        const int64_t by = fv >> 16;
        fixedRow = topRow(t, wrapOrClamp(by, t.height, t.repeat));
        if (Bilinear) {
            fixedBelow = topRow(t, wrapOrClamp(by + 1, t.height, t.repeat));
            const int wy = static_cast<int>((fv >> 8) & 0xFF);
            fixedWv = weightPair(256 - wy, wy);
        }
    }
    // Nearest: the texel's bytes. Bilinear: the top row's mix (low half) and the bottom row's
    // (high half), already weighted for the vertical step; zero when all four texels are
    // transparent, as their mix would be.
    const auto sample = [&](int64_t u, int64_t v) -> __m128i {
        const int bx = static_cast<int>(u >> 16);
        const Color32* p = FixedRow ? fixedRow + bx : top + static_cast<int>(v >> 16) * down + bx;
        if constexpr (!Bilinear) {
            return _mm_cvtsi32_si128(static_cast<int>(rawTexel(p)));
        } else {
            const Color32* below = FixedRow ? fixedBelow + bx : p + down;
            // Two texels per row: p[0], p[1] (an unaligned 8-byte load).
            const __m128i top8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            const __m128i bot8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(below));
            if ((_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(top8, bot8), zero)) & 0x88) == 0x88)
                return zero;
            const int wx = static_cast<int>((u >> 8) & 0xFF);
            const __m128i wh = weightPair(256 - wx, wx);
            const __m128i tw = _mm_mullo_epi16(_mm_unpacklo_epi8(top8, zero), wh);
            const __m128i bw = _mm_mullo_epi16(_mm_unpacklo_epi8(bot8, zero), wh);
            const __m128i h = _mm_srli_epi16(
                _mm_add_epi16(_mm_unpacklo_epi64(tw, bw), _mm_unpackhi_epi64(tw, bw)), 8);
            __m128i wv = fixedWv;
            if (!FixedRow) {
                const int wy = static_cast<int>((v >> 8) & 0xFF);
                wv = weightPair(256 - wy, wy);
            }
            return _mm_mullo_epi16(h, wv);
        }
    };
    // The colours of two samples, one pixel per half, red and blue swapped into the target's
    // order.
    const auto colours = [&](__m128i first, __m128i second) {
        __m128i c;
        if (Bilinear) {
            c = _mm_srli_epi16(
                _mm_add_epi16(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second)),
                8);
        } else {
            c = _mm_unpacklo_epi8(_mm_unpacklo_epi32(first, second), zero);
        }
        c = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, _MM_SHUFFLE(3, 0, 1, 2)),
                                _MM_SHUFFLE(3, 0, 1, 2));
        if (Mod) {
            const __m128i m = _mm_add_epi16(_mm_mullo_epi16(c, mod), _mm_set1_epi16(0x80));
            c = _mm_srli_epi16(_mm_add_epi16(m, _mm_srli_epi16(m, 8)), 8);
        }
        return c;
    };
    int x = s.x0;
    for (; x + 1 < s.x1; x += 2, fu += 2 * s.du, fv += 2 * s.dv) {
        const __m128i c = colours(sample(fu, fv), sample(fu + s.du, fv + s.dv));
        const int a0 = _mm_extract_epi16(c, 3), a1 = _mm_extract_epi16(c, 7);
        __m128i* out = reinterpret_cast<__m128i*>(s.row + x);
        if ((a0 & a1) == 255) {
            _mm_storel_epi64(out, _mm_packus_epi16(c, zero));
        } else if ((a0 | a1) != 0) {
            const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(out), zero);
            _mm_storel_epi64(out, _mm_packus_epi16(blendPair(c, d), zero));
        }
    }
    if (x < s.x1) {  // the last pixel of an odd span
        const __m128i c = colours(sample(fu, fv), zero);
        if (_mm_extract_epi16(c, 3) != 0) {
            const __m128i d =
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(s.row[x])), zero);
            s.row[x] =
                static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(blendPair(c, d), zero)));
        }
    }
}

#endif

// A span is mostly inside the texture and reaches out of it at its ends at most (the first and
// last pixels of a sprite sample half a texel past its edge): the inside run takes the fast
// path, the ends are wrapped or clamped per sample. Both give the same bytes.
template <bool Bilinear, bool Mod>
void span(const Span& s, const SoftTexture& t) {
#if defined(__SSE2__)
    const int n = s.x1 - s.x0;
    // Bilinear reads texel i and i + 1 with i = (c - half a texel) >> 16.
    const int64_t lo = Bilinear ? 32768 : 0;
    const int64_t hiU = (int64_t(t.width - (Bilinear ? 1 : 0)) << 16) + lo;
    const int64_t hiV = (int64_t(t.height - (Bilinear ? 1 : 0)) << 16) + lo;
    // A span's rows (dv == 0) are wrapped or clamped once by the fast path; u and v are linear
    // along the span, so the pixels inside form one run, found from both ends: a step per pixel
    // the slow path draws anyway, two tests for a span inside.
    const auto inside = [&](int k) {
        const int64_t u = s.fu + s.du * k;
        if (u < lo || u >= hiU) return false;
        if (s.dv == 0) return true;
        const int64_t v = s.fv + s.dv * k;
        return v >= lo && v < hiV;
    };
    int a = 0;
    while (a < n && !inside(a)) ++a;
    int b = n;
    while (b > a && !inside(b - 1)) --b;
    const auto part = [&](int k0, int k1) {
        Span p = s;
        p.x0 = s.x0 + k0;
        p.x1 = s.x0 + k1;
        p.fu = s.fu + s.du * k0;
        p.fv = s.fv + s.dv * k0;
        return p;
    };
    if (a >= b) {
        if (s.dv == 0 && !t.repeat) {
            // Nothing inside (a texture one texel wide, or a span past its edge): left of the
            // centres, then right of them, each one colour.
            const bool left = s.fu < lo;
            int k = 0;
            while (k < n && (s.fu + s.du * k < lo) == left) ++k;
            spanBeyondEdge<Bilinear, Mod>(part(0, k), t);
            spanBeyondEdge<Bilinear, Mod>(part(k, n), t);
        } else {
            spanClamped<Bilinear, Mod>(s, t);
        }
        return;
    }
    if (s.dv == 0 && !t.repeat) {
        spanBeyondEdge<Bilinear, Mod>(part(0, a), t);
        spanSse<Bilinear, Mod, true>(part(a, b), t);
        spanBeyondEdge<Bilinear, Mod>(part(b, n), t);
        return;
    }
    if (a > 0) spanClamped<Bilinear, Mod>(part(0, a), t);
    if (s.dv == 0)
        spanSse<Bilinear, Mod, true>(part(a, b), t);
    else
        spanSse<Bilinear, Mod, false>(part(a, b), t);
    if (b < n) spanClamped<Bilinear, Mod>(part(b, n), t);
#else
    spanClamped<Bilinear, Mod>(s, t);
#endif
}
}  // namespace

void SoftRaster::SetTarget(uint32_t* pixels, int width, int height, int pitch) {
    pixels_ = pixels;
    width_ = width;
    height_ = height;
    pitch_ = pitch;
    ResetClip();
}

void SoftRaster::SetClip(int x0, int y0, int x1, int y1) {
    cx0_ = std::clamp(x0, 0, width_);
    cy0_ = std::clamp(y0, 0, height_);
    cx1_ = std::clamp(x1, cx0_, width_);
    cy1_ = std::clamp(y1, cy0_, height_);
}

void SoftRaster::ResetClip() {
    SetClip(0, 0, width_, height_);
}

void SoftRaster::Fill(int x0, int y0, int x1, int y1, uint32_t argb) {
    x0 = std::max(x0, cx0_);
    y0 = std::max(y0, cy0_);
    x1 = std::min(x1, cx1_);
    y1 = std::min(y1, cy1_);
    for (int y = y0; y < y1; ++y)
        std::fill(pixels_ + y * pitch_ + x0, pixels_ + y * pitch_ + x1, argb);
}

void SoftRaster::Put(const SoftTexture& image, int x0, int y0, int x1, int y1) {
    if (image.width == 0 || image.height == 0 || x1 <= x0 || y1 <= y0) return;
    const int w = x1 - x0, h = y1 - y0;
    for (int y = std::max(y0, cy0_); y < std::min(y1, cy1_); ++y) {
        const int sy = static_cast<int>(static_cast<int64_t>(y - y0) * image.height / h);
        uint32_t* dst = pixels_ + y * pitch_;
        for (int x = std::max(x0, cx0_); x < std::min(x1, cx1_); ++x)
            dst[x] = image.at(static_cast<int>(static_cast<int64_t>(x - x0) * image.width / w), sy);
    }
}

void SoftRaster::DrawTriangles(const SoftVertex* v, const int* indices, int indexCount,
                               const SoftTexture* texture) {
    for (int i = 0; i + 2 < indexCount; i += 3)
        triangle(v[indices[i]], v[indices[i + 1]], v[indices[i + 2]], texture);
}

void SoftRaster::triangle(const SoftVertex& a, const SoftVertex& b, const SoftVertex& c,
                          const SoftTexture* tex) {
    if (a.a == 0 || cx1_ <= cx0_ || cy1_ <= cy0_) return;
    // Sorted by y: top t, middle m, bottom w.
    const SoftVertex* t = &a;
    const SoftVertex* m = &b;
    const SoftVertex* w = &c;
    if (m->y < t->y) std::swap(t, m);
    if (w->y < m->y) std::swap(m, w);
    if (m->y < t->y) std::swap(t, m);
    const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (!(std::fabs(det) > 1e-12f)) return;  // degenerate (or NaN)

    const int yStart = pixelEdge(t->y, cy0_, cy1_);
    const int yEnd = pixelEdge(w->y, cy0_, cy1_);
    if (yStart >= yEnd) return;

    // Texture coordinates are affine in screen space: u = u0 + dudx (x - x0) + dudy (y - y0).
    float dudx = 0, dudy = 0, dvdx = 0, dvdy = 0;
    if (tex) {
        dudx = ((b.u - a.u) * (c.y - a.y) - (c.u - a.u) * (b.y - a.y)) / det;
        dudy = ((c.u - a.u) * (b.x - a.x) - (b.u - a.u) * (c.x - a.x)) / det;
        dvdx = ((b.v - a.v) * (c.y - a.y) - (c.v - a.v) * (b.y - a.y)) / det;
        dvdy = ((c.v - a.v) * (b.x - a.x) - (b.v - a.v) * (c.x - a.x)) / det;
    }
    const uint32_t cr = a.r, cg = a.g, cb = a.b, ca = a.a;
    const bool white = cr == 255 && cg == 255 && cb == 255 && ca == 255;
    const uint32_t flat = (ca << 24) | (cr << 16) | (cg << 8) | cb;
    // The middle vertex lies left or right of the long edge t-w.
    const bool midLeft = edgeX(*t, *w, m->y) > m->x;

    for (int y = yStart; y < yEnd; ++y) {
        const float yc = y + 0.5f;
        const float xLong = edgeX(*t, *w, yc);
        const float xShort = yc < m->y ? edgeX(*t, *m, yc) : edgeX(*m, *w, yc);
        const float xl = midLeft ? xShort : xLong;
        const float xr = midLeft ? xLong : xShort;
        // Texel coordinates step from where the span starts on the target, not on the clip:
        // a pixel then samples the same texels whether it is drawn in one pass or in pieces
        // (bands, changed rectangles).
        const int xs = pixelEdge(xl, 0, width_);
        const int x0 = std::max(xs, cx0_);
        const int x1 = pixelEdge(xr, cx0_, cx1_);
        if (x0 >= x1) continue;
        uint32_t* row = pixels_ + y * pitch_;
        if (!tex) {
            if (ca == 255)
                std::fill(row + x0, row + x1, flat);
            else
                for (int x = x0; x < x1; ++x) row[x] = blend(flat, row[x]);
            continue;
        }
        // 16.16 fixed point texel coordinates along the row.
        const float xc = xs + 0.5f;
        const float u = a.u + dudx * (xc - a.x) + dudy * (yc - a.y);
        const float v = a.v + dvdx * (xc - a.x) + dvdy * (yc - a.y);
        const float scaleU = tex->width * 65536.f, scaleV = tex->height * 65536.f;
        Span sp;
        sp.row = row;
        sp.x0 = x0;
        sp.x1 = x1;
        sp.fu = toFixed(std::floor(u * scaleU));
        sp.fv = toFixed(std::floor(v * scaleV));
        sp.du = toFixed(dudx * scaleU);
        sp.dv = toFixed(dvdx * scaleV);
        sp.fu += sp.du * (x0 - xs);
        sp.fv += sp.dv * (x0 - xs);
        sp.mod = white ? 0 : (ca << 24) | (cr << 16) | (cg << 8) | cb;
        if (tex->bilinear)
            white ? span<true, false>(sp, *tex) : span<true, true>(sp, *tex);
        else
            white ? span<false, false>(sp, *tex) : span<false, true>(sp, *tex);
    }
}

uint32_t SoftTexture::at(int x, int y) const {
    return argbOfRaw(rawTexel(topRow(*this, y) + x));
}

}  // namespace engine
