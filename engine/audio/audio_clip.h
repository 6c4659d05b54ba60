#pragma once
// A sound, decoded for the mixer. Clips come from the built-in resources by path, from a file,
// from bytes (a download) or from a "file://" URL through WebRequest::GetAudioClip. The encoded
// bytes are kept so a clip survives the audio device being reopened. A long Ogg Vorbis file
// (music) is never decoded whole: it streams, decoded slice by slice as it plays.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/scene/object.h"

namespace engine {

enum class AudioDataLoadState { Unloaded = 0, Loading = 1, Loaded = 2, Failed = 3 };

class AudioClip : public Object {
  public:
    ~AudioClip() override;

    // resourcePath is relative to Files::resourcePath(); the extension may be left out
    // ("Audio/Sounds/Click" finds Click.wav, .ogg, .mp3 or .flac). nullptr when there is no such
    // sound or it does not decode. The clip is named after the file, without extension.
    static std::shared_ptr<AudioClip> Load(const std::string& resourcePath);
    // Every sound file directly in a resource folder, sorted by file name; files that do not
    // decode are skipped with a warning.
    static std::vector<std::shared_ptr<AudioClip>> LoadAll(const std::string& resourceFolder);
    static std::shared_ptr<AudioClip> LoadFromFile(const std::string& path,
                                                   std::string* error = nullptr);
    static std::shared_ptr<AudioClip> LoadFromBytes(std::vector<uint8_t> bytes, std::string name,
                                                    std::string* error = nullptr);

    float length() const { return length_; }  // seconds; 0 when unknown (no audio device)
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    int samples() const { return samples_; }
    AudioDataLoadState loadState() const { return AudioDataLoadState::Loaded; }

    // Ogg Vorbis that would decode to more than this many bytes of 16-bit samples streams.
    static constexpr int64_t kStreamAbove = 4 << 20;  // about 24 s of stereo at 44.1 kHz
    bool streamed() const { return streamed_; }

    // The mixer's decoded chunk (Mix_Chunk*) for the open device, decoded on first use; null
    // when no device is open and for a streamed clip.
    void* chunk();
    // Starts the clip on a mixer voice of its own, from a chunk or as a stream; an empty voice
    // when no device is open or it cannot play.
    AudioDevice::Voice Start(bool loop, float volume);

  private:
    AudioClip() = default;
    bool Decode(std::string* error);

    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    bool streamed_ = false;
    void* chunk_ = nullptr;
    int chunkGeneration_ = -1;  // device generation the chunk was decoded for
    float length_ = 0;
    int frequency_ = 0;
    int channels_ = 0;
    int samples_ = 0;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace engine
