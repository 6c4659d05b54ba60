#pragma once
// A sound player on a scene object: one clip that plays, loops, pauses and resumes, plus
// one-shots played over it. Disabling the component (or deactivating its object) stops it.
//
//   call          main clip                       one-shots
//   Play          restarts from the beginning     keep playing
//   PlayOneShot   untouched                       one more, at volume * volumeScale
//   Pause         paused (isPlaying false)        paused
//   UnPause       resumes where it was            resume
//   Stop          stopped                         stopped
//
// volume and mute are read every frame and apply to everything the source plays; loop applies
// from the next Play. isPlaying is about the main clip only. Without an audio device every call
// is a silent no-op and isPlaying stays false.
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/scene/component.h"

namespace engine {

class AudioSource : public Component {
  public:
    AudioSource() = default;
    ~AudioSource() override;

    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1;  // 0..1
    bool mute = false;
    // Plays the clip when the component starts and whenever it is enabled again afterwards
    // (menu music); off by default, so a player added by code stays silent until told to play.
    bool playOnAwake = false;

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1);
    bool isPlaying() const;
    // Told of every clip a source starts (main clip or one-shot) once the mixer took it: the
    // diagnostics of a run, and the tests' ear, which no device would otherwise give.
    static inline std::function<void(const AudioSource&, const AudioClip&, bool oneShot)> played;

    // The one-shots still sounding, oldest first (what a join or a preview is playing now).
    std::vector<std::shared_ptr<AudioClip>> oneShotsPlaying() const;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    struct OneShot {
        AudioDevice::Voice voice;
        float scale = 1;
        std::shared_ptr<AudioClip> clip;  // kept alive while it plays
    };
    float EffectiveVolume() const;
    void ApplyVolume();

    AudioDevice::Voice main_;
    std::shared_ptr<AudioClip> playing_;  // the clip main_ plays, kept alive while it does
    std::vector<OneShot> oneShots_;
    float appliedVolume_ = -1;
    bool startedOnce_ = false;
};

}  // namespace engine
