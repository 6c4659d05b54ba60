/*
 * Converts between UTF-8 bytes and code points and sorts code points into classes for text
 * handling. Decode turns bytes into code points and Append writes one code point back as bytes,
 * with Encode looping over Append. Length, ByteOffset and Substr go through a full Decode, so each
 * call costs time and memory in proportion to the whole string, not to the index asked for. No
 * state is kept between calls.
 */
#include "engine/ui/utf8.h"

namespace engine::utf8 {

std::u32string Decode(std::string_view s) {
    std::u32string out;
    // Each pass of the loop consumes at least one byte and adds one code point, so the byte count
    // is an upper bound.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c >> 4) == 0xE) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c >> 3) == 0x1E) {
            len = 4;
            cp = c & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text gives up only its lead byte: a final E2 82
        // becomes two U+FFFD. This check also keeps s[i + k] below in range.
        if (i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms and surrogates are as malformed as a stray continuation byte.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by len. C0 80 decodes to 0, below 0x80, so it is refused; stepping one
        // byte then lets 80 be judged by itself.
        if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

void Append(std::string& out, char32_t cp) {
    // Surrogates and values past 0x10FFFF have no UTF-8 form, so U+FFFD is written in their place.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Encode(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) Append(out, c);
    return out;
}

size_t Length(std::string_view s) {
    return Decode(s).size();
}

size_t ByteOffset(std::string_view s, size_t index) {
    std::u32string d = Decode(s);
    if (index >= d.size()) return s.size();
    return Encode(std::u32string_view(d).substr(0, index)).size();
}

std::string Substr(std::string_view s, size_t from, size_t count) {
    std::u32string d = Decode(s);
    // u32string_view::substr throws when from is past the end, so this returns first; a count that
    // is too large is simply clamped.
    if (from >= d.size()) return {};
    return Encode(std::u32string_view(d).substr(from, count));
}

bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x3000 || c == 0xA0;
}

bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FDF) ||  // radicals
           (c >= 0x3000 && c <= 0x30FF) ||  // CJK punctuation, Hiragana, Katakana
           (c >= 0x3400 && c <= 0x4DBF) ||  // extension A
           (c >= 0x4E00 && c <= 0x9FFF) ||  // unified ideographs
           (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
           (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms
           (c >= 0x20000 && c <= 0x2FFFF);
}

bool IsWordChar(char32_t c) {
    if (c < 0x80) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '_';
    }
    if (IsSpace(c)) return false;
    if (c >= 0x2000 && c <= 0x206F) return false;  // general punctuation
    if (c >= 0x3000 && c <= 0x303F) return false;  // CJK punctuation
    // The gaps between these ranges leave full-width digits (0xFF10 to 0xFF19) and letters as word
    // characters.
    if (c >= 0xFF00 && c <= 0xFF0F) return false;  // full-width ASCII punctuation
    if (c >= 0xFF1A && c <= 0xFF20) return false;
    if (c >= 0xFF3B && c <= 0xFF40) return false;
    if (c >= 0xFF5B && c <= 0xFF65) return false;
    if (c == 0xAB || c == 0xBB || c == 0xA0 || c == 0xD7 || c == 0xF7) return false;
    return true;
}

}  // namespace engine::utf8
