#pragma once
// Reading and shrinking photographs for the catalogue: a picture wider than the game needs is
// decoded, scaled down and written again as JPEG; one that fits keeps its bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gs {

struct PictureSize {
    int width = 0;
    int height = 0;
};

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width*height*3, top row first
};

// From the PNG or JPEG header alone; nothing when the bytes are neither or cut short.
std::optional<PictureSize> pictureSize(const std::string& bytes);
// The whole picture as RGB; a JPEG is decoded at the smallest of libjpeg's reduced scales that
// is still at least minWidth wide (0: full size). Nothing for damaged or unknown bytes.
std::optional<Pixels> decodePicture(const std::string& bytes, int minWidth = 0);
// Area-averaged down to maxWidth wide (proportions kept); a narrower picture is returned as is.
Pixels shrinkToWidth(const Pixels& in, int maxWidth);
std::string encodeJpeg(const Pixels& pixels, int quality);

}  // namespace gs
