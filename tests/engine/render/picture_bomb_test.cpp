// A picture file of a few dozen bytes may claim any size in its header. Only PNG and JPEG are
// decoded, each after its header's size is checked; every other format is refused without a
// look. The largest single allocation during a refusal is watched: a decoder that trusted the
// header allocated 1.7 to 3 GB here, and a TIFF grew until the process was killed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/render/texture2d.h"

namespace {
std::atomic<size_t> g_largest{0};
}  // namespace

// Every allocation of this test program goes through here, so the largest one is known. The
// compiler cannot see that these are the program's own new and delete, hence the pragma.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    size_t seen = g_largest.load(std::memory_order_relaxed);
    while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace engine {
namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> b) {
    std::vector<uint8_t> v;
    for (int x : b) v.push_back(static_cast<uint8_t>(x));
    return v;
}

std::vector<uint8_t> text(const std::string& s) {
    return {s.begin(), s.end()};
}

// Little-endian helpers for the headers of BMP, TIFF and the like.
void le16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void le32(std::vector<uint8_t>& v, uint32_t x) {
    le16(v, x & 0xFFFF);
    le16(v, x >> 16);
}

std::vector<uint8_t> bmp(uint32_t w, uint32_t h) {
    std::vector<uint8_t> v = text("BM");
    le32(v, 54);
    le32(v, 0);
    le32(v, 54);
    le32(v, 40);  // BITMAPINFOHEADER
    le32(v, w);
    le32(v, h);
    le16(v, 1);
    le16(v, 24);
    for (int i = 0; i < 6; ++i) le32(v, 0);
    return v;
}

std::vector<uint8_t> gif(uint16_t w, uint16_t h) {
    std::vector<uint8_t> v = text("GIF89a");
    le16(v, w);
    le16(v, h);
    v.insert(v.end(), {0, 0, 0, 0x2C, 0, 0, 0, 0});
    le16(v, w);
    le16(v, h);
    v.insert(v.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    return v;
}

std::vector<uint8_t> tiff(uint32_t w, uint32_t h) {
    std::vector<uint8_t> v = text("II*");
    v.push_back(0);
    le32(v, 8);
    le16(v, 3);  // entries
    auto entry = [&](uint16_t tag, uint32_t value) {
        le16(v, tag);
        le16(v, 4);  // LONG
        le32(v, 1);
        le32(v, value);
    };
    entry(256, w);  // ImageWidth
    entry(257, h);  // ImageLength
    entry(258, 8);  // BitsPerSample
    le32(v, 0);
    return v;
}

std::vector<uint8_t> webp(uint16_t w, uint16_t h) {
    std::vector<uint8_t> v = text("RIFF");
    le32(v, 30);
    for (char c : std::string("WEBPVP8 ")) v.push_back(uint8_t(c));
    le32(v, 18);
    v.insert(v.end(), {0x10, 0x02, 0x00, 0x9d, 0x01, 0x2a});
    le16(v, w & 0x3FFF);
    le16(v, h & 0x3FFF);
    return v;
}

std::vector<uint8_t> png(uint32_t w, uint32_t h) {
    std::vector<uint8_t> v =
        bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    for (uint32_t x : {w, h})
        for (int i = 3; i >= 0; --i) v.push_back(uint8_t(x >> (8 * i)));
    v.insert(v.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return v;
}

// A real 8 x 8 JPEG whose frame header is made to claim w x h.
std::vector<uint8_t> jpeg(uint16_t w, uint16_t h) {
    Texture2D small(8, 8);
    std::vector<uint8_t> v = small.EncodeToJPG();
    for (size_t i = 2; i + 8 < v.size(); ++i)
        if (v[i] == 0xFF && v[i + 1] == 0xC0) {
            v[i + 5] = uint8_t(h >> 8);
            v[i + 6] = uint8_t(h);
            v[i + 7] = uint8_t(w >> 8);
            v[i + 8] = uint8_t(w);
            return v;
        }
    ADD_FAILURE() << "no frame header";
    return v;
}

TEST(PictureBombs, EveryFormatClaimingAHugeSizeIsRefusedWithoutAllocatingIt) {
    constexpr const char* kOther = "image does not decode: Unsupported image format";
    struct Case {
        const char* format;
        std::vector<uint8_t> bytes;
        std::string error;
    };
    const Case cases[] = {
        {"BMP", bmp(30000, 30000), kOther},
        {"GIF", gif(65535, 65535), kOther},
        {"PNM", text("P6\n60000 60000\n255\n"), kOther},
        {"PGM", text("P5 40000 40000 65535 "), kOther},
        {"SVG",
         text("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"100000\">"
              "<rect width=\"100%\" height=\"100%\"/></svg>"),
         kOther},
        {"TIFF", tiff(50000, 50000), kOther},
        {"WebP", webp(16383, 16383), kOther},
        {"TGA", bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 32, 0}), kOther},
        {"QOI", bytes({'q', 'o', 'i', 'f', 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 4, 0}), kOther},
        {"XPM", text("/* XPM */\nstatic char* x[] = {\"60000 60000 1 1\",\"a c #000000\"};"),
         kOther},
        {"PNG", png(60000, 60000), "image too large: 60000x60000"},
        {"PNG, sides fit", png(16384, 16384), "image too large: 16384x16384"},
        {"JPEG", jpeg(65000, 65000), "image too large: 65000x65000"},
        {"JPEG, sides fit", jpeg(16384, 12000), "image too large: 16384x12000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        g_largest = 0;
        std::string error;
        EXPECT_EQ(Texture2D::LoadImage(c.bytes, &error), nullptr);
        EXPECT_EQ(error, c.error);
        EXPECT_LT(g_largest.load(), size_t{1} << 20) << "bytes in one allocation";
    }
}

}  // namespace
}  // namespace engine
