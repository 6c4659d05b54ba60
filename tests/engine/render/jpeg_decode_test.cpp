// JPEGs the way cameras and image editors write them: CMYK files (with and without Adobe's
// inverted ink values) decode to their real colours, and a file cut short is refused instead of
// being shown with its missing rows grey.
#include <gtest/gtest.h>

// jpeglib.h needs stdio's FILE declared before it.
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/texture2d.h"

namespace engine {
namespace {

struct Ink {
    uint8_t c, m, y, k;  // 0 no ink, 255 full ink
};

// A w x h CMYK JPEG of one ink mix. Adobe's files store 255 - ink and say so in their Adobe
// segment; without that segment the values are the inks themselves.
std::vector<uint8_t> cmykJpeg(int w, int h, Ink ink, bool adobe) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    c.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    auto stored = [&](uint8_t v) { return static_cast<JSAMPLE>(adobe ? 255 - v : v); };
    std::vector<JSAMPLE> row(static_cast<size_t>(w) * 4);
    for (int x = 0; x < w; ++x) {
        row[4 * x + 0] = stored(ink.c);
        row[4 * x + 1] = stored(ink.m);
        row[4 * x + 2] = stored(ink.y);
        row[4 * x + 3] = stored(ink.k);
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

TEST(JpegDecode, CmykPicturesShowTheirRealColours) {
    struct Case {
        const char* what;
        Ink ink;
        Color32 rgb;
    } cases[] = {
        {"red (magenta and yellow ink)", {0, 255, 255, 0}, {255, 0, 0, 255}},
        {"blue (cyan and magenta ink)", {255, 255, 0, 0}, {0, 0, 255, 255}},
        {"white (no ink)", {0, 0, 0, 0}, {255, 255, 255, 255}},
        {"mid grey (half black)", {0, 0, 0, 128}, {127, 127, 127, 255}},
    };
    for (bool adobe : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (adobe ? ", Adobe" : ", plain"));
            std::string error;
            auto t = Texture2D::LoadImage(cmykJpeg(16, 16, c.ink, adobe), &error);
            ASSERT_NE(t, nullptr) << error;
            EXPECT_EQ(t->width(), 16);
            const Color32 got = t->GetPixel32(8, 8);
            EXPECT_NEAR(got.r, c.rgb.r, 6);
            EXPECT_NEAR(got.g, c.rgb.g, 6);
            EXPECT_NEAR(got.b, c.rgb.b, 6);
            EXPECT_EQ(got.a, 255);
        }
    }
}

TEST(JpegDecode, APictureCutShortIsRefusedAndAWholeOneWithTrailingBytesIsNot) {
    const std::vector<uint8_t> whole = cmykJpeg(64, 64, {0, 255, 255, 0}, true);
    ASSERT_NE(Texture2D::LoadImage(whole), nullptr);
    for (size_t keep : {whole.size() - 2, whole.size() * 3 / 4, whole.size() / 2, size_t{200}}) {
        SCOPED_TRACE(keep);
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(keep));
        std::string error;
        EXPECT_EQ(Texture2D::LoadImage(cut, &error), nullptr);
        EXPECT_EQ(error, "the JPEG picture is cut short");
    }
    // Some cameras append their own data after the end of the picture.
    std::vector<uint8_t> trailing = whole;
    trailing.insert(trailing.end(), {'E', 'X', 'T', 'R', 'A', 0, 0});
    EXPECT_NE(Texture2D::LoadImage(trailing), nullptr);
}

}  // namespace
}  // namespace engine
