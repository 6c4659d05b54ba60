#pragma once
// Writes small PCM WAV files for the audio tests: 16-bit mono, a sine tone.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

inline std::vector<uint8_t> MakeWav(double seconds, int rate = 22050, double hz = 440) {
    auto frames = static_cast<uint32_t>(seconds * rate);
    uint32_t dataBytes = frames * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    // Byte by byte: g++ 12 at -O2 warns falsely (stringop-overflow) on a 4-byte range insert.
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * i / rate))));
    return out;
}

}  // namespace testing_support
