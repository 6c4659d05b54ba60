#pragma once
// The overlay that covers the screen while one scene replaces another. The first overlay made
// stays for the whole run; one that a later scene brings along removes itself, so a scene may
// carry an overlay without knowing whether it is the first.
#include <memory>
#include <string>

#include "engine/scene/component.h"

namespace engine {
class Animation;
class AnimationClip;
class GameObject;
}  // namespace engine

namespace shell {

class SceneTransition : public engine::Component {
  public:
    std::string appearing = "Appearing";
    std::string disappearing = "Disappearing";

    static SceneTransition* playerInstance() { return instance_; }

    // Plays the clip that covers the screen; the scene load that follows uncovers it.
    void Appearing();
    void Disappearing();

    // Fades of the object's alpha (a CanvasGroup or the graphic), counted in real time so a
    // paused game cannot hold the cover on screen.
    static std::shared_ptr<engine::AnimationClip> FadeClip(const std::string& name, float from,
                                                           float to, float seconds);
    // An overlay object ready to use: a canvas above every other, a full-screen cover of
    // `colour` that starts hidden and lets taps through, and the two fades.
    static engine::GameObject* Create(float r = 0.06f, float g = 0.07f, float b = 0.1f);

    void Awake() override;
    void OnDestroy() override;

  private:
    void Play(const std::string& clip);
    engine::Animation* animation() const;

    static inline SceneTransition* instance_ = nullptr;
    int loadedListener_ = 0;
};

}  // namespace shell
