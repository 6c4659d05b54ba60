#pragma once
// CPU-side 8-bit RGBA pixels, row-major with the bottom row first (index = y * width + x, y = 0
// is the bottom row). Apply() marks the pixels for upload; the backend uploads lazily once.
// The software renderer reads this buffer in place instead of uploading a copy: a change shows
// wherever it redraws the texture, and Apply() is what makes it redraw.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/scene/object.h"

namespace engine {

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1 };

class Texture2D : public Object {
  public:
    Texture2D(int width, int height);
    // Adopts px as the pixels (width * height of them, bottom row first) instead of clearing a
    // new buffer first: for callers that have already written every pixel. A wrong size is
    // cut or padded with transparent pixels.
    Texture2D(int width, int height, std::vector<Color32> px);
    ~Texture2D() override;

    int width() const { return width_; }
    int height() const { return height_; }
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;

    Color32 GetPixel32(int x, int y) const;  // wrap mode applies outside
    Color GetPixel(int x, int y) const { return Color(GetPixel32(x, y)); }
    void SetPixel(int x, int y, Color c);
    // Bilinear sample at normalised (u, v), (0, 0) the bottom-left corner.
    Color GetPixelBilinear(float u, float v) const;
    const std::vector<Color32>& GetPixels32() const { return pixels_; }
    std::vector<Color32>& pixels32() { return pixels_; }  // direct access; call Apply() after
    void SetPixels32(std::vector<Color32> px);            // size must be width*height
    std::vector<Color> GetPixels() const;
    void SetPixels(const std::vector<Color>& px);
    void Resize(int width, int height);  // contents cleared to transparent
    void Apply();
    uint64_t version() const { return version_; }  // bumps on every Apply (the backend's cue)
    // Unique to this texture for the life of the process: a texture made where a freed one
    // lived, with the same version count, still reads as a different picture.
    uint64_t serial() const { return serial_; }

    // PNG/JPEG bytes -> texture; nullptr when the bytes do not decode (error text in *error),
    // are of any other format, or when the header claims more than kMaxImageSide on a side or
    // kMaxImagePixels in all (refused before anything is allocated). Safe on any thread.
    static constexpr int kMaxImageSide = 16384;
    static constexpr int kMaxImagePixels = 16384 * 8192;  // 512 MB of RGBA
    static std::shared_ptr<Texture2D> LoadImage(const std::vector<uint8_t>& bytes,
                                                std::string* error = nullptr);
    std::vector<uint8_t> EncodeToPNG() const;
    // Quality 1..100; alpha is dropped. Empty for an empty texture.
    std::vector<uint8_t> EncodeToJPG(int quality = 90) const;

    // The backend's cached GPU texture. backendOwner names the renderer that made the handle
    // (a texture can outlive a renderer); backendRelease, set by the backend, frees the handle
    // when the texture goes.
    void* backendHandle = nullptr;
    uint64_t backendVersion = 0;
    uint32_t backendOwner = 0;
    using BackendRelease = void (*)(void* handle, uint32_t owner);
    static inline BackendRelease backendRelease = nullptr;

  private:
    int width_;
    int height_;
    std::vector<Color32> pixels_;
    uint64_t version_ = 1;
    uint64_t serial_;
};

using TexturePtr = std::shared_ptr<Texture2D>;

}  // namespace engine
