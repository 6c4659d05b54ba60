#include "scenes/menu_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_layout.h"
#include "scenes/scene_kit.h"

namespace scenes {

using engine::Color;

namespace {

// ---- signed distances in the picture's [0, 1] square: negative inside ----

struct P {
    float x, y;
};
P operator-(P a, P b) {
    return {a.x - b.x, a.y - b.y};
}
float Len(P a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}
float Dot(P a, P b) {
    return a.x * b.x + a.y * b.y;
}

float Circle(P p, P c, float r) {
    return Len(p - c) - r;
}
// A stroke of half-width w along the segment ab.
float Capsule(P p, P a, P b, float w) {
    const P pa = p - a, ba = b - a;
    const float t = std::clamp(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-9f), 0.f, 1.f);
    return Len(P{pa.x - ba.x * t, pa.y - ba.y * t}) - w;
}
// A box of half-size (hx, hy) about c with corners rounded by r.
float RoundBox(P p, P c, float hx, float hy, float r) {
    const float qx = std::fabs(p.x - c.x) - hx + r, qy = std::fabs(p.y - c.y) - hy + r;
    return Len(P{std::max(qx, 0.f), std::max(qy, 0.f)}) + std::min(std::max(qx, qy), 0.f) - r;
}
float Triangle(P p, P a, P b, P c) {
    const P e0 = b - a, e1 = c - b, e2 = a - c;
    const P v0 = p - a, v1 = p - b, v2 = p - c;
    auto part = [](P v, P e) {
        const float t = std::clamp(Dot(v, e) / Dot(e, e), 0.f, 1.f);
        return P{v.x - e.x * t, v.y - e.y * t};
    };
    const P pq0 = part(v0, e0), pq1 = part(v1, e1), pq2 = part(v2, e2);
    const float s = e0.x * e2.y - e0.y * e2.x > 0 ? 1.f : -1.f;
    const float dx = std::min({Dot(pq0, pq0), Dot(pq1, pq1), Dot(pq2, pq2)});
    const float dy = std::min({s * (v0.x * e0.y - v0.y * e0.x), s * (v1.x * e1.y - v1.y * e1.x),
                               s * (v2.x * e2.y - v2.y * e2.x)});
    return -std::sqrt(dx) * (dy < 0 ? -1.f : 1.f);
}
// A stroke of half-width w along the arc of radius r about c between angles a0 and a1 (radians,
// counter-clockwise from a0).
float Arc(P p, P c, float r, float a0, float a1, float w) {
    const P d = p - c;
    float a = std::atan2(d.y, d.x);
    while (a < a0) a += 2 * static_cast<float>(M_PI);
    if (a <= a1) return std::fabs(Len(d) - r) - w;
    const P e0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    const P e1{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    return std::min(Len(p - e0), Len(p - e1)) - w;
}
float Union(float a, float b) {
    return std::min(a, b);
}
float Cut(float a, float hole) {
    return std::max(a, -hole);
}

// The jigsaw piece of the "My puzzles" icon and the coin's face, in a box of half-size h about c.
float Piece(P p, P c, float h) {
    const float k = h * 0.36f;  // knob radius
    float d = RoundBox(p, c, h, h, h * 0.12f);
    d = Union(d, Circle(p, {c.x + h + k * 0.55f, c.y}, k));
    d = Union(d, Circle(p, {c.x, c.y + h + k * 0.55f}, k));
    d = Cut(d, Circle(p, {c.x - h + k * 0.45f, c.y}, k * 0.92f));
    d = Cut(d, Circle(p, {c.x, c.y - h + k * 0.45f}, k * 0.92f));
    return d;
}

float IconDistance(MenuIcon icon, P p) {
    const P c{0.5f, 0.5f};
    constexpr float pi = static_cast<float>(M_PI);
    switch (icon) {
        case MenuIcon::Settings: {
            float d = Circle(p, c, 0.27f);
            for (int k = 0; k < 8; ++k) {
                const float a = static_cast<float>(k) * pi / 4;
                const P q{(p.x - c.x) * std::cos(a) + (p.y - c.y) * std::sin(a),
                          -(p.x - c.x) * std::sin(a) + (p.y - c.y) * std::cos(a)};
                d = Union(d, RoundBox(q, {0.31f, 0}, 0.09f, 0.065f, 0.025f));
            }
            return Cut(d, Circle(p, c, 0.11f));
        }
        case MenuIcon::Quit:
            return Union(
                Arc(p, {0.5f, 0.47f}, 0.3f, pi / 2 + 0.72f, pi / 2 - 0.72f + 2 * pi, 0.055f),
                Capsule(p, {0.5f, 0.5f}, {0.5f, 0.86f}, 0.055f));
        case MenuIcon::Music: {
            float d = Circle(p, {0.3f, 0.25f}, 0.11f);
            d = Union(d, Circle(p, {0.7f, 0.33f}, 0.11f));
            d = Union(d, Capsule(p, {0.395f, 0.27f}, {0.395f, 0.78f}, 0.035f));
            d = Union(d, Capsule(p, {0.795f, 0.35f}, {0.795f, 0.86f}, 0.035f));
            d = Union(d, Capsule(p, {0.395f, 0.76f}, {0.795f, 0.84f}, 0.06f));
            return d;
        }
        case MenuIcon::Sound: {
            float d = RoundBox(p, {0.22f, 0.5f}, 0.08f, 0.12f, 0.02f);
            d = Union(d, Triangle(p, {0.26f, 0.5f}, {0.52f, 0.8f}, {0.52f, 0.2f}));
            d = Union(d, Arc(p, {0.5f, 0.5f}, 0.17f, -0.8f, 0.8f, 0.04f));
            d = Union(d, Arc(p, {0.5f, 0.5f}, 0.31f, -0.8f, 0.8f, 0.04f));
            return d;
        }
        case MenuIcon::Play:
            return Triangle(p, {0.36f, 0.24f}, {0.36f, 0.76f}, {0.78f, 0.5f}) - 0.04f;
        case MenuIcon::MyPuzzles:
            return Piece(p, {0.44f, 0.44f}, 0.25f);
        case MenuIcon::Import: {
            const float frame = std::fabs(RoundBox(p, c, 0.37f, 0.29f, 0.06f)) - 0.04f;
            float d = Union(frame, Triangle(p, {0.2f, 0.3f}, {0.44f, 0.6f}, {0.66f, 0.3f}));
            d = Union(d, Triangle(p, {0.5f, 0.3f}, {0.64f, 0.47f}, {0.8f, 0.3f}));
            return Union(d, Circle(p, {0.68f, 0.6f}, 0.065f));
        }
        case MenuIcon::Code: {
            // A number sign: what a puzzle code is made of.
            float d = Capsule(p, {0.4f, 0.2f}, {0.46f, 0.8f}, 0.05f);
            d = Union(d, Capsule(p, {0.56f, 0.2f}, {0.62f, 0.8f}, 0.05f));
            d = Union(d, Capsule(p, {0.24f, 0.38f}, {0.76f, 0.38f}, 0.05f));
            return Union(d, Capsule(p, {0.26f, 0.62f}, {0.78f, 0.62f}, 0.05f));
        }
        case MenuIcon::Gifts: {
            float d = Union(RoundBox(p, {0.5f, 0.33f}, 0.3f, 0.21f, 0.03f),
                            RoundBox(p, {0.5f, 0.62f}, 0.36f, 0.07f, 0.03f));
            d = Cut(d, RoundBox(p, {0.5f, 0.54f}, 0.4f, 0.018f, 0));
            d = Cut(d, RoundBox(p, {0.42f, 0.4f}, 0.016f, 0.4f, 0));
            d = Cut(d, RoundBox(p, {0.58f, 0.4f}, 0.016f, 0.4f, 0));
            d = Union(d, std::fabs(Circle(p, {0.39f, 0.79f}, 0.085f)) - 0.03f);
            d = Union(d, std::fabs(Circle(p, {0.61f, 0.79f}, 0.085f)) - 0.03f);
            return d;
        }
    }
    return 1;
}

float Coverage(float distance, int px) {
    return std::clamp(0.5f - distance * static_cast<float>(px), 0.f, 1.f);
}

std::shared_ptr<engine::Sprite> SpriteOf(int w, int h, std::vector<engine::Color32> px) {
    auto tex = std::make_shared<engine::Texture2D>(w, h, std::move(px));
    tex->Apply();
    return engine::Sprite::Create(
        tex, engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), {0.5f, 0.5f});
}

// "over" of a straight-alpha colour onto an accumulated straight-alpha pixel.
Color Over(Color top, Color under) {
    const float a = top.a + under.a * (1 - top.a);
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

// ---- the emblem ----

// The tiles' colours: the game's warm orange, a teal, a blue and a rose, bright enough to read
// on the dark ground and deep enough for the light one.
constexpr std::array<Color, 4> kTileColors{{
    {0.98f, 0.62f, 0.2f, 1},
    {0.16f, 0.72f, 0.66f, 1},
    {0.35f, 0.49f, 0.96f, 1},
    {0.93f, 0.37f, 0.48f, 1},
}};

// The signed distance to tile `k` of the emblem (0 1 on the top row, 2 3 below): its quarter of
// the rounded square, with the knob it sends into its neighbour and without the knob it takes
// from the other. Each shared edge carries one knob, alternating in direction so the four lock.
float TileDistance(int k, P p) {
    constexpr float lo = 0.04f, hi = 0.96f, mid = 0.5f, corner = 0.17f;
    constexpr float r = 0.082f, out = 0.052f;
    const float top = (mid + hi) / 2, bottom = (lo + mid) / 2;
    const float left = (lo + mid) / 2, right = (mid + hi) / 2;
    const float q = (mid - lo) / 2;  // half a quarter's side
    // Top row: tile 0's knob into tile 1. Bottom row: tile 3's knob into tile 2. Left column:
    // tile 2's knob up into tile 0. Right column: tile 1's knob down into tile 3.
    const float k01 = Circle(p, {mid + out, top}, r), k32 = Circle(p, {mid - out, bottom}, r);
    const float k20 = Circle(p, {left, mid + out}, r), k13 = Circle(p, {right, mid - out}, r);
    const P centre{k % 2 == 0 ? left : right, k < 2 ? top : bottom};
    float d = RoundBox(p, centre, q, q, 0);
    switch (k) {
        case 0:
            d = Cut(Union(d, k01), k20);
            break;
        case 1:
            d = Cut(Union(d, k13), k01);
            break;
        case 2:
            d = Cut(Union(d, k20), k32);
            break;
        default:
            d = Cut(Union(d, k32), k13);
            break;
    }
    return std::max(d, RoundBox(p, {mid, mid}, mid - lo, mid - lo, corner));
}

// The emblem drawn into a square of `side` pixels at (x0, y0) of a w-wide pixel buffer. Each
// tile is drawn shrunk by half a seam, so the seams are even all round the knobs.
void DrawEmblem(std::vector<Color>& buf, int w, int x0, int y0, int side) {
    const float px = static_cast<float>(side);
    const float halfSeam = std::max(0.009f, 0.6f / px);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const P p{(static_cast<float>(x) + 0.5f) / px, (static_cast<float>(y) + 0.5f) / px};
            // Lit from above: lighter at the top of the emblem, a touch deeper at the bottom.
            const float light = 0.9f + 0.2f * p.y;
            Color c{0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const float a = std::clamp(0.5f - (TileDistance(k, p) + halfSeam) * px, 0.f, 1.f);
                if (a <= 0) continue;
                const Color t = kTileColors[static_cast<size_t>(k)];
                c = Over({std::min(1.f, t.r * light), std::min(1.f, t.g * light),
                          std::min(1.f, t.b * light), a},
                         c);
            }
            if (c.a <= 0) continue;
            Color& dst = buf[static_cast<size_t>(y0 + y) * static_cast<size_t>(w) + (x0 + x)];
            dst = Over(c, dst);
        }
}

// The name's coverage, bold, `heightPx` tall: alpha per pixel, bottom row first.
struct Coverage2D {
    int w = 0, h = 0;
    std::vector<float> alpha;
};
// The name rendered at `pixelSize`, cropped to its ink.
Coverage2D RenderName(int pixelSize) {
    engine::TextSettings s;
    s.pixelSize = std::max(4, pixelSize);
    s.bold = true;
    s.richText = false;
    s.wrap = false;
    s.truncate = false;
    s.width = static_cast<float>(s.pixelSize) * 8;
    s.height = static_cast<float>(s.pixelSize) * 2;
    s.alignment = engine::TextAnchor::MiddleCenter;
    const engine::TextLayout layout = engine::LayoutText("Tessellar", s);
    const engine::RenderedText text = engine::RasterizeText(layout, s);
    Coverage2D out;
    if (!text.coverage) return out;
    const engine::Texture2D& t = *text.coverage;
    const auto& px = t.GetPixels32();
    int x0 = t.width(), x1 = -1, y0 = t.height(), y1 = -1;
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x)
            if (px[static_cast<size_t>(y) * t.width() + x].a > 8) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < x0) return out;
    out.w = x1 - x0 + 1;
    out.h = y1 - y0 + 1;
    out.alpha.resize(static_cast<size_t>(out.w) * static_cast<size_t>(out.h));
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            out.alpha[static_cast<size_t>(y) * out.w + x] =
                px[static_cast<size_t>(y + y0) * t.width() + (x + x0)].a / 255.f;
    return out;
}

