#include "engine/audio/audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine {

namespace {

constexpr int kFrequency = 44100;
constexpr int kChunkSize = 1024;
constexpr int kInitialChannels = 32;
constexpr int kMaxChannels = 256;

// Never destroyed: sources and clips that die during static destruction still find it, closed.
struct DeviceState {
    bool tried = false;
    bool open = false;
    bool loggedFailure = false;
    bool exitHookSet = false;
    int generation = 0;
    uint64_t nextToken = 1;
    std::vector<uint64_t> owner;  // token of the voice each channel last played
};

DeviceState& D() {
    static DeviceState* d = new DeviceState();
    return *d;
}

int ToMixVolume(float v) {
    return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

bool TryOpen(DeviceState& d) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (!d.loggedFailure)
            Log::Warning(std::string("No audio device (") + SDL_GetError() + "); sound is off");
        d.loggedFailure = true;
        return false;
    }
    // Decoders that are missing only cost those formats; WAV always works.
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkSize) != 0) {
        if (!d.loggedFailure)
            Log::Warning(std::string("No audio device (") + Mix_GetError() + "); sound is off");
        d.loggedFailure = true;
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kInitialChannels);
    d.owner.assign(kInitialChannels, 0);
    return true;
}

bool Valid(const AudioDevice::Voice& v) {
    DeviceState& d = D();
    return d.open && v.channel >= 0 && v.channel < static_cast<int>(d.owner.size()) &&
           d.owner[v.channel] == v.token;
}

}  // namespace

bool AudioDevice::available() {
    DeviceState& d = D();
    if (!d.tried) {
        d.tried = true;
        d.open = TryOpen(d);
        if (d.open) {
            ++d.generation;
            if (!d.exitHookSet) {
                // Stop the mixer's thread before the process tears down what it reads.
                std::atexit([] { AudioDevice::Shutdown(); });
                d.exitHookSet = true;
            }
        }
    }
    return d.open;
}

void AudioDevice::Shutdown() {
    DeviceState& d = D();
    if (d.open) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    d.open = false;
    d.tried = false;
    d.owner.clear();
}

int AudioDevice::generation() {
    return D().generation;
}

AudioDevice::Voice AudioDevice::Play(void* chunk, bool loop, float volume) {
    Voice v;
    if (!chunk || !available()) return v;
    DeviceState& d = D();
    auto* c = static_cast<Mix_Chunk*>(chunk);
    // Pick the free channel ourselves so its volume is set before the sound starts; a channel
    // keeps the volume of whatever played on it last.
    int ch = -1;
    for (;;) {
        for (int i = 0; i < static_cast<int>(d.owner.size()); ++i) {
            if (!Mix_Playing(i)) {
                ch = i;
                break;
            }
        }
        if (ch >= 0) break;
        int have = static_cast<int>(d.owner.size());
        if (have >= kMaxChannels) {
            Log::Warning("Audio: every mixer channel is busy; a sound was dropped");
            return v;
        }
        int more = std::min(kMaxChannels, have * 2);
        Mix_AllocateChannels(more);
        d.owner.resize(more, 0);
    }
    Mix_Volume(ch, ToMixVolume(volume));
    if (Mix_PlayChannel(ch, c, loop ? -1 : 0) < 0) {
        Log::Warning(std::string("Audio: cannot play a sound (") + Mix_GetError() + ")");
        return v;
    }
    v.channel = ch;
    v.token = d.nextToken++;
    d.owner[ch] = v.token;
    return v;
}

bool AudioDevice::Owns(const Voice& v) {
    return Valid(v) && Mix_Playing(v.channel) != 0;
}

bool AudioDevice::IsPaused(const Voice& v) {
    return Owns(v) && Mix_Paused(v.channel) != 0;
}

void AudioDevice::Pause(const Voice& v) {
    if (Owns(v)) Mix_Pause(v.channel);
}

void AudioDevice::Resume(const Voice& v) {
    if (Owns(v)) Mix_Resume(v.channel);
}

void AudioDevice::Halt(const Voice& v) {
    if (Owns(v)) Mix_HaltChannel(v.channel);
}

void AudioDevice::SetVolume(const Voice& v, float volume) {
    if (Valid(v)) Mix_Volume(v.channel, ToMixVolume(volume));
}

}  // namespace engine
