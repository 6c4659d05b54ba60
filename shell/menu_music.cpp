#include "shell/menu_music.h"

#include "engine/audio/audio_source.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"

namespace shell {

void MenuMusic::Awake() {
    engine::DontDestroyOnLoad(gameObject());
    if (playerInstance) {
        engine::Destroy(gameObject());
        return;
    }
    playerInstance = this;
    source = gameObject()->GetComponent<engine::AudioSource>();
    if (!source) {
        source = gameObject()->AddComponent<engine::AudioSource>();
        source->loop = true;
    }
    source->loop = true;
    CheckToggle();
    // Muted rather than stopped elsewhere, so the music goes on where it was when it is heard
    // again.
    if (source->clip && !source->isPlaying()) source->Play();
    engine::Ref<MenuMusic> self(this);
    loadedListener_ = engine::SceneManager::sceneLoaded.AddListener(
        [self](engine::Scene* scene, engine::LoadSceneMode) {
            MenuMusic* m = self.get();
            if (!m || !m->source) return;
            m->inMuteScene_ = scene && scene->name() == m->muteScene;
            if (m->inMuteScene_)
                m->source->mute = true;
            else
                m->CheckToggle();
        });
}

void MenuMusic::Update() {
    if (!inMuteScene_) CheckToggle();
}

void MenuMusic::OnDestroy() {
    if (loadedListener_ >= 0) engine::SceneManager::sceneLoaded.RemoveListener(loadedListener_);
    loadedListener_ = -1;
}

void MenuMusic::CheckToggle() {
    if (!source) return;
    // A missing "Music" counts as on, as the settings screen and the game read it: muting the
    // menus then left a first start silent under a switch that showed the music on.
    source->mute = !engine::Prefs::TryGetBool("Music").value_or(true);
}

}  // namespace shell
