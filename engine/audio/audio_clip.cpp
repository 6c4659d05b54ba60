/*
 * Builds sound clips from encoded bytes and gets them ready for the mixer. Loading by resource
 * path or folder goes through the file loader, which ends in LoadFromBytes; there each clip is
 * settled as either streamed or decoded whole. The encoded bytes stay with the clip, so a whole
 * clip can be decoded again when the audio device's generation changes, and a streamed one can
 * open a new stream for every voice. A loader returns a clip only after the checks possible at
 * that moment have passed.
 */
#include "engine/audio/audio_clip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "engine/audio/audio_device.h"
#include "engine/audio/vorbis_stream.h"
#include "engine/core/log.h"
#include "engine/io/files.h"

namespace engine {

namespace {

// Also the search order for a path without extension: if both Click.wav and Click.ogg exist, the
// .wav wins.
constexpr std::array<const char*, 4> kExtensions = {".wav", ".ogg", ".mp3", ".flac"};

// The extension is lowered first, so "Click.WAV" counts as a sound too.
bool HasAudioExtension(const std::string& name) {
    std::string ext = std::filesystem::path(name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

std::string Stem(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Without an open device the mixer cannot decode, but the game still reads lengths and must
// not mistake a good file for a broken one: WAV headers SDL reads by itself.
bool ProbeWithoutDevice(const std::vector<uint8_t>& bytes, float* length, int* freq, int* channels,
                        int* samples) {
    // Bytes 0 to 3 must read "RIFF" and 8 to 11 "WAVE"; the four between hold a size and are not
    // compared. The length test comes first so that short data is not read past its end.
    bool isWav = bytes.size() >= 12 && std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") &&
                 std::equal(bytes.begin() + 8, bytes.begin() + 12, "WAVE");
    if (!isWav) return true;  // other formats are taken on trust until a device decodes them
    SDL_AudioSpec wav;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 0 tells SDL to leave the stream open, so it is closed exactly once, below, whether or
    // not loading worked.
    bool ok = SDL_LoadWAV_RW(rw, 0, &wav, &buf, &len) != nullptr;
    SDL_RWclose(rw);
    if (!ok) return false;
    // Bytes per sample frame: 16-bit stereo gives 16 / 8 * 2 = 4, so 176400 bytes are 44100
    // frames, one second at 44100 Hz.
    int frame = SDL_AUDIO_BITSIZE(wav.format) / 8 * wav.channels;
    *freq = wav.freq;
    *channels = wav.channels;
    *samples = frame > 0 ? static_cast<int>(len / static_cast<Uint32>(frame)) : 0;
    *length = wav.freq > 0 ? static_cast<float>(*samples) / static_cast<float>(wav.freq) : 0;
    SDL_FreeWAV(buf);
    return true;
}

}  // namespace

AudioClip::~AudioClip() {
    // Freeing a chunk halts every channel still playing it, so nothing reads freed memory.
    if (chunk_) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk_));
}

// Makes chunk_ fit the current device generation, reusing it when it already does. A streamed clip
// succeeds without a chunk, so success alone does not mean chunk_ is set. When no device can be
// opened it fails without filling in the error.
bool AudioClip::Decode(std::string* error) {
    if (chunk_ && chunkGeneration_ == AudioDevice::generation()) return true;
    // A chunk is converted to the output format of the device it was loaded for, so one from an
    // earlier generation is dropped and decoded anew from bytes_.
    if (chunk_) {
        Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk_));
        chunk_ = nullptr;
    }
    if (!AudioDevice::available()) return false;
    if (streamed_) return true;
    if (!bytes_ || bytes_->empty()) {
        SetError(error, "empty sound data");
        return false;
    }
    // The stream is closed here, not by the mixer: some of its failure paths forget to.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes_->data(), static_cast<int>(bytes_->size()));
    Mix_Chunk* c = Mix_LoadWAV_RW(rw, 0);
    SDL_RWclose(rw);
    if (!c) {
        SetError(error, Mix_GetError());
        return false;
    }
    chunk_ = c;
    chunkGeneration_ = AudioDevice::generation();
    // These figures are measured on the converted audio, so they describe the device's format, not
    // the file's: a 22050 Hz mono file on a 44100 Hz stereo device reports 44100 and 2. The length
    // in seconds stays about the same.
    int freq = 0, chans = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &chans) && freq > 0 && chans > 0) {
        int frame = SDL_AUDIO_BITSIZE(format) / 8 * chans;
        samples_ = static_cast<int>(c->alen / static_cast<Uint32>(frame));
        length_ = static_cast<float>(samples_) / static_cast<float>(freq);
        frequency_ = freq;
        channels_ = chans;
    }
    return true;
}

