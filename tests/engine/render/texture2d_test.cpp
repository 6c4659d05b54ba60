#include "engine/render/texture2d.h"

#include <gtest/gtest.h>
#include <png.h>

namespace engine {
namespace {

std::shared_ptr<Texture2D> pattern(int w, int h) {
    auto t = std::make_shared<Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->pixels32()[static_cast<size_t>(y) * w + x] = Color32{
                uint8_t(40 * x), uint8_t(60 * y), uint8_t(7 * (x + y)), uint8_t(255 - 30 * x)};
    t->Apply();
    return t;
}

TEST(Texture2DTest, NewTextureIsTransparentAndBottomRowFirst) {
    Texture2D t(3, 2);
    EXPECT_EQ(t.GetPixels32().size(), 6u);
    EXPECT_EQ(t.GetPixel32(2, 1), (Color32{0, 0, 0, 0}));
    t.SetPixel(2, 1, Color::red());
    EXPECT_EQ(t.GetPixels32()[1 * 3 + 2], (Color32{255, 0, 0, 255}));
    t.SetPixel(7, 7, Color::red());  // outside: ignored
}

TEST(Texture2DTest, WrapModeAppliesOutside) {
    Texture2D t(2, 2);
    t.SetPixel(0, 0, Color::red());
    t.SetPixel(1, 0, Color::green());
    t.SetPixel(0, 1, Color::blue());
    t.SetPixel(1, 1, Color::white());
    t.wrapMode = TextureWrapMode::Clamp;
    EXPECT_EQ(t.GetPixel32(-5, 0), t.GetPixel32(0, 0));
    EXPECT_EQ(t.GetPixel32(9, 9), t.GetPixel32(1, 1));
    t.wrapMode = TextureWrapMode::Repeat;
    EXPECT_EQ(t.GetPixel32(-1, 0), t.GetPixel32(1, 0));
    EXPECT_EQ(t.GetPixel32(2, 3), t.GetPixel32(0, 1));
}

TEST(Texture2DTest, BilinearSamplesTexelCentresExactlyAndBlendsBetween) {
    Texture2D t(2, 2);
    t.SetPixel(0, 0, Color(0, 0, 0, 1));
    t.SetPixel(1, 0, Color(1, 0, 0, 1));
    t.SetPixel(0, 1, Color(0, 1, 0, 1));
    t.SetPixel(1, 1, Color(1, 1, 0, 1));
    EXPECT_EQ(t.GetPixelBilinear(0.25f, 0.25f), Color(0, 0, 0, 1));
    EXPECT_EQ(t.GetPixelBilinear(0.75f, 0.75f), Color(1, 1, 0, 1));
    const Color mid = t.GetPixelBilinear(0.5f, 0.5f);
    EXPECT_NEAR(mid.r, 0.5f, 1e-5);
    EXPECT_NEAR(mid.g, 0.5f, 1e-5);
    const Color edge = t.GetPixelBilinear(0.5f, 0.25f);
    EXPECT_NEAR(edge.r, 0.5f, 1e-5);
    EXPECT_NEAR(edge.g, 0.f, 1e-5);
    // Clamped: beyond the corner reads the corner texel.
    EXPECT_EQ(t.GetPixelBilinear(0, 0), Color(0, 0, 0, 1));
    EXPECT_EQ(t.GetPixelBilinear(1, 1), Color(1, 1, 0, 1));
}

TEST(Texture2DTest, ApplyBumpsTheVersionAndResizeClears) {
    Texture2D t(2, 2);
    const uint64_t v = t.version();
    t.Apply();
    EXPECT_EQ(t.version(), v + 1);
    t.SetPixel(0, 0, Color::red());
    t.Resize(4, 1);
    EXPECT_EQ(t.width(), 4);
    EXPECT_EQ(t.height(), 1);
    for (Color32 c : t.GetPixels32()) EXPECT_EQ(c, (Color32{0, 0, 0, 0}));
}

TEST(Texture2DTest, PngRoundTripKeepsEveryPixelAndAlpha) {
    auto src = pattern(5, 3);
    const std::vector<uint8_t> png = src->EncodeToPNG();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');
    EXPECT_EQ(png[3], 'G');
    std::string error = "stale";
    auto back = Texture2D::LoadImage(png, &error);
    ASSERT_NE(back, nullptr) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(back->width(), 5);
    EXPECT_EQ(back->height(), 3);
    EXPECT_EQ(back->GetPixels32(), src->GetPixels32());
}

TEST(Texture2DTest, PngFileIsTopRowFirstLikeEveryImageFile) {
    // Another reader (libpng's own simple one) must see our top row (y = h - 1) as the file's
    // first row.
    auto src = pattern(4, 3);
    const std::vector<uint8_t> png = src->EncodeToPNG();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rows(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rows.data(), 0, nullptr));
    const Color32 top = src->GetPixel32(1, 2);
    EXPECT_EQ(rows[4 * 1 + 0], top.r);
    EXPECT_EQ(rows[4 * 1 + 1], top.g);
    EXPECT_EQ(rows[4 * 1 + 3], top.a);
}

// A w x h JPEG of one flat colour (JFIF segments before the frame, as cameras write them).
std::vector<uint8_t> flatJpeg(int w, int h) {
    Texture2D t(w, h);
    for (Color32& c : t.pixels32()) c = Color32{200, 100, 50, 255};
    std::vector<uint8_t> jpg = t.EncodeToJPG(95);
    if (jpg.empty()) ADD_FAILURE() << "the JPEG was not written";
    return jpg;
}

TEST(Texture2DTest, JpegDecodes) {
    // A flat colour survives JPEG's loss within a few levels.
    auto t = Texture2D::LoadImage(flatJpeg(16, 8));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 16);
    EXPECT_EQ(t->height(), 8);
    const Color32 c = t->GetPixel32(8, 4);
    EXPECT_NEAR(c.r, 200, 4);
    EXPECT_NEAR(c.g, 100, 4);
    EXPECT_NEAR(c.b, 50, 4);
    EXPECT_EQ(c.a, 255);
}

