#include "shell/splash.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/graphic.h"

namespace shell {

namespace {
bool PrimaryPointerWentDown() {
    if (engine::Input::GetMouseButtonDown(0)) return true;
    for (const engine::Touch& t : engine::Input::touches())
        if (t.phase == engine::TouchPhase::Began) return true;
    return false;
}
}  // namespace

void Splash::Start() {
    engine::Time::timeScale = 1;
    if (!splashTexture) {
        LoadNext();
        return;
    }
    color = splashTexture->color;
    color.a = 0;
    Show();
    stateTime = engine::Time::time + animationTime;
}

void Splash::Update() {
    if (left_) return;
    if (PrimaryPointerWentDown()) ++state;
    if (engine::Time::time <= stateTime) {
        // Rises in the fade-in, stands still in the hold, falls in the fade-out; a tap in the
        // fade-in therefore freezes it until its time is up.
        color.a += engine::Time::deltaTime * static_cast<float>(1 - state);
        Show();
        return;
    }
    switch (state) {
        case FadeIn:
            state = Hold;
            stateTime = engine::Time::time + stayTime;
            break;
        case Hold:
            state = FadeOut;
            stateTime = engine::Time::time + animationTime;
            break;
        case FadeOut:
            state = Leave;
            break;
        default:
            LoadNext();
            break;
    }
}

void Splash::Show() {
    if (!splashTexture) return;
    // The phase arithmetic may run below zero after taps; the picture is simply gone then.
    engine::Color shown = color;
    shown.a = std::clamp(shown.a, 0.0f, 1.0f);
    splashTexture->color = shown;
}

void Splash::LoadNext() {
    // Once: the load happens at the end of the frame, and this object may outlive it when the
    // splash is kept across loads.
    left_ = true;
    engine::Scene* here = gameObject()->scene();
    const int next = (here ? here->buildIndex() : 0) + 1;
    if (next >= engine::SceneManager::sceneCountInBuildSettings()) {
        engine::Log::Error("Splash: no scene follows the splash scene in the build order");
        return;
    }
    engine::SceneManager::LoadScene(next);
}

}  // namespace shell
