#pragma once
// The one mixer device behind every AudioSource. It opens on first use; when no device can be
// opened (no sound hardware, no sound server) it says so once in the log and every sound call
// becomes a silent no-op, so the game runs on without audio.
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class AudioDevice {
  public:
    // Opens the device if that has not been tried yet; false while no device is open.
    static bool available();
    // Closes the device; the next use tries to open it again (tests, shutdown).
    static void Shutdown();
    // Bumps each time a device opens; decoded clips from an older device are decoded again.
    static int generation();

    // Voices: a sound playing on one mixer channel, identified by a token so a channel that has
    // since been reused by another voice is never mistaken for ours.
    struct Voice {
        int channel = -1;
        uint64_t token = 0;
    };
    static Voice Play(void* chunk, bool loop, float volume);
    // Plays Ogg Vorbis bytes decoded as they play (see VorbisStream); a voice that reached the
    // end of a file it does not loop stops being owned, like a chunk that finished.
    static Voice PlayStream(std::shared_ptr<const std::vector<uint8_t>> ogg, bool loop,
                            float volume);
    static bool Owns(const Voice& v);  // still playing (or paused) that sound
    static bool IsPaused(const Voice& v);
    static void Pause(const Voice& v);
    static void Resume(const Voice& v);
    static void Halt(const Voice& v);
    static void SetVolume(const Voice& v, float volume);  // 0..1
};

}  // namespace engine
