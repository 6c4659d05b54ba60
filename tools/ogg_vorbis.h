#pragma once
// Ogg Vorbis encoding through libvorbisenc, for the sounds and music our tools make. The same
// input always gives the same bytes: the stream's serial number is fixed.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {

struct PcmBuffer {
    int rate = 44100;
    int channels = 1;
    std::vector<float> samples;  // interleaved, -1 .. 1
    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

// comments are Vorbis comment fields such as {"TITLE", "Morning"}, {"ARTIST", "Tessellar"}.
// quality is libvorbis's VBR scale, -0.1 .. 1 (0.3 is its "q3"). Empty on an encoder error.
std::vector<uint8_t> EncodeOggVorbis(
    const PcmBuffer& pcm, float quality,
    const std::vector<std::pair<std::string, std::string>>& comments = {});

// Writes bytes whole under a temporary name, then renames it into place.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tools