TEST(Texture2DTest, BytesThatAreNoImageGiveNullAndAReason) {
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0}};  // a PNG cut short
    for (const auto& bytes : bad) {
        std::string error;
        EXPECT_EQ(Texture2D::LoadImage(bytes, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(Texture2D::LoadImage({1, 2, 3}), nullptr);  // error text optional
}

// A picture of a few hundred bytes may claim any size in its header; the decoders would
// allocate (and clear) all of it before finding the data missing: 60000 x 60000 took 14 GB.
TEST(Texture2DTest, HeadersClaimingHugeSizesAreRefusedBeforeDecoding) {
    const auto png = pattern(4, 3)->EncodeToPNG();
    const auto jpg = flatJpeg(16, 8);
    // Offset of the JPEG frame header's height and width (after SOF0's marker and length).
    size_t sof = 0;
    for (size_t i = 2; i + 1 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_GT(sof, 2u);
    auto withPngSize = [&](uint32_t w, uint32_t h) {
        auto b = png;
        for (int i = 0; i < 4; ++i) {
            b[16 + i] = uint8_t(w >> (24 - 8 * i));
            b[20 + i] = uint8_t(h >> (24 - 8 * i));
        }
        return b;
    };
    auto withJpegSize = [&](uint16_t w, uint16_t h) {
        auto b = jpg;
        b[sof + 5] = uint8_t(h >> 8);
        b[sof + 6] = uint8_t(h);
        b[sof + 7] = uint8_t(w >> 8);
        b[sof + 8] = uint8_t(w);
        return b;
    };
    struct Case {
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {withPngSize(60000, 60000), "image too large: 60000x60000"},
        {withPngSize(16385, 1), "image too large: 16385x1"},
        {withPngSize(16384, 16384), "image too large: 16384x16384"},  // each side fits, not both
        {withPngSize(0x7FFFFFFF, 2), "image too large: 2147483647x2"},
        {withJpegSize(65000, 65000), "image too large: 65000x65000"},
        {withJpegSize(1, 20000), "image too large: 1x20000"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(Texture2D::LoadImage(c.bytes, &error), nullptr) << c.error;
        EXPECT_EQ(error, c.error);
    }
    // Pictures of a sensible size still decode through the same check.
    EXPECT_NE(Texture2D::LoadImage(png), nullptr);
    EXPECT_NE(Texture2D::LoadImage(jpg), nullptr);
}

// Pictures arrive from servers and players' files: whatever the bytes (flipped, cut short),
// decoding answers a texture or null without crashing, and never more than the size limit.
TEST(Texture2DTest, GarbledPicturesNeverCrash) {
    const std::vector<uint8_t> seeds[] = {pattern(5, 3)->EncodeToPNG(), flatJpeg(16, 8)};
    uint32_t state = 2024;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    int decoded = 0;
    for (const auto& seed : seeds)
        for (int i = 0; i < 800; ++i) {
            auto bytes = seed;
            for (uint32_t k = 1 + next() % 6; k > 0; --k)
                bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
            if (next() % 4 == 0) bytes.resize(next() % bytes.size());
            std::string error;
            auto t = Texture2D::LoadImage(bytes, &error);
            if (!t) {
                EXPECT_FALSE(error.empty());
                continue;
            }
            ++decoded;
            EXPECT_LE(t->width(), Texture2D::kMaxImageSide);
            EXPECT_LE(t->height(), Texture2D::kMaxImageSide);
            EXPECT_EQ(t->GetPixels32().size(), static_cast<size_t>(t->width()) * t->height());
        }
    EXPECT_GT(decoded, 0);  // some changes land where the decoders do not look
}

}  // namespace
}  // namespace engine
