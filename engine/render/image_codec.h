#pragma once
// PNG and JPEG to and from textures, over libpng and libjpeg-turbo. Decoding writes the
// decoder's rows straight into the texture's own pixels, bottom row first, so a picture is never
// held twice nor copied once more after it is decoded. Texture2D::LoadImage is the public entry;
// these are for the engine's own loaders that need to stop a decode half-way.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture2D;

namespace image_codec {

// Decodes PNG or JPEG bytes; any other format is refused. The size the header claims is checked
// against Texture2D's limits before anything of that size is allocated. Null with the reason in
// `error` on failure, and when `cancel` turns true during the decode (reason "cancelled").
//
// A picture of more than `pixelBudget` pixels (0: no budget) comes out smaller, at
// ScaledSize's size, without the whole picture ever being held: a JPEG is decoded straight at
// that size, a PNG is averaged down row by row as it is read (an interlaced PNG, whose rows
// come in seven passes, is read whole first and then averaged down).
std::shared_ptr<Texture2D> Decode(const uint8_t* bytes, size_t size, std::string& error,
                                  const std::atomic<bool>* cancel = nullptr,
                                  uint64_t pixelBudget = 0);

struct Size {
    int width;
    int height;
};
// The size a width x height picture is decoded at under `pixelBudget`: itself when it fits (or
// with no budget), else the largest of 7/8, 6/8 ... 1/8 of it that fits (sides rounded up, as
// the JPEG decoder rounds them), or 1/8 when none does.
Size ScaledSize(int width, int height, uint64_t pixelBudget);

// Empty on failure.
std::vector<uint8_t> EncodePng(const Texture2D& texture);
std::vector<uint8_t> EncodeJpeg(const Texture2D& texture, int quality);

}  // namespace image_codec
}  // namespace engine
