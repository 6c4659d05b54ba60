#pragma once
// Minimal writers for the demo content the server generates itself: PNG (8-bit RGB, stored
// deflate blocks, so no compressor is needed) and WAV (16-bit PCM mono).
#include <cstdint>
#include <string>
#include <vector>

namespace gs {

// rgb holds width*height*3 bytes, top row first.
std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgb);
std::string encodeWav(int sampleRate, const std::vector<std::int16_t>& samples);
bool writeFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace gs
