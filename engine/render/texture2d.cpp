#include "engine/render/texture2d.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/render/image_codec.h"

namespace engine {

namespace {

int wrapIndex(int i, int n, TextureWrapMode mode) {
    if (mode == TextureWrapMode::Repeat) {
        int m = i % n;
        return m < 0 ? m + n : m;
    }
    return std::clamp(i, 0, n - 1);
}

// SDL_RWops that appends to a byte vector, so IMG_SavePNG_RW can write into memory.
struct VectorSink {
    std::vector<uint8_t>* out;
};

size_t SDLCALL sinkWrite(SDL_RWops* ctx, const void* ptr, size_t size, size_t num) {
    auto* sink = static_cast<VectorSink*>(ctx->hidden.unknown.data1);
    const auto* bytes = static_cast<const uint8_t*>(ptr);
    sink->out->insert(sink->out->end(), bytes, bytes + size * num);
    return num;
}
Sint64 SDLCALL sinkSize(SDL_RWops* ctx) {
    return static_cast<Sint64>(static_cast<VectorSink*>(ctx->hidden.unknown.data1)->out->size());
}
Sint64 SDLCALL sinkSeek(SDL_RWops* ctx, Sint64, int) {
    return sinkSize(ctx);
}
size_t SDLCALL sinkRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}
int SDLCALL sinkClose(SDL_RWops* ctx) {
    SDL_FreeRW(ctx);
    return 0;
}

uint32_t bigEndian(const std::vector<uint8_t>& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[at + static_cast<size_t>(i)];
    return v;
}

// The size a PNG or JPEG says it has, read from its header; nullopt for other or unreadable
// headers (the decoder then judges the bytes). The decoders allocate the whole picture before
// reading its pixels, so this is the only place to stop a few hundred bytes from claiming
// gigabytes.
std::optional<std::pair<uint32_t, uint32_t>> declaredSize(const std::vector<uint8_t>& b) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() >= 24 && std::memcmp(b.data(), kPng, 8) == 0 &&
        std::memcmp(b.data() + 12, "IHDR", 4) == 0)
        return std::pair{bigEndian(b, 16, 4), bigEndian(b, 20, 4)};
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    // JPEG: walk the marker segments up to the first start-of-frame.
    size_t p = 2;
    while (p + 4 <= b.size()) {
        if (b[p] != 0xFF) return std::nullopt;
        const uint8_t m = b[p + 1];
        if (m == 0xFF) {  // fill byte
            ++p;
            continue;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {  // markers without a length
            p += 2;
            continue;
        }
        if (m == 0xD9 || m == 0xDA) return std::nullopt;  // no frame header before the scan
        const uint32_t len = bigEndian(b, p + 2, 2);
        const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frame) {
            if (p + 9 > b.size()) return std::nullopt;
            return std::pair{bigEndian(b, p + 7, 2), bigEndian(b, p + 5, 2)};
        }
        if (len < 2) return std::nullopt;
        p += 2 + len;
    }
    return std::nullopt;
}

// What the decoder is not told by SDL_image about a JPEG: whether the file ends (a cut-short
// JPEG decodes without an error, its missing rows grey), and whether its pixels are CMYK (the
// decoder hands those over as raw ink values, which read as wrong colours).
struct JpegFacts {
    bool complete = false;  // the end-of-image marker follows the frame's scans
    int components = 0;     // of the frame: 1 grey, 3 colour, 4 CMYK or YCCK
    bool adobe = false;     // an Adobe segment: CMYK values are stored inverted (255 = no ink)
};

JpegFacts jpegFacts(const std::vector<uint8_t>& b) {
    JpegFacts f;
    size_t p = 2;
    while (p + 2 <= b.size()) {
        if (b[p] != 0xFF) return f;
        const uint8_t m = b[p + 1];
        if (m == 0xFF) {  // fill byte
            ++p;
            continue;
        }
        if (m == 0xD9) {
            f.complete = true;
            return f;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
            p += 2;
            continue;
        }
        if (p + 4 > b.size()) return f;
        const size_t len = bigEndian(b, p + 2, 2);
        if (len < 2 || p + 2 + len > b.size()) return f;
        const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frame && len >= 8) f.components = b[p + 9];
        if (m == 0xEE && len >= 14 && std::memcmp(b.data() + p + 4, "Adobe", 5) == 0)
            f.adobe = true;
        p += 2 + len;
        if (m != 0xDA) continue;
        // Entropy-coded data: a marker inside it is escaped (FF 00) or a restart (FF D0..D7);
        // any other FF xx ends the scan.
        while (p + 1 < b.size()) {
            if (b[p] == 0xFF && b[p + 1] != 0x00 && (b[p + 1] < 0xD0 || b[p + 1] > 0xD7) &&
                b[p + 1] != 0xFF)
                break;
            p += b[p] == 0xFF ? 2 : 1;
        }
    }
    return f;
}

