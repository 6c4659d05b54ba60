/*
 * Keeps one listener in instance_: Awake claims it, OnDestroy gives it up, and Update acts for
 * that holder alone.
 */
#include "shell/fullscreen_key.h"

#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "services/fullscreen.h"

namespace shell {

engine::GameObject* FullscreenKey::Install() {
    // Comes before the check for an existing listener, so a repeated Install applies the stored
    // choice again.
    services::Fullscreen::Current().ApplyStored();
    if (instance_) return instance_->gameObject();
    engine::GameObject* go = engine::GameObject::Create("FullscreenKey");
    engine::DontDestroyOnLoad(go);
    go->AddComponent<FullscreenKey>();
    return go;
}

void FullscreenKey::Awake() {
    // Two listeners would switch twice in one press: full screen on and straight off again.
    if (instance_ && instance_ != this) {
        engine::Destroy(this);
        return;
    }
    instance_ = this;
}

// A discarded duplicate ends here too and must not clear the pointer to the live listener.
void FullscreenKey::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

void FullscreenKey::Update() {
    if (instance_ != this || !engine::Input::GetKeyDown(engine::KeyCode::F11)) return;
    services::Fullscreen::Current().Toggle();
}

}  // namespace shell
