#include "services/photo_copy.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/render/image_codec.h"
#include "engine/render/image_ops.h"
#include "engine/render/texture2d.h"

namespace services {
namespace {

// A photo is decoded at most this large before it is shrunk to its copy's size: a JPEG is then
// decoded at n/8 inside its DCT, so a 50-megapixel camera file never costs 200 MB.
constexpr uint64_t kDecodeBudget = 4096ull * 4096ull;

// Reading past `size` answers 0 and marks the reader bad, so a cut-off segment ends the walk
// instead of reading outside the bytes.
class Reader {
  public:
    Reader(const uint8_t* bytes, size_t size, bool bigEndian)
        : bytes_(bytes), size_(size), big_(bigEndian) {}
    uint16_t U16(size_t at) {
        if (at > size_ || size_ - at < 2) return fail();
        return big_ ? static_cast<uint16_t>(bytes_[at] << 8 | bytes_[at + 1])
                    : static_cast<uint16_t>(bytes_[at + 1] << 8 | bytes_[at]);
    }
    uint32_t U32(size_t at) {
        if (at > size_ || size_ - at < 4) return fail();
        const uint32_t a = bytes_[at], b = bytes_[at + 1], c = bytes_[at + 2], d = bytes_[at + 3];
        return big_ ? (a << 24 | b << 16 | c << 8 | d) : (d << 24 | c << 16 | b << 8 | a);
    }
    bool ok() const { return ok_; }

