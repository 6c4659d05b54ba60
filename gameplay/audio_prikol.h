#pragma once
// A plain clip player for scene buttons: a button plays one of its clips once, or loops it.
// An id outside the list plays nothing (a scene's button bound to a clip that was removed).
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/scene/component.h"

namespace engine {
class AudioSource;
}

namespace gameplay {

class AudioPrikol : public engine::Component {
  public:
    std::vector<engine::AudioClipPtr> _clips;
    engine::AudioSource* audioSource = nullptr;  // the one on the same object; made when missing

    void Awake() override;
    void PlayAudioOnce(int id);
    void PlayAudioLoop(int id);

  private:
    const engine::AudioClipPtr* clipAt(int id) const;
    void play(int id, bool loop);
};

}  // namespace gameplay
