#include "engine/core/md5.h"

#include <openssl/evp.h>

#include <array>

namespace engine {

namespace {

std::array<unsigned char, 16> Digest(std::string_view bytes) {
    std::array<unsigned char, 16> out{};
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, EVP_md5(), nullptr);
    return out;
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence starting at i, or 0.
size_t Utf8Length(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (!IsContinuation(b(i + k))) return 0;
    return n;
}

}  // namespace

std::string Md5Text(std::string_view text) {
    // The text is UTF-8; every character outside ASCII (however many bytes it takes) counts as
    // one '?', and so does every byte that is not part of a well-formed character.
    std::string ascii;
    ascii.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ascii += static_cast<char>(c);
            ++i;
            continue;
        }
        const size_t n = Utf8Length(text, i);
        ascii += '?';
        i += n ? n : 1;
    }
    static const char* kHex = "0123456789ABCDEF";
    const auto d = Digest(ascii);
    std::string out;
    out.reserve(47);
    for (size_t i = 0; i < d.size(); ++i) {
        if (i) out += '-';
        out += kHex[d[i] >> 4];
        out += kHex[d[i] & 15];
    }
    return out;
}

std::string Md5Hex(std::string_view bytes) {
    static const char* kHex = "0123456789abcdef";
    const auto d = Digest(bytes);
    std::string out;
    out.reserve(32);
    for (unsigned char c : d) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

}  // namespace engine
