/*
 * Plays a clip chosen by index through one AudioSource, found or added in Awake; both public calls
 * go through play, so each accepted request overwrites the clip and loop setting of the one
 * before.
 */
#include "gameplay/audio_prikol.h"

#include "engine/audio/audio_source.h"
#include "engine/scene/game_object.h"

namespace gameplay {

void AudioPrikol::Awake() {
    audioSource = gameObject()->GetComponent<engine::AudioSource>();
    if (!audioSource) audioSource = gameObject()->AddComponent<engine::AudioSource>();
}

const engine::AudioClipPtr* AudioPrikol::clipAt(int id) const {
    // An empty slot counts as missing too: with three clips, ids -1 and 3 give nullptr, and so
    // does a null entry at 1.
    if (id < 0 || static_cast<size_t>(id) >= _clips.size() || !_clips[static_cast<size_t>(id)])
        return nullptr;
    return &_clips[static_cast<size_t>(id)];
}

void AudioPrikol::PlayAudioOnce(int id) {
    play(id, false);
}

void AudioPrikol::PlayAudioLoop(int id) {
    play(id, true);
}

void AudioPrikol::play(int id, bool loop) {
    const engine::AudioClipPtr* clip = clipAt(id);
    if (!clip || !audioSource) return;
    audioSource->loop = loop;
    audioSource->clip = *clip;
    audioSource->Play();
}

}  // namespace gameplay
