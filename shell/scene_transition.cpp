#include "shell/scene_transition.h"

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/animation.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace shell {

namespace {
// The cover sits above every screen's own canvases and their dialogs.
constexpr int kOverlayOrder = 10000;
constexpr float kFadeSeconds = 0.4f;
}  // namespace

void SceneTransition::Awake() {
    engine::DontDestroyOnLoad(gameObject());
    if (instance_ && instance_ != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance_ = this;
    // Only a load that replaces the screen was covered; an additive one never was, and
    // uncovering it would flash the cover over the running screen.
    loadedListener_ = engine::SceneManager::sceneLoaded.AddListener(
        [this](engine::Scene*, engine::LoadSceneMode mode) {
            if (mode == engine::LoadSceneMode::Single) Disappearing();
        });
}

void SceneTransition::OnDestroy() {
    if (instance_ != this) return;
    engine::SceneManager::sceneLoaded.RemoveListener(loadedListener_);
    instance_ = nullptr;
}

void SceneTransition::Appearing() {
    Play(appearing);
}

void SceneTransition::Disappearing() {
    Play(disappearing);
}

engine::Animation* SceneTransition::animation() const {
    return gameObject()->GetComponent<engine::Animation>();
}

void SceneTransition::Play(const std::string& clip) {
    engine::Animation* anim = animation();
    if (!anim) {
        engine::Log::Warning("SceneTransition on '" + gameObject()->name() +
                             "' has no Animation to play '" + clip + "'");
        return;
    }
    if (!anim->Play(clip))
        engine::Log::Warning("SceneTransition: no clip '" + clip + "' on '" + gameObject()->name() +
                             "'");
}

std::shared_ptr<engine::AnimationClip> SceneTransition::FadeClip(const std::string& name,
                                                                 float from, float to,
                                                                 float seconds) {
    using P = engine::AnimationClip::Property;
    auto clip = std::make_shared<engine::AnimationClip>(name);
    // The cover is shown for the whole fade and hidden after an uncovering one, so a hidden
    // overlay never takes a tap meant for the screen below.
    clip->AddKey("Cover", P::Active, 0, 1, engine::AnimationClip::Interpolation::Step);
    if (to <= 0)
        clip->AddKey("Cover", P::Active, seconds, 0, engine::AnimationClip::Interpolation::Step);
    clip->AddKey("Cover", P::Alpha, 0, from, engine::AnimationClip::Interpolation::Smooth);
    clip->AddKey("Cover", P::Alpha, seconds, to, engine::AnimationClip::Interpolation::Smooth);
    return clip;
}

engine::GameObject* SceneTransition::Create(float r, float g, float b) {
    engine::GameObject* root = engine::GameObject::Create("SceneTransition");
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->sortingOrder = kOverlayOrder;

    engine::GameObject* cover = engine::GameObject::Create("Cover", root->transform());
    engine::RectTransform::Of(cover)->Stretch();
    auto* image = cover->AddComponent<engine::Image>();
    image->color = engine::Color(r, g, b, 0);
    cover->SetActive(false);

    auto* anim = root->AddComponent<engine::Animation>();
    anim->useUnscaledTime = true;
    auto appear = FadeClip("Appearing", 0, 1, kFadeSeconds);
    auto disappear = FadeClip("Disappearing", 1, 0, kFadeSeconds);
    anim->AddClip(appear);
    anim->AddClip(disappear);
    root->AddComponent<SceneTransition>();
    return root;
}

}  // namespace shell
