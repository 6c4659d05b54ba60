#include "engine/render/image_ops.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace engine {
namespace {

// Each pixel's red channel is its index, green its x, blue its y: mappings read back exactly.
std::shared_ptr<Texture2D> indexed(int w, int h) {
    auto t = std::make_shared<Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->pixels32()[static_cast<size_t>(y) * w + x] =
                Color32{uint8_t(y * w + x), uint8_t(x), uint8_t(y), 255};
    t->Apply();
    return t;
}

TEST(ImageOpsScale, BelowOnePixelWarnsAndKeepsTheSource) {
    auto src = indexed(4, 4);
    const std::pair<int, int> sizes[] = {{0, 4}, {4, 0}, {-3, 2}, {0, 0}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        LogCapture log;
        auto out = ImageOps::Scale(src, w, h);
        EXPECT_EQ(out, src);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, LogLevel::Warning);
        EXPECT_EQ(log.entries()[0].message,
                  "Scale is impossible! Target size should be at least 1x1");
    }
}

TEST(ImageOpsScale, SamplesBilinearlyAtXOverTargetWidth) {
    // 2 x 1: black, white. Upscaled to 4 x 1, output x samples u = x / 4:
    //   x=0 u=0    -> clamped to texel 0           -> 0
    //   x=1 u=0.25 -> exactly the centre of texel 0 -> 0
    //   x=2 u=0.5  -> halfway between the centres   -> 0.5
    //   x=3 u=0.75 -> centre of texel 1             -> 1
    auto src = std::make_shared<Texture2D>(2, 1);
    src->SetPixel(0, 0, Color::black());
    src->SetPixel(1, 0, Color::white());
    auto out = ImageOps::Scale(src, 4, 1);
    ASSERT_NE(out, src);
    ASSERT_EQ(out->width(), 4);
    ASSERT_EQ(out->height(), 1);
    const uint8_t want[] = {0, 0, 128, 255};
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(out->GetPixel32(x, 0).r, want[x], 1) << "x=" << x;
    // Downscale keeps the size asked for.
    auto small = ImageOps::Scale(indexed(10, 6), 3, 2);
    EXPECT_EQ(small->width(), 3);
    EXPECT_EQ(small->height(), 2);
    EXPECT_EQ(ImageOps::Scale(nullptr, 2, 2), nullptr);
}

TEST(ImageOpsRotate, ThreeByTwoMapsEveryPixel) {
    const int w = 3, h = 2;
    auto src = indexed(w, h);
    for (bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
        auto out = ImageOps::Rotate90(*src, clockwise);
        ASSERT_EQ(out->width(), h);
        ASSERT_EQ(out->height(), w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int nx = clockwise ? y : h - 1 - y;
                const int ny = clockwise ? w - 1 - x : x;
                const Color32 c = out->GetPixel32(nx, ny);
                EXPECT_EQ(c.g, x);
                EXPECT_EQ(c.b, y);
            }
    }
    // Bottom-left pixel after a clockwise turn was the source's bottom-right; after a
    // counter-clockwise turn, the source's top-left.
    EXPECT_EQ(ImageOps::Rotate90(*src, true)->GetPixel32(0, 0), src->GetPixel32(w - 1, 0));
    EXPECT_EQ(ImageOps::Rotate90(*src, false)->GetPixel32(0, 0), src->GetPixel32(0, h - 1));
    // Float arrays follow the same mapping: (x, y) -> (h - 1 - y, x) counter-clockwise.
    const std::vector<Color> px = src->GetPixels();
    const auto ccw = ImageOps::Rotate90(px, w, h, false);
    ASSERT_EQ(ccw.size(), px.size());
    EXPECT_EQ(ccw[static_cast<size_t>(2) * h + (h - 1 - 0)], px[2]);  // (2, 0) -> (1, 2)
}

TEST(ImageOpsRotate, FourTurnsComeBack) {
    auto src = indexed(5, 3);
    auto t = ImageOps::Rotate90(*src, true);
    for (int i = 0; i < 3; ++i) t = ImageOps::Rotate90(*t, true);
    EXPECT_EQ(t->GetPixels32(), src->GetPixels32());
    EXPECT_EQ(ImageOps::Rotate90(*ImageOps::Rotate90(*src, true), false)->GetPixels32(),
              src->GetPixels32());
}

TEST(ImageOpsResizeNearest, TakesTheFlooredSourcePixel) {
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {{2, 2, 4, 4}, {4, 4, 2, 2}, {3, 1, 2, 1}, {5, 3, 1080, 7}, {7, 7, 7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        auto src = indexed(c.sw, c.sh);
        auto out = ImageOps::ResizeNearest(*src, c.dw, c.dh);
        ASSERT_EQ(out->width(), c.dw);
        ASSERT_EQ(out->height(), c.dh);
        for (int y = 0; y < c.dh; y += std::max(1, c.dh / 5))
            for (int x = 0; x < c.dw; x += std::max(1, c.dw / 7)) {
                const Color32 p = out->GetPixel32(x, y);
                EXPECT_EQ(p.g, x * c.sw / c.dw);
                EXPECT_EQ(p.b, y * c.sh / c.dh);
            }
    }
}

TEST(ImageOpsShrinkBy, AveragesEachBlockAndWhatLiesInsideAtTheEdges) {
    // 5 x 3, red = 10 * x + y, green = 50 * y, alpha 255 but one pixel.
    Texture2D src(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            src.pixels32()[static_cast<size_t>(y) * 5 + x] =
                Color32{uint8_t(10 * x + y), uint8_t(50 * y), 0, 255};
    src.pixels32()[0].a = 55;
    const auto out = ImageOps::ShrinkBy(src, 2);
    ASSERT_EQ(out->width(), 3);
    ASSERT_EQ(out->height(), 2);
    struct Case {
        int x, y;
        Color32 want;
    } cases[] = {
        {0, 0, {6, 25, 0, 205}},    // (0 + 10 + 1 + 11) / 4, alpha (55 + 3 * 255) / 4
        {1, 0, {26, 25, 0, 255}},   // x 2..3, y 0..1
        {2, 0, {41, 25, 0, 255}},   // the right edge: x 4 only
        {0, 1, {7, 100, 0, 255}},   // the top edge: y 2 only
        {2, 1, {42, 100, 0, 255}},  // the corner: one pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(out->GetPixel32(c.x, c.y), c.want);
    }
    EXPECT_EQ(ImageOps::ShrinkBy(src, 1)->GetPixels32(), src.GetPixels32());
}

TEST(ImageOpsCrop, CopiesTheBlockAndClipsToTheSource) {
    auto src = indexed(6, 4);
    auto c = ImageOps::Crop(*src, 2, 1, 3, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->width(), 3);
    EXPECT_EQ(c->height(), 2);
    EXPECT_EQ(c->GetPixel32(0, 0), src->GetPixel32(2, 1));
    EXPECT_EQ(c->GetPixel32(2, 1), src->GetPixel32(4, 2));
    auto clipped = ImageOps::Crop(*src, 4, 2, 10, 10);
    ASSERT_NE(clipped, nullptr);
    EXPECT_EQ(clipped->width(), 2);
    EXPECT_EQ(clipped->height(), 2);
    EXPECT_EQ(ImageOps::Crop(*src, 6, 0, 2, 2), nullptr);
    EXPECT_EQ(ImageOps::Crop(*src, 0, 0, 0, 2), nullptr);
}

}  // namespace
}  // namespace engine
