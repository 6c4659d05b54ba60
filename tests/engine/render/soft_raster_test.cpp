#include "engine/render/soft_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace engine {
namespace {

// A texture given as ARGB rows, top row first, held the way Texture2D holds its pixels
// (RGBA, bottom row first), which is what the raster samples.
struct HeldTexture {
    std::vector<Color32> pixels;
    SoftTexture view;
    void Assign(const uint32_t* argb, int w, int h, bool repeat) {
        pixels.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = argb[static_cast<size_t>(y) * w + x];
                pixels[static_cast<size_t>(h - 1 - y) * w + x] =
                    Color32{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
            }
        view.pixels = pixels.data();
        view.width = w;
        view.height = h;
        view.repeat = repeat;
    }
};

// Seeded scene of every span variant: bilinear and nearest, clamped and repeated, textures of
// 1 to 256 texels a side with transparent, opaque and half-transparent texels, white and
// tinted vertices, upright and turned quads, some off the target's edges, and uv ranges that
// reach outside the texture. The hash pins the exact bytes: the SIMD spans must keep giving
// what the scalar arithmetic gives (as it did when the hash was taken), however they change.
// Drawn once over the whole target, or tile by tile with each tile as the clip.
std::vector<uint32_t> DrawSeededScene(int quads, int tileW = 0, int tileH = 0) {
    const int w = 640, h = 360;
    uint32_t state = 99;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    auto real = [&](float a, float b) {
        return a + (b - a) * static_cast<float>(next() % 100000) / 100000.f;
    };
    const int sizes[6][2] = {{64, 64}, {1, 1}, {3, 7}, {200, 130}, {17, 256}, {2, 2}};
    HeldTexture textures[6];
    for (int k = 0; k < 6; ++k) {
        std::vector<uint32_t> argb(static_cast<size_t>(sizes[k][0]) * sizes[k][1]);
        for (auto& p : argb) {
            const uint32_t a = next() % 4 == 0 ? 0 : (next() % 3 == 0 ? 255 : next() & 255);
            p = (a << 24) | (next() & 0xFFFFFF);
        }
        textures[k].Assign(argb.data(), sizes[k][0], sizes[k][1], k % 2 == 1);
        textures[k].view.bilinear = k != 2;
    }
    std::vector<uint32_t> target(static_cast<size_t>(w) * h);
    for (auto& p : target) p = next() | 0x80000000u;
    struct Quad {
        SoftVertex v[4];
        int texture;
    };
    std::vector<Quad> scene;
    for (int i = 0; i < quads; ++i) {
        const float cx = real(-40, 680), cy = real(-40, 400), size = real(1, 60);
        const bool white = next() % 3 == 0;
        const uint8_t cr = white ? 255 : uint8_t(next()), cg = white ? 255 : uint8_t(next()),
                      cb = white ? 255 : uint8_t(next()),
                      ca = white ? 255 : (next() % 2 ? 255 : uint8_t(next()));
        const float angle = next() % 2 ? 0.f : real(0, 6.28f);
        const float uvFrom = next() % 4 == 0 ? real(-2, 2) : 0.f;
        const float uvSize = next() % 4 == 0 ? real(0.1f, 3) : 1.f;
        const float dx[4] = {-1, -1, 1, 1}, dy[4] = {1, -1, -1, 1};
        const float u[4] = {0, 0, 1, 1}, v[4] = {1, 0, 0, 1};
        Quad& q = scene.emplace_back();
        for (int k = 0; k < 4; ++k)
            q.v[k] = {cx + size * (dx[k] * std::cos(angle) - dy[k] * std::sin(angle)),
                      cy + size * (dx[k] * std::sin(angle) + dy[k] * std::cos(angle)),
                      uvFrom + u[k] * uvSize,
                      uvFrom + v[k] * uvSize,
                      cr,
                      cg,
                      cb,
                      ca};
        q.texture = static_cast<int>(next() % 7);
    }
    SoftRaster r;
    r.SetTarget(target.data(), w, h, w);
    const int tw = tileW > 0 ? tileW : w, th = tileH > 0 ? tileH : h;
    for (int y = 0; y < h; y += th) {
        for (int x = 0; x < w; x += tw) {
            r.SetClip(x, y, x + tw, y + th);
            for (const Quad& q : scene) {
                const int idx[6] = {0, 1, 2, 0, 2, 3};
                r.DrawTriangles(q.v, idx, 6, q.texture == 6 ? nullptr : &textures[q.texture].view);
            }
        }
    }
    return target;
}

uint64_t Fnv1a(const std::vector<uint32_t>& pixels) {
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t p : pixels) {
        hash ^= p;
        hash *= 1099511628211ull;
    }
    return hash;
}

TEST(SoftRasterTest, SeededSceneKeepsItsExactPixels) {
    EXPECT_EQ(Fnv1a(DrawSeededScene(2000)), 0xea8501cd24562311ull);
}

