#pragma once
// A menu's intro animations on the object's Animation, and a report when the one playing ends.
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/event.h"

namespace engine {
class Animation;
class AnimationClip;
}  // namespace engine

namespace shell {

class StartAnimation : public engine::Component {
  public:
    static constexpr float kDelaySeconds = 5;

    engine::Event<> finish;
    bool started = false;
    engine::Animation* animation = nullptr;  // null: the one on this object

    void PlayAnimation(int id);
    void PlayAnimation(const std::string& animationName);
    void PlayDelayAnimation(int id);
    // Arms the report: `finish` is raised once, when the animation playing then has ended.
    void SetStart() { started = true; }
    engine::AnimationClip* GetClipByIndex(int index) const;

    void Awake() override;
    void Update() override;
};

}  // namespace shell
