/*
 * Builds PNG and WAV files as byte strings in memory and writes byte strings to disk. The little
 * integer helpers append to a growing string: PNG and the zlib checksum take their numbers high
 * byte first, WAV and the deflate block headers low byte first. encodePng assembles the pixel
 * stream, wraps it as zlib data and hands it to chunk, which adds the length and CRC. encodeWav
 * needs no checksum, but its header carries sizes that must be known before the samples are
 * appended.
 */
#include "media_writer.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace gs {
namespace {

// Checksums data from index from to the end, so a chunk can be checked in place inside the growing
// file. For the bytes "IEND" the result is 0xAE426082.
std::uint32_t crc32(const std::string& data, std::size_t from) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < data.size(); ++i)
        c = table[(c ^ static_cast<std::uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void be32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}
void le16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void le32(std::string& out, std::uint32_t v) {
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}

void chunk(std::string& png, const char* type, const std::string& data) {
    be32(png, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written: the CRC covers the type and the data but not the length,
    // and must be computed before its own bytes are appended.
    std::size_t start = png.size();
    png.append(type, 4);
    png += data;
    std::uint32_t crc = crc32(png, start);
    be32(png, crc);
}

}  // namespace

// rgb must hold at least width*height*3 bytes, as the rows are copied without a size check. Each
// row gains one filter byte, so a 2x2 picture gives 2*(6+1) = 14 raw bytes.
std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        raw.append(reinterpret_cast<const char*>(rgb.data()) +
                       static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3,
                   static_cast<std::size_t>(width) * 3);
    }
    // zlib stream of stored blocks (at most 65535 bytes each) and the Adler-32 of the data.
    std::string z;
    z.push_back(0x78);
    z.push_back(0x01);
    std::size_t pos = 0;
    // The body runs at least once, so even empty data gets the final block a deflate stream must
    // end with. 70000 bytes become blocks of 65535 and 4465, the second flagged as last.
    do {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        le16(z, static_cast<std::uint32_t>(n));
        le16(z, static_cast<std::uint32_t>(~n & 0xFFFF));
        z.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    be32(z, (b << 16) | a);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    be32(ihdr, static_cast<std::uint32_t>(width));
    be32(ihdr, static_cast<std::uint32_t>(height));
    ihdr.push_back(8);  // bit depth
    ihdr.push_back(2);  // colour type: RGB
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(0);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

std::string encodeWav(int sampleRate, const std::vector<std::int16_t>& samples) {
    std::string w;
    auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    w += "RIFF";
    // The size counts what follows this field: 36 header bytes plus the samples. 22050 samples
    // make 44100 data bytes, so 44136 is written here.
    le32(w, 36 + dataBytes);
    w += "WAVEfmt ";
    le32(w, 16);
    le16(w, 1);  // PCM
    le16(w, 1);  // mono
    le32(w, static_cast<std::uint32_t>(sampleRate));
    le32(w, static_cast<std::uint32_t>(sampleRate) * 2);
    le16(w, 2);
    le16(w, 16);
    w += "data";
    le32(w, dataBytes);
    for (auto s : samples) le16(w, static_cast<std::uint16_t>(s));
    return w;
}

// The bytes go to a sibling file first, and the inner scope closes it before the rename puts it
// under path.
bool writeFileAtomically(const std::string& path, const std::string& bytes) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

}  // namespace gs