// The name's ink exactly `heightPx` rows tall (its letters, no line spacing around them), so a
// picture of it shown `heightPx` pixels tall is drawn pixel for pixel.
Coverage2D NameCoverage(int heightPx) {
    heightPx = std::max(4, heightPx);
    // The font's ink height is a share of its pixel size that only a first rendering tells.
    const int guess = static_cast<int>(std::lround(heightPx * 1.35f));
    Coverage2D first = RenderName(guess);
    if (first.h == 0) return first;
    Coverage2D name =
        RenderName(static_cast<int>(std::lround(static_cast<float>(guess) * heightPx / first.h)));
    if (name.h == 0 || name.h == heightPx) return name;
    // A row or two off after rounding: pad or trim evenly at top and bottom.
    Coverage2D out;
    out.w = name.w;
    out.h = heightPx;
    out.alpha.assign(static_cast<size_t>(out.w) * static_cast<size_t>(out.h), 0.f);
    const int shift = (heightPx - name.h) / 2;
    for (int y = 0; y < out.h; ++y) {
        const int sy = y - shift;
        if (sy < 0 || sy >= name.h) continue;
        std::copy_n(name.alpha.begin() + static_cast<std::ptrdiff_t>(sy) * name.w, name.w,
                    out.alpha.begin() + static_cast<std::ptrdiff_t>(y) * out.w);
    }
    return out;
}

