/*
 * Converts colours between floats, bytes and hex text, and blends and compares them.
 */
#include "engine/core/color.h"

#include <cmath>
#include <cstring>

#include "engine/core/vector.h"

namespace engine {

namespace {

// Clamping first keeps the rounded value within 0..255, so the cast does not wrap; 0.5 gives
// 127.5, which rounds to 128.
uint8_t ToByte(float c) {
    return static_cast<uint8_t>(std::lround(math::Clamp01(c) * 255.f));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Color32 Color::ToColor32() const {
    return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)};
}

Color Color::Lerp(Color a, Color b, float t) {
    t = math::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

bool Color::TryParseHtml(const char* text, Color& out) {
    if (!text || text[0] != '#') return false;
    const size_t n = std::strlen(text + 1);
    if (n != 6 && n != 8) return false;
    // Alpha starts at 255, so the six-digit form comes out opaque.
    uint8_t bytes[4] = {0, 0, 0, 255};
    // Pair i starts at text[1 + 2 * i]: in "#FF8000", i = 1 reads '8' and '0', giving 128. A bad
    // digit returns before out is written.
    for (size_t i = 0; i < n / 2; ++i) {
        const int hi = HexDigit(text[1 + 2 * i]), lo = HexDigit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    out = Color(Color32{bytes[0], bytes[1], bytes[2], bytes[3]});
    return true;
}

bool Color::operator==(Color o) const {
    return std::fabs(r - o.r) <= 1e-5f && std::fabs(g - o.g) <= 1e-5f &&
           std::fabs(b - o.b) <= 1e-5f && std::fabs(a - o.a) <= 1e-5f;
}

}  // namespace engine
