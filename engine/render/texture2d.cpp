/*
 * Keeps a texture's pixels in one width * height vector and reads, filters, edits and resizes
 * them, leaving file formats to image_codec. Edits change only the vector; Apply then raises the
 * version. Bilinear sampling goes through the single-pixel read, so the wrap mode is settled in
 * one place.
 */
#include "engine/render/texture2d.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/render/image_codec.h"

namespace engine {

namespace {

// n must be positive, which GetPixel32 ensures by returning early on an empty texture. C++ % keeps
// the sign of i, so with n = 4 index -1 gives -1 and is lifted to 3; clamping gives 0.
int wrapIndex(int i, int n, TextureWrapMode mode) {
    if (mode == TextureWrapMode::Repeat) {
        int m = i % n;
        return m < 0 ? m + n : m;
    }
    return std::clamp(i, 0, n - 1);
}

}  // namespace

namespace {
uint64_t nextSerial() {
    // Atomic: nothing ties making a texture to the main thread.
    static std::atomic<uint64_t> next{0};
    return ++next;
}
}  // namespace

// Negative sizes become zero. The pixel count reads width_ and height_, so both must stay declared
// before pixels_ in the class.
Texture2D::Texture2D(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_)),
      serial_(nextSerial()) {}

Texture2D::Texture2D(int width, int height, std::vector<Color32> px)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(std::move(px)),
      serial_(nextSerial()) {
    pixels_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
}

Texture2D::~Texture2D() {
    if (backendHandle && backendRelease) backendRelease(backendHandle, backendOwner);
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    if (width_ == 0 || height_ == 0) return {};
    x = wrapIndex(x, width_, wrapMode);
    y = wrapIndex(y, height_, wrapMode);
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Texture2D::SetPixel(int x, int y, Color c) {
    // Writes outside are dropped; the wrap mode serves reads only.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = c.ToColor32();
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    if (width_ == 0 || height_ == 0) return Color::clear();
    // Texel centres sit at (i + 0.5) / size, so (0, 0) is the bottom-left corner of texel 0.
    const float fx = u * width_ - 0.5f;
    const float fy = v * height_ - 0.5f;
    // floor, not a cast: u = 0 gives fx = -0.5, which floors to texel -1 with tx = 0.5, where
    // truncation would give texel 0 and a weight of -0.5. At width 4, u = 0.5 gives fx = 1.5, an
    // even mix of texels 1 and 2.
    const float x0f = std::floor(fx);
    const float y0f = std::floor(fy);
    const float tx = fx - x0f;
    const float ty = fy - y0f;
    const int x0 = static_cast<int>(x0f);
    const int y0 = static_cast<int>(y0f);
    const Color c00 = GetPixel(x0, y0);
    const Color c10 = GetPixel(x0 + 1, y0);
    const Color c01 = GetPixel(x0, y0 + 1);
    const Color c11 = GetPixel(x0 + 1, y0 + 1);
    const Color bottom = c00 * (1 - tx) + c10 * tx;
    const Color top = c01 * (1 - tx) + c11 * tx;
    return bottom * (1 - ty) + top * ty;
}

void Texture2D::SetPixels32(std::vector<Color32> px) {
    assert(px.size() == pixels_.size() && "SetPixels32: size must be width * height");
    // With asserts compiled out, a wrong size leaves the old pixels untouched, so the vector still
    // matches width_ and height_.
    if (px.size() != pixels_.size()) return;
    pixels_ = std::move(px);
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out;
    out.reserve(pixels_.size());
    for (Color32 c : pixels_) out.emplace_back(c);
    return out;
}

void Texture2D::SetPixels(const std::vector<Color>& px) {
    assert(px.size() == pixels_.size() && "SetPixels: size must be width * height");
    if (px.size() != pixels_.size()) return;
    for (size_t i = 0; i < px.size(); ++i) pixels_[i] = px[i].ToColor32();
}

void Texture2D::Resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // assign overwrites every element; resize would keep old pixels at indices that now mean other
    // positions.
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), Color32{});
}

void Texture2D::Apply() {
    ++version_;
}

std::shared_ptr<Texture2D> Texture2D::LoadImage(const std::vector<uint8_t>& bytes,
                                                std::string* error) {
    std::string why;
    auto tex = image_codec::Decode(bytes.data(), bytes.size(), why);
    if (tex) tex->Apply();
    // Written on success too, replacing whatever text the caller's string held.
    if (error) *error = std::move(why);
    return tex;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    return image_codec::EncodePng(*this);
}

std::vector<uint8_t> Texture2D::EncodeToJPG(int quality) const {
    return image_codec::EncodeJpeg(*this, quality);
}

}  // namespace engine
