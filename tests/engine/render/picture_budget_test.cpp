// Pictures over the pixel budget come out smaller, the whole picture never held: a JPEG decoded
// at n/8 of its size, a PNG averaged down as its rows are read. The budget is lowered here so
// that the pictures stay small; a picture that fits is decoded exactly as without a budget.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/image_codec.h"
#include "engine/render/image_ops.h"
#include "engine/render/picture_loader.h"
#include "engine/render/texture2d.h"
#include "tests/support/temp_data_dir.h"

namespace engine {
namespace {

// Smooth in both directions and different along each, so that a picture turned, flipped or
// shifted by a row does not match; the JPEG's DCT scaling is only loosely an average, so there
// is no fine detail.
std::shared_ptr<Texture2D> Landscape(int w, int h) {
    auto t = std::make_shared<Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = double(x) / w, fy = double(y) / h;
            t->pixels32()[static_cast<size_t>(y) * w + x] =
                Color32{uint8_t(20 + 210 * fx), uint8_t(30 + 200 * fy),
                        uint8_t(128 + 100 * std::sin(5 * fx + 3 * fy)), 255};
        }
    return t;
}

// libpng's own writer, so that an interlaced file can be made too.
std::vector<uint8_t> Png(const Texture2D& t, bool interlaced) {
    std::vector<uint8_t> out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    png_set_write_fn(
        p, &out,
        [](png_structp s, png_bytep d, size_t n) {
            auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(s));
            o->insert(o->end(), d, d + n);
        },
        nullptr);
    const int w = t.width(), h = t.height();
    png_set_IHDR(p, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    auto* base = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(t.GetPixels32().data()));
    for (int y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = base + size_t(h - 1 - y) * w * 4;
    png_write_image(p, rows.data());
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    return out;
}

std::shared_ptr<Texture2D> Decode(const std::vector<uint8_t>& bytes, uint64_t budget) {
    std::string error;
    auto t = image_codec::Decode(bytes.data(), bytes.size(), error, nullptr, budget);
    EXPECT_NE(t, nullptr) << error;
    return t;
}

// How far `small` is from `full` averaged over the area each of its pixels covers (whole source
// pixels, each counted whole): the mean and the largest difference over every channel.
struct Distance {
    double mean = 0;
    int largest = 0;
};
Distance Between(const Texture2D& small, const Texture2D& full) {
    const int sw = small.width(), sh = small.height(), fw = full.width(), fh = full.height();
    Distance d;
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            const int x0 = x * fw / sw, x1 = std::max(x0 + 1, ((x + 1) * fw + sw - 1) / sw);
            const int y0 = y * fh / sh, y1 = std::max(y0 + 1, ((y + 1) * fh + sh - 1) / sh);
            double sum[4] = {};
            for (int fy = y0; fy < y1; ++fy)
                for (int fx = x0; fx < x1; ++fx) {
                    const Color32 c = full.GetPixel32(fx, fy);
                    sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, sum[3] += c.a;
                }
            const double n = double(x1 - x0) * (y1 - y0);
            const Color32 s = small.GetPixel32(x, y);
            const int got[4] = {s.r, s.g, s.b, s.a};
            for (int i = 0; i < 4; ++i) {
                const int diff = std::abs(got[i] - int(std::lround(sum[i] / n)));
                d.mean += diff;
                d.largest = std::max(d.largest, diff);
            }
        }
    d.mean /= 4.0 * sw * sh;
    return d;
}

