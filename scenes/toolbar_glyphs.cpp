#include "scenes/toolbar_glyphs.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "scenes/scene_kit.h"

namespace scenes {

using engine::Color;

// The faces are white on a clear ground, as the glyphs: the button's themed ground shows
// through and the picture takes the ink of the look. One pixel of soft edge at 96 pixels.
std::shared_ptr<engine::Sprite> PauseFace() {
    return DrawnSprite(kGlyphPx, kGlyphPx, [](float u, float v) {
        const float px = 1.f / kGlyphPx;
        auto box = [&](float x0, float x1) {
            const float dx = std::max(x0 - u, u - x1), dy = std::max(0.2f - v, v - 0.8f);
            return std::clamp(0.5f - std::max(dx, dy) / px, 0.f, 1.f);
        };
        return Color(1, 1, 1, std::max(box(0.27f, 0.42f), box(0.58f, 0.73f)));
    });
}

std::shared_ptr<engine::Sprite> PlayFace() {
    return DrawnSprite(kGlyphPx, kGlyphPx, [](float u, float v) {
        const float px = 1.f / kGlyphPx;
        // Inside the triangle with its tip at (0.78, 0.5): distance to its slanted edges.
        const float slant = (std::fabs(v - 0.5f) - (0.78f - u) * 0.62f) / std::sqrt(1 + 0.3844f);
        const float d = std::max(0.3f - u, slant);
        return Color(1, 1, 1, std::clamp(0.5f - d / px, 0.f, 1.f));
    });
}

namespace {

struct P {
    float x, y;
};

float Length(P a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}

// Distance from p to the segment ab.
float Segment(P p, P a, P b) {
    const P ab{b.x - a.x, b.y - a.y};
    const P ap{p.x - a.x, p.y - a.y};
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    const float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.f, 1.f) : 0.f;
    return Length(P{ap.x - ab.x * t, ap.y - ab.y * t});
}

// Distance to a polyline.
float Polyline(P p, std::initializer_list<P> points) {
    float best = 1e9f;
    const P* prev = nullptr;
    for (const P& q : points) {
        if (prev) best = std::min(best, Segment(p, *prev, q));
        prev = &q;
    }
    return best;
}

// Distance to an arrow from a to b with a two-stroke head at b.
float Arrow(P p, P a, P b, float head) {
    const P dir{b.x - a.x, b.y - a.y};
    const float len = Length(dir);
    const P n{dir.x / len, dir.y / len};
    const float c = 0.8f, s = 0.6f;  // about 37 degrees either side of the shaft
    const P left{b.x - head * (n.x * c - n.y * s), b.y - head * (n.y * c + n.x * s)};
    const P right{b.x - head * (n.x * c + n.y * s), b.y - head * (n.y * c - n.x * s)};
    return std::min({Segment(p, a, b), Segment(p, b, left), Segment(p, b, right)});
}

}  // namespace