  private:
    uint16_t fail() {
        ok_ = false;
        return 0;
    }
    const uint8_t* bytes_;
    size_t size_;
    bool big_;
    bool ok_ = true;
};

// The orientation tag of a TIFF block (the body of an "Exif" APP1 segment after its 6-byte
// header), or 1.
int TiffOrientation(const uint8_t* tiff, size_t size) {
    if (size < 8) return 1;
    bool big;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        big = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        big = true;
    else
        return 1;
    Reader r(tiff, size, big);
    if (r.U16(2) != 42) return 1;
    const size_t ifd = r.U32(4);
    const size_t count = r.U16(ifd);
    if (!r.ok()) return 1;
    constexpr uint16_t kOrientationTag = 0x0112;
    constexpr uint16_t kShort = 3;
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + i * 12;
        const uint16_t tag = r.U16(entry);
        if (!r.ok()) return 1;
        if (tag != kOrientationTag) continue;
        if (r.U16(entry + 2) != kShort) return 1;
        const int value = r.U16(entry + 8);
        return r.ok() && value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

// Where the pixel shown at (x, y) of a w x h picture (top row first) comes from in the stored
// picture of sw x sh, for each EXIF orientation.
struct SourcePoint {
    int x, y;
};
SourcePoint StoredPoint(int orientation, int x, int y, int sw, int sh) {
    switch (orientation) {
        case 2:
            return {sw - 1 - x, y};
        case 3:
            return {sw - 1 - x, sh - 1 - y};
        case 4:
            return {x, sh - 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {y, sh - 1 - x};
        case 7:
            return {sw - 1 - y, sh - 1 - x};
        case 8:
            return {sw - 1 - y, x};
        default:
            return {x, y};
    }
}

std::string SafeName(const std::string& name) {
    std::string out;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        out += plain ? c : '_';
    }
    // A name of dots alone would name the folder or its parent.
    if (out.find_first_not_of('.') == std::string::npos) out = "photo" + out;
    return out;
}

std::string FreePath(const std::string& folder, const std::string& stem) {
    std::string path = folder + "/" + stem + ".png";
    for (int n = 2; engine::Files::Exists(path); ++n)
        path = folder + "/" + stem + "_" + std::to_string(n) + ".png";
    return path;
}

engine::TexturePtr ShrinkTo(engine::TexturePtr picture, int maxSize) {
    const int longer = std::max(picture->width(), picture->height());
    if (maxSize < 1 || longer <= maxSize) return picture;
    const double ratio = static_cast<double>(maxSize) / longer;
    const int w = std::max(1, static_cast<int>(std::lround(picture->width() * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(picture->height() * ratio)));
    // Averaged down by whole blocks first, so the bilinear step samples no more than 2:1 and
    // fine detail (leaves, text) does not alias into noise.
    const int factor = longer / maxSize / 2;
    if (factor >= 2) picture = engine::ImageOps::ShrinkBy(*picture, factor);
    return engine::ImageOps::Scale(picture, w, h);
}

}  // namespace

int JpegExifOrientation(const uint8_t* bytes, size_t size) {
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return 1;
    Reader r(bytes, size, true);
    size_t at = 2;
    while (at + 4 <= size) {
        if (bytes[at] != 0xFF) return 1;
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        // The picture data begins (start of scan) or ends: no metadata after this.
        if (marker == 0xDA || marker == 0xD9) return 1;
        const size_t length = r.U16(at + 2);
        if (!r.ok() || length < 2) return 1;
        const size_t body = at + 4;
        const size_t bodySize = length - 2;
        if (bodySize > size - body) return 1;
        static constexpr uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
        if (marker == 0xE1 && bodySize >= sizeof kExif &&
            std::equal(std::begin(kExif), std::end(kExif), bytes + body))
            return TiffOrientation(bytes + body + sizeof kExif, bodySize - sizeof kExif);
        at = body + bodySize;
    }
    return 1;
}

engine::TexturePtr Upright(const engine::TexturePtr& picture, int orientation) {
    if (!picture || orientation < 2 || orientation > 8) return picture;
    const int sw = picture->width();
    const int sh = picture->height();
    const bool turned = orientation >= 5;
    const int w = turned ? sh : sw;
    const int h = turned ? sw : sh;
    const std::vector<engine::Color32>& src = picture->GetPixels32();
    std::vector<engine::Color32> out(static_cast<size_t>(w) * static_cast<size_t>(h));
    // The rules above count rows from the top; the pixel arrays keep the bottom row first.
    for (int y = 0; y < h; ++y) {
        const size_t row = static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) {
            const SourcePoint p = StoredPoint(orientation, x, y, sw, sh);
            out[row + static_cast<size_t>(x)] =
                src[static_cast<size_t>(sh - 1 - p.y) * static_cast<size_t>(sw) +
                    static_cast<size_t>(p.x)];
        }
    }
    auto result = std::make_shared<engine::Texture2D>(w, h, std::move(out));
    result->Apply();
    return result;
}

std::string PhotosFolder() {
    return engine::Files::persistentDataPath() + "/Photos";
}

PhotoCopy CopyPhoto(const std::string& source, const std::string& name, int maxSize) {
    PhotoCopy result;
    const auto bytes = engine::Files::ReadAllBytes(source);
    if (!bytes) {
        result.error = "cannot read " + source;
        engine::Log::Error("The photo cannot be copied: " + result.error);
        return result;
    }
    std::string why;
    engine::TexturePtr picture =
        engine::image_codec::Decode(bytes->data(), bytes->size(), why, nullptr, kDecodeBudget);
    if (!picture) {
        result.error = source + " is not a picture that can be read (" + why + ")";
        engine::Log::Error("The photo cannot be copied: " + result.error);
        return result;
    }
    picture =
        ShrinkTo(Upright(picture, JpegExifOrientation(bytes->data(), bytes->size())), maxSize);

    const std::string folder = PhotosFolder();
    if (!engine::Files::CreateDirectory(folder)) {
        result.error = "cannot make the folder " + folder;
        engine::Log::Error("The photo cannot be copied: " + result.error);
        return result;
    }
    const std::string path = FreePath(folder, SafeName(name.empty() ? "photo" : name));
    if (!engine::Files::WriteAllBytes(path, picture->EncodeToPNG())) {
        result.error = "cannot write " + path;
        engine::Log::Error("The photo cannot be copied: " + result.error);
        return result;
    }
    result.path = path;
    return result;
}

}  // namespace services
