/*
 * Plays clips by index or name on one Animation component, and raises an event from the per-frame
 * update once an armed clip stops. Without an Animation the play calls do nothing.
 */
#include "shell/start_animation.h"

#include "engine/scene/game_object.h"
#include "engine/ui/animation.h"

namespace shell {

void StartAnimation::Awake() {
    if (!animation) animation = gameObject()->GetComponent<engine::Animation>();
}

engine::AnimationClip* StartAnimation::GetClipByIndex(int index) const {
    return animation ? animation->GetClipByIndex(index) : nullptr;
}

void StartAnimation::PlayAnimation(int id) {
    if (!animation) return;
    animation->Stop();
    if (engine::AnimationClip* clip = GetClipByIndex(id)) animation->Play(clip->name);
}

void StartAnimation::PlayAnimation(const std::string& animationName) {
    if (!animation) return;
    animation->Stop();
    animation->Play(animationName);
}

void StartAnimation::PlayDelayAnimation(int id) {
    Invoke("PlayAnimation", kDelaySeconds, [this, id] { PlayAnimation(id); });
}

void StartAnimation::Update() {
    // With no Animation, or nothing playing yet, an armed report fires on the next update, so arm
    // it after playback begins.
    if (started && !(animation && animation->isPlaying())) {
        // Cleared before the event so that a handler can arm the next report.
        started = false;
        finish.Invoke();
    }
}

}  // namespace shell
