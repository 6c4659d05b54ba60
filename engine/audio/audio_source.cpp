#include "engine/audio/audio_source.h"

#include <algorithm>

namespace engine {

AudioSource::~AudioSource() {
    // DestroyImmediate skips OnDisable; the voices must not outlive their source.
    AudioDevice::Halt(main_);
    for (auto& s : oneShots_) AudioDevice::Halt(s.voice);
}

float AudioSource::EffectiveVolume() const {
    return mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::ApplyVolume() {
    float v = EffectiveVolume();
    if (v == appliedVolume_) return;
    appliedVolume_ = v;
    AudioDevice::SetVolume(main_, v);
    for (auto& s : oneShots_) AudioDevice::SetVolume(s.voice, v * s.scale);
}

void AudioSource::Play() {
    AudioDevice::Halt(main_);
    main_ = {};
    playing_.reset();
    if (!clip || !isActiveAndEnabled()) return;
    appliedVolume_ = EffectiveVolume();
    main_ = clip->Start(loop, appliedVolume_);
    if (main_.channel < 0) return;
    playing_ = clip;
    if (played) played(*this, *clip, false);
}

void AudioSource::Pause() {
    AudioDevice::Pause(main_);
    for (auto& s : oneShots_) AudioDevice::Pause(s.voice);
}

void AudioSource::UnPause() {
    AudioDevice::Resume(main_);
    for (auto& s : oneShots_) AudioDevice::Resume(s.voice);
}

void AudioSource::Stop() {
    AudioDevice::Halt(main_);
    main_ = {};
    playing_.reset();
    for (auto& s : oneShots_) AudioDevice::Halt(s.voice);
    oneShots_.clear();
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    // Finished ones leave the list here as well as in Update, so a burst inside one frame does
    // not pile up entries.
    std::erase_if(oneShots_, [](const OneShot& s) { return !AudioDevice::Owns(s.voice); });
    float scale = std::max(0.0f, volumeScale);
    OneShot s;
    s.voice = oneShot->Start(false, EffectiveVolume() * scale);
    if (s.voice.channel < 0) return;
    s.scale = scale;
    s.clip = oneShot;
    oneShots_.push_back(std::move(s));
    if (played) played(*this, *oneShot, true);
}

bool AudioSource::isPlaying() const {
    return AudioDevice::Owns(main_) && !AudioDevice::IsPaused(main_);
}

std::vector<std::shared_ptr<AudioClip>> AudioSource::oneShotsPlaying() const {
    std::vector<std::shared_ptr<AudioClip>> out;
    for (const auto& s : oneShots_)
        if (AudioDevice::Owns(s.voice)) out.push_back(s.clip);
    return out;
}

void AudioSource::Start() {
    startedOnce_ = true;
    // Code may already have started (or paused) it between AddComponent and Start.
    if (playOnAwake && clip && !AudioDevice::Owns(main_)) Play();
}

void AudioSource::OnEnable() {
    // The first enabling happens as the component is added, before the scene has set its clip;
    // Start covers that one. Later re-enables play at once.
    if (playOnAwake && clip && startedOnce_) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Update() {
    if (!AudioDevice::Owns(main_)) {
        main_ = {};
        playing_.reset();
    }
    std::erase_if(oneShots_, [](const OneShot& s) { return !AudioDevice::Owns(s.voice); });
    ApplyVolume();
}

}  // namespace engine