// CMYK ink values to RGB: each colour is what its ink and the black ink leave of white.
std::shared_ptr<Texture2D> fromCmyk(SDL_Surface* s, bool inverted) {
    auto tex = std::make_shared<Texture2D>(s->w, s->h);
    SDL_LockSurface(s);
    const auto* base = static_cast<const uint8_t*>(s->pixels);
    for (int y = 0; y < s->h; ++y) {
        const uint8_t* row = base + static_cast<size_t>(s->h - 1 - y) * s->pitch;
        Color32* out = tex->pixels32().data() + static_cast<size_t>(y) * s->w;
        for (int x = 0; x < s->w; ++x) {
            const uint8_t* px = row + 4 * x;
            auto left = [&](int i) { return inverted ? px[i] : 255 - px[i]; };
            const int k = left(3);
            auto channel = [&](int i) { return static_cast<uint8_t>((left(i) * k + 127) / 255); };
            out[x] = Color32{channel(0), channel(1), channel(2), 255};
        }
    }
    SDL_UnlockSurface(s);
    return tex;
}

}  // namespace

namespace {
uint64_t nextSerial() {
    // Atomic: nothing ties making a texture to the main thread.
    static std::atomic<uint64_t> next{0};
    return ++next;
}
}  // namespace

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
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = c.ToColor32();
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    if (width_ == 0 || height_ == 0) return Color::clear();
    // Texel centres sit at (i + 0.5) / size, so (0, 0) is the bottom-left corner of texel 0.
    const float fx = u * width_ - 0.5f;
    const float fy = v * height_ - 0.5f;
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
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), Color32{});
}

void Texture2D::Apply() {
    ++version_;
}

std::shared_ptr<Texture2D> Texture2D::LoadImage(const std::vector<uint8_t>& bytes,
                                                std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<Texture2D> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (bytes.empty()) return fail("no image data");
    if (auto size = declaredSize(bytes)) {
        const auto [w, h] = *size;
        if (w > kMaxImageSide || h > kMaxImageSide || uint64_t(w) * h > uint64_t(kMaxImagePixels))
            return fail("image too large: " + std::to_string(w) + "x" + std::to_string(h));
    }
    const bool jpeg = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    const JpegFacts facts = jpeg ? jpegFacts(bytes) : JpegFacts{};
    if (jpeg && !facts.complete) return fail("the JPEG picture is cut short");
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return fail(SDL_GetError());
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) return fail(std::string("image does not decode: ") + IMG_GetError());
    if (facts.components == 4 && loaded->format->BytesPerPixel == 4) {
        auto tex = fromCmyk(loaded, facts.adobe);
        SDL_FreeSurface(loaded);
        tex->Apply();
        if (error) error->clear();
        return tex;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return fail(SDL_GetError());

    auto tex = std::make_shared<Texture2D>(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    const auto* base = static_cast<const uint8_t*>(rgba->pixels);
    // Surfaces are top row first; textures keep the bottom row first.
    for (int y = 0; y < rgba->h; ++y) {
        const uint8_t* row = base + static_cast<size_t>(rgba->h - 1 - y) * rgba->pitch;
        std::memcpy(&tex->pixels_[static_cast<size_t>(y) * rgba->w], row,
                    static_cast<size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    tex->Apply();
    if (error) error->clear();
    return tex;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
    std::vector<uint8_t> out;
    if (width_ == 0 || height_ == 0) return out;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return out;
    SDL_LockSurface(s);
    auto* base = static_cast<uint8_t*>(s->pixels);
    for (int y = 0; y < height_; ++y) {
        std::memcpy(base + static_cast<size_t>(height_ - 1 - y) * s->pitch,
                    &pixels_[static_cast<size_t>(y) * width_], static_cast<size_t>(width_) * 4);
    }
    SDL_UnlockSurface(s);

    VectorSink sink{&out};
    SDL_RWops* rw = SDL_AllocRW();
    if (rw) {
        rw->type = SDL_RWOPS_UNKNOWN;
        rw->hidden.unknown.data1 = &sink;
        rw->size = sinkSize;
        rw->seek = sinkSeek;
        rw->read = sinkRead;
        rw->write = sinkWrite;
        rw->close = sinkClose;
        if (IMG_SavePNG_RW(s, rw, 1) != 0) out.clear();
    }
    SDL_FreeSurface(s);
    return out;
}

std::vector<uint8_t> Texture2D::EncodeToJPG(int quality) const {
    return image_codec::EncodeJpeg(*this, quality);
}

}  // namespace engine
