/*
 * Reads the credits out of an Ogg Vorbis file's comment header. secondPacket walks the Ogg pages
 * from the start and reassembles the stream's second packet; vorbisComments then steps through its
 * length-prefixed fields and keeps those that pass validUtf8. Each length comes from the file
 * itself, so it is compared with the bytes left before it is used.
 */
#include "vorbis_comments.h"

#include <cstdint>
#include <optional>

namespace gs {
namespace {

// The comment header is the stream's second packet and normally sits in its first pages; a
// file that hides it further in (or carries megabytes of cover art there) keeps no credits.
constexpr std::size_t kMaxHeaderBytes = 1 << 20;

// Least significant byte first: 10 01 00 00 in hex gives 272. The casts to unsigned char stop
// bytes of 0x80 and up from sign-extending. The caller ensures that four bytes exist at this
// offset.
std::uint32_t le32(std::string_view s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

// Joins the page bodies' lacing into packets until the second one is whole.
std::optional<std::string> secondPacket(std::string_view bytes) {
    std::string packet;
    int done = 0;
    std::size_t at = 0;
    // An Ogg page starts with 27 fixed bytes, the last of them the number of segments, followed by
    // one length byte per segment. The packet is kept across pages, as it may continue on the
    // next.
    while (at + 27 <= bytes.size() && at < kMaxHeaderBytes) {
        if (bytes.substr(at, 4) != "OggS") return std::nullopt;
        const std::size_t segments = static_cast<unsigned char>(bytes[at + 26]);
        const std::size_t table = at + 27;
        if (table + segments > bytes.size()) return std::nullopt;
        std::size_t body = table + segments;
        for (std::size_t i = 0; i < segments; ++i) {
            const std::size_t len = static_cast<unsigned char>(bytes[table + i]);
            if (body + len > bytes.size()) return std::nullopt;
            if (done == 1) packet.append(bytes.substr(body, len));
            body += len;
            // A segment under 255 bytes ends its packet: 600 bytes are laced as 255, 255, 90, and
            // exactly 510 as 255, 255, 0.
            if (len < 255) {
                if (++done == 2) return packet;
            }
            if (packet.size() > kMaxHeaderBytes) return std::nullopt;
        }
        at = body;
    }
    return std::nullopt;
}

}  // namespace

bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (text.size() - i - 1 < n) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = cp << 6 | (cc & 0x3F);
        }
        // Indexed by the number of continuation bytes. E0 80 80 decodes to 0, below the 0x800 that
        // three bytes must reach, so it is rejected as overlong.
        const std::uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

std::map<std::string, std::string> vorbisComments(std::string_view bytes) {
    std::map<std::string, std::string> out;
    const auto packet = secondPacket(bytes);
    if (!packet || packet->size() < 7 + 4 || packet->compare(0, 7, "\x03vorbis") != 0) return out;
    const std::string_view p(*packet);
    std::size_t at = 7;
    const std::uint32_t vendor = le32(p, at);
    at += 4;
    // Compares with what is left instead of adding to the offset, so a huge length cannot wrap
    // around. Four bytes must remain for the field count.
    if (vendor > p.size() - at || p.size() - at - vendor < 4) return out;
    at += vendor;
    const std::uint32_t count = le32(p, at);
    at += 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The count is only a claim of the file; running out of bytes ends the loop, and fields
        // read so far are kept.
        if (p.size() - at < 4) break;
        const std::uint32_t len = le32(p, at);
        at += 4;
        if (len > p.size() - at) break;
        const std::string_view field = p.substr(at, len);
        at += len;
        const auto eq = field.find('=');
        if (eq == std::string_view::npos || eq == 0 || !validUtf8(field)) continue;
        std::string key(field.substr(0, eq));
        for (char& c : key)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // The first of repeated fields: a file naming several artists shows its first.
        out.emplace(std::move(key), std::string(field.substr(eq + 1)));
    }
    return out;
}

}  // namespace gs