std::vector<engine::Color32> ToColor32(const std::vector<Color>& buf) {
    std::vector<engine::Color32> px(buf.size());
    for (size_t i = 0; i < buf.size(); ++i) px[i] = buf[i].ToColor32();
    return px;
}

}  // namespace

float MenuIconCoverage(MenuIcon icon, float u, float v, int px, bool struck) {
    float d = IconDistance(icon, {u, v});
    if (struck) {
        const P a{0.12f, 0.88f}, b{0.88f, 0.12f};
        d = Union(Cut(d, Capsule({u, v}, a, b, 0.1f)), Capsule({u, v}, a, b, 0.045f));
    }
    return Coverage(d, std::max(1, px));
}

std::shared_ptr<engine::Sprite> MenuIconSprite(MenuIcon icon, int px, bool struck) {
    px = std::max(2, px);
    std::vector<engine::Color32> out(static_cast<size_t>(px) * static_cast<size_t>(px));
    for (int y = 0; y < px; ++y)
        for (int x = 0; x < px; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / px;
            const float v = (static_cast<float>(y) + 0.5f) / px;
            out[static_cast<size_t>(y) * px + x] =
                Color(1, 1, 1, MenuIconCoverage(icon, u, v, px, struck)).ToColor32();
        }
    return SpriteOf(px, px, std::move(out));
}