TEST(PictureBudgetTest, ThePictureSizeIsTheLargestEighthThatFits) {
    struct Case {
        int w, h;
        uint64_t budget;
        int wantW, wantH;
    } cases[] = {
        {8000, 6000, 28'000'000, 6000, 4500},  // 48 MP: 7/8 is 36.75 MP, 6/8 is 27 MP
        {6000, 4000, 28'000'000, 6000, 4000},  // a 24 MP camera's photo is left as it is
        {4000, 3000, 12'000'000, 4000, 3000},  // exactly at the budget
        {4000, 3000, 11'999'999, 3500, 2625}, {401, 301, 120'701, 401, 301},
        {401, 301, 50'000, 251, 189},          // sides rounded up, as the JPEG decoder does
        {16384, 8192, 1'000'000, 2048, 1024},  // nothing fits: an eighth
        {4000, 3000, 0, 4000, 3000},           // no budget
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " in " +
                     std::to_string(c.budget));
        const image_codec::Size s = image_codec::ScaledSize(c.w, c.h, c.budget);
        EXPECT_EQ(s.width, c.wantW);
        EXPECT_EQ(s.height, c.wantH);
    }
}

TEST(PictureBudgetTest, APictureOverTheBudgetComesOutSmallerWithTheSameContent) {
    const auto picture = Landscape(400, 300);
    const std::vector<uint8_t> jpeg = picture->EncodeToJPG(95);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint64_t budget;
        int w, h;
        double mean;  // the loosest each may be
        int largest;
    } cases[] = {
        {"JPEG at 6/8", jpeg, 70'000, 300, 225, 1.5, 12},
        {"JPEG at 4/8", jpeg, 30'000, 200, 150, 1.5, 12},
        {"JPEG at 3/8", jpeg, 20'000, 150, 113, 1.5, 12},
        {"PNG at 6/8", Png(*picture, false), 70'000, 300, 225, 1.0, 3},
        {"PNG at 3/8", Png(*picture, false), 20'000, 150, 113, 1.0, 3},
        {"interlaced PNG at 5/8", Png(*picture, true), 50'000, 250, 188, 1.0, 3},
    };
    const auto fullJpeg = Decode(jpeg, 0);
    ASSERT_NE(fullJpeg, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = Decode(c.bytes, c.budget);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->width(), c.w);
        EXPECT_EQ(got->height(), c.h);
        const bool isJpeg = c.bytes[0] == 0xFF;
        const Distance d = Between(*got, isJpeg ? *fullJpeg : *picture);
        EXPECT_LE(d.mean, c.mean);
        EXPECT_LE(d.largest, c.largest);
    }
}

// At 1/2 each output pixel is one 2x2 block: the PNG's average is exactly ImageOps'.
TEST(PictureBudgetTest, APngAtHalfSizeIsTheAverageOfEachBlock) {
    auto picture = Landscape(40, 30);
    // Sharp detail and transparency too: an average of whole blocks has no excuse to be loose.
    for (size_t i = 0; i < picture->pixels32().size(); i += 7)
        picture->pixels32()[i] = {0, 0, 0, 0};
    const auto want = ImageOps::ShrinkBy(*picture, 2);
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
        // 20 x 15; 5/8 would be 25 x 19.
        const auto got = Decode(Png(*picture, interlaced), 20 * 15);
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->width(), 20);
        ASSERT_EQ(got->height(), 15);
        EXPECT_EQ(got->GetPixels32(), want->GetPixels32());
    }
}

TEST(PictureBudgetTest, APictureThatFitsIsDecodedAsWithoutABudget) {
    const auto picture = Landscape(64, 48);
    for (const std::vector<uint8_t>& bytes :
         {picture->EncodeToJPG(90), Png(*picture, false), Png(*picture, true)}) {
        const auto none = Decode(bytes, 0);
        const auto fits = Decode(bytes, 64 * 48);
        ASSERT_TRUE(none && fits);
        EXPECT_EQ(fits->width(), 64);
        EXPECT_EQ(fits->GetPixels32(), none->GetPixels32());
    }
}

TEST(PictureBudgetTest, AShrinkingDecodeStopsWhenCancelled) {
    const auto picture = Landscape(64, 64);
    for (const std::vector<uint8_t>& bytes :
         {picture->EncodeToJPG(90), Png(*picture, false), Png(*picture, true)}) {
        std::string error;
        std::atomic<bool> cancel{true};
        EXPECT_EQ(image_codec::Decode(bytes.data(), bytes.size(), error, &cancel, 1000), nullptr);
        EXPECT_EQ(error, "cancelled");
    }
}

// The set-up screen's load, which the cut and the reopen take too, keeps the budget.
TEST(PictureBudgetTest, ThePictureLoaderKeepsTheBudget) {
    testsupport::TempDir tmp;
    const std::string file = tmp.path() + "/big.jpg";
    const std::vector<uint8_t> jpeg = Landscape(400, 300)->EncodeToJPG(90);
    {
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(jpeg.data(), 1, jpeg.size(), f);
        std::fclose(f);
    }
    PictureLoader::SetDecodeInline(true);
    PictureLoader::SetPixelBudget(30'000);
    const auto small = PictureLoader::Begin("file://" + file);
    PictureLoader::Forget();
    PictureLoader::SetPixelBudget(0);
    const auto whole = PictureLoader::Begin("file://" + file);
    PictureLoader::Forget();
    PictureLoader::SetDecodeInline(false);
    ASSERT_TRUE(small->texture() && whole->texture()) << small->error() << whole->error();
    EXPECT_EQ(small->texture()->width(), 200);
    EXPECT_EQ(small->texture()->height(), 150);
    EXPECT_EQ(whole->texture()->width(), 400);
}

}  // namespace
}  // namespace engine
