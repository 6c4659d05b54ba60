/*
 * Computes pictures pixel by pixel from one integer hash, with no random generator or stored
 * state, which is why equal arguments give equal pixels. The hash feeds lattice values between 0
 * and 1, used directly for colours and shape sizes, or blended into smooth noise. Each pixel
 * starts from the gradient, then takes the noise, then the shapes, so shapes cover whatever lies
 * beneath them. The texture builder wraps the same pixel routine.
 */
#include "content/demo_pictures.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {

uint32_t hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

float lattice(int x, int y, uint32_t seed) {
    // Unsigned products wrap without harm, so negative coordinates work too. The low 16 bits are
    // divided by 65535, so both 0 and 1 can occur.
    const uint32_t h =
        hash(static_cast<uint32_t>(x) * 73856093U ^ static_cast<uint32_t>(y) * 19349663U ^ seed);
    return static_cast<float>(h & 0xffffU) / 65535.f;
}

// Value noise with smoothstep blending on a lattice of `cell` pixels.
float valueNoise(float x, float y, float cell, uint32_t seed) {
    const float gx = x / cell, gy = y / cell;
    // Floor, not a plain cast: at -0.3 it gives cell -1 and fraction 0.7, where truncation would
    // give cell 0 and fraction -0.3, outside the blend's range.
    const int x0 = static_cast<int>(std::floor(gx)), y0 = static_cast<int>(std::floor(gy));
    float tx = gx - static_cast<float>(x0), ty = gy - static_cast<float>(y0);
    // Smoothstep flattens the slope at the lattice points, which hides the cell edges: 0.25
    // becomes 0.15625, while 0, 0.5 and 1 stay.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = lattice(x0, y0, seed), b = lattice(x0 + 1, y0, seed);
    const float c = lattice(x0, y0 + 1, seed), d = lattice(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

struct Shape {
    bool disc;
    float cx, cy, rx, ry;
    float r, g, b;
};

}  // namespace

std::vector<engine::Color32> DemoPicturePixels(int width, int height, DemoPattern pattern,
                                               uint32_t seed) {
    width = std::max(1, width);
    height = std::max(1, height);
    std::vector<engine::Color32> px(static_cast<size_t>(width) * static_cast<size_t>(height));

    // Gradient end colours from the seed.
    const float c0[3] = {lattice(1, 0, seed), lattice(2, 0, seed), lattice(3, 0, seed)};
    const float c1[3] = {lattice(4, 0, seed), lattice(5, 0, seed), lattice(6, 0, seed)};

    std::vector<Shape> shapes;
    if (pattern == DemoPattern::Shapes || pattern == DemoPattern::Mixed) {
        const float scale = static_cast<float>(std::min(width, height));
        for (int i = 0; i < 24; ++i) {
            Shape s;
            s.disc = (hash(seed + 31U * static_cast<uint32_t>(i)) & 1U) != 0;
            s.cx = lattice(i, 1, seed) * static_cast<float>(width);
            s.cy = lattice(i, 2, seed) * static_cast<float>(height);
            // Radii are 4 to 18 percent of the shorter side, 8 to 36 pixels at 200, and never
            // zero, which the division in the pixel loop relies on.
            s.rx = (0.04f + 0.14f * lattice(i, 3, seed)) * scale;
            s.ry = s.disc ? s.rx : (0.04f + 0.14f * lattice(i, 4, seed)) * scale;
            s.r = lattice(i, 5, seed);
            s.g = lattice(i, 6, seed);
            s.b = lattice(i, 7, seed);
            shapes.push_back(s);
        }
    }
    const float noiseCell = std::max(8.f, static_cast<float>(std::min(width, height)) / 12.f);
    const float diag = static_cast<float>(width + height);

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float rgb[3];
            // Runs from 0 at the first pixel to just short of 1: 198 / 200 = 0.99 in the last
            // corner of a 100 by 100 picture.
            const float t = static_cast<float>(x + y) / diag;
            for (int k = 0; k < 3; ++k) rgb[k] = c0[k] + (c1[k] - c0[k]) * t;
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            if (pattern == DemoPattern::Noise || pattern == DemoPattern::Mixed) {
                // Octaves on turned, shifted lattices, so no grid lines line up.
                const float rx = fx * 0.8f - fy * 0.6f + 131.f, ry = fx * 0.6f + fy * 0.8f + 71.f;
                // The three weights add up to 1, which keeps n between 0 and 1.
                const float n = valueNoise(fx, fy, noiseCell, seed) * 0.6f +
                                valueNoise(rx, ry, noiseCell / 2.7f, seed ^ 0x9e3779b9U) * 0.28f +
                                valueNoise(ry, -rx, noiseCell / 7.3f, seed ^ 0x85ebca6bU) * 0.12f;
                const float weight = pattern == DemoPattern::Noise ? 1.f : 0.35f;
                for (int k = 0; k < 3; ++k) {
                    const float tint = valueNoise(fx, fy, noiseCell * 2, seed + 7U * (k + 1));
                    // A quarter of n is shared by the channels and the rest is tinted per channel;
                    // the noise term runs from 0.1 to 1.1 before weighting.
                    rgb[k] = rgb[k] * (1 - weight) + weight * (0.25f * n + 0.75f * n * tint + 0.1f);
                }
            }
            for (const Shape& s : shapes) {
                const float dx = (fx - s.cx) / s.rx, dy = (fy - s.cy) / s.ry;
                const bool in =
                    s.disc ? dx * dx + dy * dy <= 1.f : std::fabs(dx) <= 1 && std::fabs(dy) <= 1;
                if (in) {
                    rgb[0] = s.r;
                    rgb[1] = s.g;
                    rgb[2] = s.b;
                }
            }
            px[static_cast<size_t>(y) * width + x] = {toByte(rgb[0]), toByte(rgb[1]),
                                                      toByte(rgb[2]), 255};
        }
    }
    return px;
}

std::shared_ptr<engine::Texture2D> MakeDemoPicture(int width, int height, DemoPattern pattern,
                                                   uint32_t seed, const std::string& name) {
    // Sizes are raised to 1 just as in DemoPicturePixels, so the pixel count matches the texture.
    auto texture = std::make_shared<engine::Texture2D>(std::max(1, width), std::max(1, height));
    texture->SetPixels32(DemoPicturePixels(width, height, pattern, seed));
    texture->setName(name);
    texture->Apply();
    return texture;
}

std::string DemoPatternName(DemoPattern pattern) {
    switch (pattern) {
        case DemoPattern::Gradient:
            return "gradient";
        case DemoPattern::Shapes:
            return "shapes";
        case DemoPattern::Noise:
            return "noise";
        case DemoPattern::Mixed:
            return "mixed";
    }
    return "mixed";
}

}  // namespace content
