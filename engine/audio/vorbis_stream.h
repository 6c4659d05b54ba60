#pragma once
// Ogg Vorbis decoded a slice at a time from the encoded bytes in memory, converted to the
// mixer's sample format on the way. A three-minute track decodes to some 30 MB and takes a few
// hundred milliseconds in one go; decoding only what the mixer is about to play keeps the
// memory at the encoded size and the cost spread over the playback, off the frame loop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct VorbisInfo {
    int rate = 0;
    int channels = 0;
    int64_t frames = 0;  // per channel, the whole file
    // The credits a track carries in its comment tags (ARTIST, LICENSE, TITLE); empty when
    // the file names none.
    std::string artist, license, title;
};

// The header facts of an Ogg Vorbis file, without decoding its audio; nullopt when the bytes
// are not Ogg Vorbis.
std::optional<VorbisInfo> ProbeVorbis(const std::vector<uint8_t>& bytes);

class VorbisStream {
  public:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
    // Signed 16-bit samples in the machine's byte order (the mixer's format), at outRate with
    // outChannels interleaved; null when the bytes are not Ogg Vorbis or the conversion cannot
    // be set up.
    static std::unique_ptr<VorbisStream> Open(Bytes bytes, int outRate, int outChannels);
    ~VorbisStream();
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    // Writes up to `len` bytes of converted audio; fewer only once the file has ended and
    // `loop` is off (a looping stream starts over from its first sample).
    int Read(uint8_t* out, int len, bool loop);
    // The file has ended (and does not loop) and everything decoded was read.
    bool ended() const;

  private:
    VorbisStream() = default;
    bool Refill(bool loop);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool ended_ = false;
};

}  // namespace engine
