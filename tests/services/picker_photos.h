#pragma once
// Photos for the picker's tests: a picture with a colour in each quarter, so every EXIF turn and
// mirror lands each colour in a corner of its own, written as a JPEG with an orientation tag.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/texture2d.h"

namespace services::testing {

// Top-left red, top-right green, bottom-left blue, bottom-right white (as seen when stored).
inline constexpr engine::Color32 kTopLeft{220, 30, 30, 255};
inline constexpr engine::Color32 kTopRight{30, 200, 40, 255};
inline constexpr engine::Color32 kBottomLeft{30, 40, 220, 255};
inline constexpr engine::Color32 kBottomRight{240, 240, 240, 255};

inline std::shared_ptr<engine::Texture2D> Quarters(int w, int h) {
    std::vector<engine::Color32> px(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)  // y = 0 is the bottom row
        for (int x = 0; x < w; ++x) {
            const bool top = y >= h / 2, right = x >= w / 2;
            px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
                top ? (right ? kTopRight : kTopLeft) : (right ? kBottomRight : kBottomLeft);
        }
    auto t = std::make_shared<engine::Texture2D>(w, h, std::move(px));
    t->Apply();
    return t;
}

// An "Exif" APP1 segment holding one IFD with the orientation tag, in either byte order.
inline std::vector<uint8_t> ExifSegment(int orientation, bool bigEndian) {
    std::vector<uint8_t> tiff;
    const auto u16 = [&](unsigned v) {
        if (bigEndian) {
            tiff.push_back(static_cast<uint8_t>(v >> 8));
            tiff.push_back(static_cast<uint8_t>(v));
        } else {
            tiff.push_back(static_cast<uint8_t>(v));
            tiff.push_back(static_cast<uint8_t>(v >> 8));
        }
    };
    const auto u32 = [&](uint32_t v) {
        if (bigEndian) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    };
    tiff.push_back(bigEndian ? 'M' : 'I');
    tiff.push_back(bigEndian ? 'M' : 'I');
    u16(42);
    u32(8);       // the first IFD right after the header
    u16(2);       // two entries: a resolution unit first, so the walk has to look past one
    u16(0x0128);  // ResolutionUnit, SHORT
    u16(3);
    u32(1);
    u16(2);
    u16(0);
    u16(0x0112);  // Orientation, SHORT
    u16(3);
    u32(1);
    u16(static_cast<unsigned>(orientation));
    u16(0);
    u32(0);  // no next IFD
    std::vector<uint8_t> seg = {0xFF, 0xE1};
    const size_t length = 2 + 6 + tiff.size();
    seg.push_back(static_cast<uint8_t>(length >> 8));
    seg.push_back(static_cast<uint8_t>(length));
    for (char c : std::string("Exif", 4)) seg.push_back(static_cast<uint8_t>(c));
    seg.push_back(0);
    seg.push_back(0);
    seg.insert(seg.end(), tiff.begin(), tiff.end());
    return seg;
}

// The picture as a JPEG whose EXIF says `orientation` (none for 0).
inline std::vector<uint8_t> JpegWithOrientation(const engine::Texture2D& picture, int orientation,
                                                bool bigEndian = true) {
    std::vector<uint8_t> jpeg = picture.EncodeToJPG(95);
    if (orientation == 0 || jpeg.size() < 2) return jpeg;
    const std::vector<uint8_t> seg = ExifSegment(orientation, bigEndian);
    jpeg.insert(jpeg.begin() + 2, seg.begin(), seg.end());
    return jpeg;
}

}  // namespace services::testing