std::shared_ptr<engine::Sprite> CoinSprite(int px) {
    px = std::max(2, px);
    const Color rim{0.78f, 0.5f, 0.08f, 1}, face{1.0f, 0.78f, 0.25f, 1},
        mark{0.86f, 0.58f, 0.1f, 1};
    std::vector<Color> buf(static_cast<size_t>(px) * static_cast<size_t>(px), Color(0, 0, 0, 0));
    for (int y = 0; y < px; ++y)
        for (int x = 0; x < px; ++x) {
            const P p{(static_cast<float>(x) + 0.5f) / px, (static_cast<float>(y) + 0.5f) / px};
            Color c{0, 0, 0, 0};
            auto layer = [&](Color col, float d) {
                const float a = Coverage(d, px);
                if (a > 0) c = Over({col.r, col.g, col.b, a}, c);
            };
            layer(rim, Circle(p, {0.5f, 0.5f}, 0.47f));
            // The face lit from the top left.
            const float light = 1.0f + 0.12f * (p.y - p.x);
            layer({std::min(1.f, face.r * light), std::min(1.f, face.g * light),
                   std::min(1.f, face.b * light), 1},
                  Circle(p, {0.5f, 0.5f}, 0.38f));
            layer(mark, Piece(p, {0.47f, 0.47f}, 0.14f));
            buf[static_cast<size_t>(y) * px + x] = c;
        }
    return SpriteOf(px, px, ToColor32(buf));
}

