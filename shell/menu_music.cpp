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
    CheckToggle();
    engine::Ref<MenuMusic> self(this);
    loadedListener_ = engine::SceneManager::sceneLoaded.AddListener(
        [self](engine::Scene* scene, engine::LoadSceneMode) {
            MenuMusic* m = self.get();
            if (!m || !m->source) return;
            if (scene && scene->name() == m->muteScene)
                m->source->mute = true;
            else
                m->CheckToggle();
        });
}

void MenuMusic::OnDestroy() {
    if (loadedListener_ >= 0) engine::SceneManager::sceneLoaded.RemoveListener(loadedListener_);
    loadedListener_ = -1;
}

void MenuMusic::CheckToggle() {
    if (!source) return;
    source->mute = !engine::Prefs::HasKey("Music") || engine::Prefs::GetString("Music") != "True";
}

}  // namespace shell
