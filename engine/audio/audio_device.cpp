#include "engine/audio/audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/vorbis_stream.h"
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
    // Per channel: set by the mixer's thread once the stream it plays there has ended; null
    // for a channel that last played a chunk.
    std::vector<std::shared_ptr<std::atomic<bool>>> streamEnded;
    // A looping chunk of silence that carries a stream: the stream's effect writes the audio
    // over it, so the mixer's own volume, pause and halt apply to streams as to chunks.
    std::vector<uint8_t> carrierBytes;
    Mix_Chunk* carrier = nullptr;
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
    d.streamEnded.assign(kInitialChannels, nullptr);
    return true;
}

struct StreamVoice {
    std::unique_ptr<VorbisStream> stream;
    bool loop = false;
    uint8_t silence = 0;
    std::shared_ptr<std::atomic<bool>> ended;
};

// Runs on the mixer's thread for each slice of the carrier the channel plays.
void StreamEffect(int, void* out, int len, void* udata) {
    auto* v = static_cast<StreamVoice*>(udata);
    auto* bytes = static_cast<uint8_t*>(out);
    const int got = v->stream->Read(bytes, len, v->loop);
    if (got < len) {
        std::memset(bytes + got, v->silence, static_cast<size_t>(len - got));
        if (v->stream->ended()) v->ended->store(true);
    }
}

// The mixer calls this once the channel stops for any reason (halt, reuse, device closed).
void StreamDone(int, void* udata) {
    delete static_cast<StreamVoice*>(udata);
}

// Picks a channel with nothing playing, growing the mixer's set when every one is busy.
int FreeChannel(DeviceState& d) {
    for (;;) {
        for (int i = 0; i < static_cast<int>(d.owner.size()); ++i)
            if (!Mix_Playing(i)) return i;
        int have = static_cast<int>(d.owner.size());
        if (have >= kMaxChannels) {
            Log::Warning("Audio: every mixer channel is busy; a sound was dropped");
            return -1;
        }
        int more = std::min(kMaxChannels, have * 2);
        Mix_AllocateChannels(more);
        d.owner.resize(more, 0);
        d.streamEnded.resize(more, nullptr);
    }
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
        if (d.carrier) Mix_FreeChunk(d.carrier);
        d.carrier = nullptr;
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    d.open = false;
    d.tried = false;
    d.owner.clear();
    d.streamEnded.clear();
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
    const int ch = FreeChannel(d);
    if (ch < 0) return v;
    Mix_Volume(ch, ToMixVolume(volume));
    if (Mix_PlayChannel(ch, c, loop ? -1 : 0) < 0) {
        Log::Warning(std::string("Audio: cannot play a sound (") + Mix_GetError() + ")");
        return v;
    }
    v.channel = ch;
    v.token = d.nextToken++;
    d.owner[ch] = v.token;
    d.streamEnded[ch] = nullptr;
    return v;
}

AudioDevice::Voice AudioDevice::PlayStream(std::shared_ptr<const std::vector<uint8_t>> ogg,
                                           bool loop, float volume) {
    Voice v;
    if (!ogg || !available()) return v;
    DeviceState& d = D();
    int freq = 0, chans = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&freq, &format, &chans)) return v;
    if (format != AUDIO_S16SYS) {
        // The mixer was opened in its default format; anything else is not what streams give.
        Log::Warning("Audio: the device's sample format cannot play streamed tracks");
        return v;
    }
    if (!d.carrier) {
        // About a tenth of a second: the effect is asked for slices no longer than this.
        const int frame = SDL_AUDIO_BITSIZE(format) / 8 * chans;
        d.carrierBytes.assign(static_cast<size_t>(frame) * 4096, 0);
        d.carrier =
            Mix_QuickLoad_RAW(d.carrierBytes.data(), static_cast<Uint32>(d.carrierBytes.size()));
        if (!d.carrier) return v;
    }
    auto voice = std::make_unique<StreamVoice>();
    voice->stream = VorbisStream::Open(std::move(ogg), freq, chans);
    if (!voice->stream) {
        Log::Warning("Audio: a track could not be opened for streaming");
        return v;
    }
    voice->loop = loop;
    voice->silence = SDL_AUDIO_ISSIGNED(format) || SDL_AUDIO_ISFLOAT(format) ? 0 : 0x80;
    voice->ended = std::make_shared<std::atomic<bool>>(false);
    const int ch = FreeChannel(d);
    if (ch < 0) return v;
    auto ended = voice->ended;
    // The effect goes on before the channel starts, so not one slice of the carrier plays bare.
    if (!Mix_RegisterEffect(ch, StreamEffect, StreamDone, voice.get())) {
        Log::Warning(std::string("Audio: cannot stream a track (") + Mix_GetError() + ")");
        return v;
    }
    StreamVoice* owned = voice.release();  // StreamDone deletes it from here on
    Mix_Volume(ch, ToMixVolume(volume));
    if (Mix_PlayChannel(ch, d.carrier, -1) < 0) {
        Log::Warning(std::string("Audio: cannot play a track (") + Mix_GetError() + ")");
        Mix_UnregisterEffect(ch, StreamEffect);  // runs StreamDone
        (void)owned;
        return v;
    }
    v.channel = ch;
    v.token = d.nextToken++;
    d.owner[ch] = v.token;
    d.streamEnded[ch] = std::move(ended);
    return v;
}

bool AudioDevice::Owns(const Voice& v) {
    if (!Valid(v) || Mix_Playing(v.channel) == 0) return false;
    DeviceState& d = D();
    const auto& ended = d.streamEnded[static_cast<size_t>(v.channel)];
    if (ended && ended->load()) {
        // The carrier would go on playing silence for ever: the stream is over, so is the voice.
        Mix_HaltChannel(v.channel);
        return false;
    }
    return true;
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
