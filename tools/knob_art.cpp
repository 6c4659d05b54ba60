#include "tools/knob_art.h"

#include <algorithm>
#include <cmath>

namespace tools {

namespace {

constexpr float kCenter = kKnobWidth * 0.5f;

// Half width of a neck of half width `half` whose foot flares out with a concave quarter circle
// of radius r, so the knob grows out of the piece's edge without a sharp corner.
float flaredNeck(float v, float half, float r) {
    if (v >= r) return half;
    const float d = r - v;
    return half + r - std::sqrt(std::max(0.f, r * r - d * d));
}

// Point (u, v): u along the edge, v up from the piece's edge, in pixels.
bool insideSmooth(float u, float v) {
    const float du = u - kCenter;
    const float headV = 26.f, headR = 21.f;
    if (du * du + (v - headV) * (v - headV) <= headR * headR) return true;
    return v >= 0 && v <= headV && std::fabs(du) <= flaredNeck(v, 10.f, 7.f);
}

bool insideSquare(float u, float v) {
    const float du = std::fabs(u - kCenter);
    if (v >= 0 && v <= 20.f && du <= flaredNeck(v, 9.f, 4.f)) return true;
    // Square head with slightly rounded corners.
    const float half = 19.f, bottom = 18.f, top = 46.f, corner = 4.f;
    if (v < bottom || v > top || du > half) return false;
    const float cu = du - (half - corner);
    const float cv = v < bottom + corner ? (bottom + corner) - v : v - (top - corner);
    if (cu > 0 && cv > 0) return cu * cu + cv * cv <= corner * corner;
    return true;
}

bool insideArrow(float u, float v) {
    const float du = std::fabs(u - kCenter);
    if (v >= 0 && v <= 22.f && du <= flaredNeck(v, 9.f, 5.f)) return true;
    // Arrow head: a triangle whose barbs hang over the neck.
    const float base = 17.f, apex = 46.f, halfBase = 24.f;
    if (v < base || v > apex) return false;
    return du <= halfBase * (apex - v) / (apex - base);
}

}  // namespace

KnobPicture DrawKnob(KnobShape shape) {
    KnobPicture picture;
    picture.width = kKnobWidth;
    picture.height = kKnobHeight;
    picture.alpha.assign(static_cast<size_t>(kKnobWidth) * kKnobHeight, 0);
    auto inside = shape == KnobShape::Smooth   ? insideSmooth
                  : shape == KnobShape::Square ? insideSquare
                                               : insideArrow;
    // 8 x 8 samples per pixel give 64 coverage steps: smooth edges at any piece scale.
    constexpr int kSamples = 8;
    for (int y = 0; y < kKnobHeight; ++y) {
        for (int x = 0; x < kKnobWidth; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    if (inside(static_cast<float>(x) + (sx + 0.5f) / kSamples,
                               static_cast<float>(y) + (sy + 0.5f) / kSamples))
                        ++hits;
            picture.alpha[static_cast<size_t>(y) * kKnobWidth + x] = static_cast<uint8_t>(
                (hits * 255 + kSamples * kSamples / 2) / (kSamples * kSamples));
        }
    }
    return picture;
}

std::string KnobName(KnobShape shape) {
    switch (shape) {
        case KnobShape::Smooth:
            return "smooth";
        case KnobShape::Square:
            return "square";
        case KnobShape::Arrow:
            return "arrow";
    }
    return "smooth";
}

}  // namespace tools