std::shared_ptr<engine::Sprite> EmblemSprite(int px) {
    px = std::max(2, px);
    std::vector<Color> buf(static_cast<size_t>(px) * static_cast<size_t>(px), Color(0, 0, 0, 0));
    DrawEmblem(buf, px, 0, 0, px);
    return SpriteOf(px, px, ToColor32(buf));
}

std::shared_ptr<engine::Sprite> WordmarkSprite(int heightPx) {
    heightPx = std::max(4, heightPx);
    const Coverage2D name = NameCoverage(heightPx);
    if (name.w == 0) return SpriteOf(1, 1, {engine::Color32{255, 255, 255, 0}});
    std::vector<engine::Color32> out(name.alpha.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = Color(1, 1, 1, name.alpha[i]).ToColor32();
    return SpriteOf(name.w, name.h, std::move(out));
}

std::shared_ptr<engine::Sprite> LogoSprite(int px, Color ink) {
    px = std::max(16, px);
    std::vector<Color> buf(static_cast<size_t>(px) * static_cast<size_t>(px), Color(0, 0, 0, 0));
    // The emblem in the upper part, the name under it, both centred.
    const int side = static_cast<int>(std::lround(px * 0.62f));
    DrawEmblem(buf, px, (px - side) / 2, px - side - px / 20, side);
    const Coverage2D name = NameCoverage(std::max(4, px / 7));
    const float fit = name.w > 0 ? std::min(1.f, 0.94f * px / static_cast<float>(name.w)) : 1;
    const int nw = static_cast<int>(name.w * fit), nh = static_cast<int>(name.h * fit);
    const int nx = (px - nw) / 2, ny = std::max(0, (px - side - px / 20 - nh) / 2);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            const int sx = std::min(name.w - 1, static_cast<int>(x / fit));
            const int sy = std::min(name.h - 1, static_cast<int>(y / fit));
            const float a = name.alpha[static_cast<size_t>(sy) * name.w + sx] * ink.a;
            Color& dst = buf[static_cast<size_t>(ny + y) * px + (nx + x)];
            dst = Over({ink.r, ink.g, ink.b, a}, dst);
        }
    return SpriteOf(px, px, ToColor32(buf));
}

void CrispArt::Refresh() {
    width_ = height_ = 0;
    LateUpdate();
}

void CrispArt::LateUpdate() {
    if (!draw) return;
    auto* image = GetComponent<engine::Image>();
    auto* rt = GetComponent<engine::RectTransform>();
    if (!image || !rt) return;
    // The size at the canvas' scale, not counting the scale of the object or its parents: a
    // card that lifts under the pointer for a moment is not drawn again for every frame of it.
    engine::Canvas* canvas = GetComponentInParent<engine::Canvas>();
    const float k = canvas ? canvas->rootCanvas()->scaleFactor() : 1;
    const engine::Rect r = rt->rect();
    const int w = static_cast<int>(std::lround(r.width * k));
    const int h = static_cast<int>(std::lround(r.height * k));
    if (w < 2 || h < 2 || (w == width_ && h == height_)) return;
    width_ = w;
    height_ = h;
    image->sprite = draw(w, h);
}

std::shared_ptr<engine::Sprite> ChevronSprite(int side, bool pointsLeft) {
    // A chevron: two strokes meeting at the tip.
    return DrawnSprite(side, side, [side, pointsLeft](float u, float v) {
        const float s = static_cast<float>(side);
        float x = u * s, y = v * s;
        if (pointsLeft) x = s - x;
        const float tipX = s * 0.64f, mid = s / 2, reach = s * 0.26f;
        const float px = x - (tipX - reach), py = y - mid;
        // Distance to the two segments from (0, +-reach) to (reach, 0), in pixels.
        auto seg = [&](float sy) {
            const float ax = 0, ay = sy * reach, bx = reach, by = 0;
            const float t = std::clamp(((px - ax) * (bx - ax) + (py - ay) * (by - ay)) /
                                           ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)),
                                       0.f, 1.f);
            return std::hypot(px - (ax + t * (bx - ax)), py - (ay + t * (by - ay)));
        };
        const float d = std::min(seg(1), seg(-1));
        return engine::Color(1, 1, 1, std::clamp(s * 0.06f - d + 0.5f, 0.f, 1.f));
    });
}

}  // namespace scenes