void* AudioClip::chunk() {
    return !streamed_ && Decode(nullptr) ? chunk_ : nullptr;
}

// A chunk that could not be made arrives as null, which Play answers with an empty voice.
AudioDevice::Voice AudioClip::Start(bool loop, float volume) {
    if (streamed_) return AudioDevice::PlayStream(bytes_, loop, volume);
    return AudioDevice::Play(chunk(), loop, volume);
}

std::shared_ptr<AudioClip> AudioClip::LoadFromBytes(std::vector<uint8_t> bytes, std::string name,
                                                    std::string* error) {
    if (bytes.empty()) {
        SetError(error, "empty sound data");
        return nullptr;
    }
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<AudioClip> clip(new AudioClip());
    auto shared = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    clip->setName(std::move(name));
    // Counts two bytes per sample: stereo takes 4 bytes a frame, so 1048576 frames come to exactly
    // kStreamAbove and are still decoded whole, while one frame more streams. Data that
    // ProbeVorbis does not recognise is never streamed.
    if (auto info = ProbeVorbis(*shared);
        info && info->frames * info->channels * 2 > kStreamAbove) {
        clip->streamed_ = true;
        clip->frequency_ = info->rate;
        clip->channels_ = info->channels;
        clip->samples_ = static_cast<int>(info->frames);
        clip->length_ = static_cast<float>(static_cast<double>(info->frames) / info->rate);
    }
    clip->bytes_ = std::move(shared);
    // The trial stream is discarded at once; Start has a new one opened for each voice.
    if (clip->streamed_) {
        // Opening a stream proves the file decodes; its audio is decoded as it plays.
        if (!VorbisStream::Open(clip->bytes_, 44100, 2)) {
            SetError(error, "cannot decode sound: not a playable Ogg Vorbis stream");
            return nullptr;
        }
    } else if (AudioDevice::available()) {
        std::string why;
        if (!clip->Decode(&why)) {
            SetError(error, "cannot decode sound: " + why);
            return nullptr;
        }
    } else if (!ProbeWithoutDevice(*clip->bytes_, &clip->length_, &clip->frequency_,
                                   &clip->channels_, &clip->samples_)) {
        SetError(error, std::string("cannot decode sound: ") + SDL_GetError());
        return nullptr;
    }
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadFromFile(const std::string& path, std::string* error) {
    auto bytes = Files::ReadAllBytes(path);
    if (!bytes) {
        SetError(error, "no such file: " + path);
        return nullptr;
    }
    return LoadFromBytes(std::move(*bytes), Stem(path), error);
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& resourcePath) {
    std::string base = Files::resourcePath() + "/" + resourcePath;
    std::string found;
    // A path with a known extension is used as it stands if the file exists. Otherwise each
    // extension is appended to the whole path, so a name with another dot in it, such as
    // "Click.v2", still finds "Click.v2.wav".
    if (HasAudioExtension(base) && Files::Exists(base)) {
        found = base;
    } else {
        for (const char* ext : kExtensions) {
            if (Files::Exists(base + ext)) {
                found = base + ext;
                break;
            }
        }
    }
    // A missing sound gives null silently; only a file that exists but fails to load is logged.
    if (found.empty()) return nullptr;
    std::string error;
    auto clip = LoadFromFile(found, &error);
    if (!clip) Log::Warning("Sound " + resourcePath + " not loaded: " + error);
    return clip;
}

std::vector<std::shared_ptr<AudioClip>> AudioClip::LoadAll(const std::string& resourceFolder) {
    std::vector<std::shared_ptr<AudioClip>> clips;
    std::string dir = Files::resourcePath() + "/" + resourceFolder;
    for (const std::string& name : Files::ListFiles(dir)) {
        if (!HasAudioExtension(name)) continue;
        std::string error;
        if (auto clip = LoadFromFile(dir + "/" + name, &error))
            clips.push_back(std::move(clip));
        else
            Log::Warning("Sound " + resourceFolder + "/" + name + " not loaded: " + error);
    }
    return clips;
}

}  // namespace engine