// A frame redrawn in pieces (bands, changed rectangles) must join without a seam: a pixel
// samples the same texels whatever clip it is drawn under.
TEST(SoftRasterTest, DrawingTileByTileGivesTheSamePixels) {
    const std::vector<uint32_t> whole = DrawSeededScene(600);
    for (const auto& [w, h] : {std::pair{37, 23}, std::pair{1, 360}, std::pair{640, 1}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " tiles");
        const std::vector<uint32_t> tiled = DrawSeededScene(600, w, h);
        size_t differ = 0;
        for (size_t i = 0; i < whole.size(); ++i) differ += whole[i] != tiled[i];
        EXPECT_EQ(differ, 0u);
    }
}

// A clamped texture stretched wide (a gradient, a one-texel colour) shows its edge texels
// unchanged past its first and last texel centres, and mixes them only between; repeated, the
// opposite edges mix at the seam instead.
TEST(SoftRasterTest, ASmallTextureStretchedShowsItsEdgeTexelsPastItsCentres) {
    const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
    struct Case {
        const char* name;
        int w, h;
        std::vector<uint32_t> texels;
        bool bilinear, repeat;
        uint32_t left, right;  // the first and last pixels of the middle row
        bool mixedMiddle;      // a mix of both between the centres
    } cases[] = {
        {"one texel", 1, 1, {red}, true, false, red, red, false},
        {"one texel wide", 1, 3, {red, red, red}, true, false, red, red, false},
        {"two texels, bilinear", 2, 1, {red, blue}, true, false, red, blue, true},
        {"two texels, nearest", 2, 2, {red, blue, red, blue}, false, false, red, blue, false},
        {"two texels, repeated", 2, 1, {red, blue}, true, true, 0, 0, true},
    };
    const int w = 64, h = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldTexture tex;
        tex.Assign(c.texels.data(), c.w, c.h, c.repeat);
        tex.view.bilinear = c.bilinear;
        std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xFF000000u);
        SoftRaster r;
        r.SetTarget(px.data(), w, h, w);
        const SoftVertex v[4] = {{0, 0, 0, 0, 255, 255, 255, 255},
                                 {64, 0, 1, 0, 255, 255, 255, 255},
                                 {64, 8, 1, 1, 255, 255, 255, 255},
                                 {0, 8, 0, 1, 255, 255, 255, 255}};
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        r.DrawTriangles(v, idx, 6, &tex.view);
        const uint32_t* row = px.data() + static_cast<size_t>(h / 2) * w;
        if (!c.repeat) {
            // Texel centres at a quarter and three quarters of the width for two texels.
            for (int x = 0; x < 16; ++x) EXPECT_EQ(row[x], c.left) << x;
            for (int x = 48; x < w; ++x) EXPECT_EQ(row[x], c.right) << x;
        } else {
            EXPECT_NE(row[0], red) << "the seam mixes in the opposite edge";
            EXPECT_NE(row[w - 1], blue);
        }
        if (c.mixedMiddle) {
            EXPECT_NE(row[w / 2], red);
            EXPECT_NE(row[w / 2], blue);
            EXPECT_EQ(row[w / 2] & 0x0000FF00u, 0u);  // red and blue only
        }
        // Every row along one texel row: the same colours in each.
        for (int y = 0; y < h; ++y)
            EXPECT_TRUE(std::equal(row, row + w, px.data() + static_cast<size_t>(y) * w)) << y;
    }
}

// Vertices come from the game's transforms: a piece zoomed far past the screen, or a transform
// gone infinite, must neither overflow the pixel arithmetic nor lose what is on screen.
TEST(SoftRasterTest, VerticesFarOffTheTargetStillCoverIt) {
    const int w = 64, h = 48;
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xFF000000u);
    SoftRaster r;
    r.SetTarget(px.data(), w, h, w);
    const int idx[3] = {0, 1, 2};
    // A right triangle whose legs pass far outside the target on the left and top.
    for (float far : {1e4f, 3e9f, 1e10f, 1e15f}) {
        std::fill(px.begin(), px.end(), 0xFF000000u);
        const SoftVertex v[3] = {{-far, -far, 0, 0, 255, 0, 0, 255},
                                 {-far, 3 * far, 0, 0, 255, 0, 0, 255},
                                 {3 * far, -far, 0, 0, 255, 0, 0, 255}};
        r.DrawTriangles(v, idx, 3, nullptr);
        EXPECT_EQ(std::count(px.begin(), px.end(), 0xFFFF0000u), w * h) << far;
    }
    // Infinite and NaN corners, textured with texture coordinates to match: drawn or not, the
    // target stays whole and nothing reads outside the texture.
    HeldTexture tex;
    const std::vector<uint32_t> texels(16, 0x80FFFFFFu);
    tex.Assign(texels.data(), 4, 4, false);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[] = {inf, -inf, nan, 3e9f, -3e9f, 1e30f, 30.f};
    for (float a : odd)
        for (float b : odd)
            for (bool repeat : {false, true}) {
                tex.view.repeat = repeat;
                const SoftVertex v[3] = {{a, 10, 0, a, 255, 255, 255, 255},
                                         {10, b, b, 1, 255, 255, 255, 255},
                                         {50, 40, 1, 0, 255, 255, 255, 255}};
                r.DrawTriangles(v, idx, 3, &tex.view);
                r.DrawTriangles(v, idx, 3, nullptr);
            }
}

}  // namespace
}  // namespace engine