float GlyphCoverage(Glyph g, float u, float v) {
    const P p{u, v};
    const float w = 0.045f;  // stroke half-width
    float d = 1e9f;          // distance to the stroke centre lines
    bool fill = false;       // filled areas
    switch (g) {
        case Glyph::Shuffle:
            d = std::min(Arrow(p, {0.12f, 0.25f}, {0.86f, 0.75f}, 0.2f),
                         Arrow(p, {0.12f, 0.75f}, {0.86f, 0.25f}, 0.2f));
            break;
        case Glyph::Tray:
            d = std::min(Polyline(p, {{0.1f, 0.46f}, {0.1f, 0.14f}, {0.9f, 0.14f}, {0.9f, 0.46f}}),
                         Arrow(p, {0.5f, 0.9f}, {0.5f, 0.3f}, 0.2f));
            break;
        case Glyph::Grid: {
            const float a = 0.12f, b = 0.88f, t1 = a + (b - a) / 3, t2 = a + 2 * (b - a) / 3;
            d = std::min({Polyline(p, {{a, a}, {b, a}, {b, b}, {a, b}, {a, a}}),
                          Segment(p, {t1, a}, {t1, b}), Segment(p, {t2, a}, {t2, b}),
                          Segment(p, {a, t1}, {b, t1}), Segment(p, {a, t2}, {b, t2})});
            break;
        }
        case Glyph::Edge: {
            // A thick frame: only the edge of the picture.
            const float a = 0.12f, b = 0.88f, t = 0.17f;
            const bool outer = u > a && u < b && v > a && v < b;
            const bool inner = u > a + t && u < b - t && v > a + t && v < b - t;
            fill = outer && !inner;
            break;
        }
        case Glyph::View: {
            // An eye: the lens between two circular arcs, with the pupil filled.
            const float r = 0.56f;
            const float dTop = Length(P{u - 0.5f, v - 0.08f}) - r;
            const float dBottom = Length(P{u - 0.5f, v - 0.92f}) - r;
            d = std::fabs(std::max(dTop, dBottom));
            fill = Length(P{u - 0.5f, v - 0.5f}) < 0.14f;
            break;
        }
        case Glyph::Theme: {
            // A framed picture: a hill and a sun.
            d = Polyline(
                p, {{0.1f, 0.18f}, {0.9f, 0.18f}, {0.9f, 0.82f}, {0.1f, 0.82f}, {0.1f, 0.18f}});
            const bool hill = v > 0.18f && v < 0.62f - 1.3f * std::fabs(u - 0.42f);
            const bool sun = Length(P{u - 0.7f, v - 0.62f}) < 0.08f;
            fill = hill || sun;
            break;
        }
        case Glyph::Hint: {
            // A light bulb: the glass, its neck and the screw base.
            const float glass = std::fabs(Length(P{u - 0.5f, v - 0.6f}) - 0.26f);
            d = std::min({v > 0.4f ? glass : 1e9f,
                          Polyline(p, {{0.32f, 0.44f}, {0.4f, 0.3f}, {0.6f, 0.3f}, {0.68f, 0.44f}}),
                          Segment(p, {0.4f, 0.2f}, {0.6f, 0.2f}),
                          Segment(p, {0.45f, 0.11f}, {0.55f, 0.11f})});
            break;
        }
        case Glyph::Undo: {
            // A U-turn arrow: out to the left along the top, round the right, back underneath.
            const P c{0.56f, 0.48f};
            const float r = 0.24f;
            const float arc = u >= c.x ? std::fabs(Length(P{u - c.x, v - c.y}) - r) : 1e9f;
            d = std::min({Arrow(p, {c.x, c.y + r}, {0.14f, c.y + r}, 0.2f), arc,
                          Segment(p, {c.x, c.y - r}, {0.3f, c.y - r})});
            break;
        }
        case Glyph::Fit: {
            // The whole picture framed: four corner marks around a small board.
            const float a = 0.12f, b = 0.88f, c = 0.3f;
            d = std::min({Polyline(p, {{a, c}, {a, a}, {c, a}}),
                          Polyline(p, {{b - (c - a), a}, {b, a}, {b, c}}),
                          Polyline(p, {{b, b - (c - a)}, {b, b}, {b - (c - a), b}}),
                          Polyline(p, {{c, b}, {a, b}, {a, b - (c - a)}})});
            fill = u > 0.36f && u < 0.64f && v > 0.4f && v < 0.6f;
            break;
        }
    }
    if (fill) return 1;
    // One pixel of soft edge.
    return std::clamp((w - d) * static_cast<float>(kGlyphPx) + 0.5f, 0.f, 1.f);
}

std::shared_ptr<engine::Sprite> GlyphSprite(Glyph g) {
    return DrawnSprite(kGlyphPx, kGlyphPx,
                       [g](float u, float v) { return Color(1, 1, 1, GlyphCoverage(g, u, v)); });
}

}  // namespace scenes
