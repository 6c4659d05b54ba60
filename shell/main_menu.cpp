/*
 * Runs a menu's two audio players with their switches, and loads scenes. Start makes players that
 * are missing and then applies the stored on/off values; from there a player's enabled flag is the
 * switch that PlayMusic and PlaySound test. SetMusicActive and SetSoundActive change player,
 * toggle and preference together so that they agree.
 */
#include "shell/main_menu.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/toggle.h"

namespace shell {

void MainMenu::Start() {
    engine::Time::timeScale = 1;
    if (!soundPlayer && (soundClick || soundDialog))
        soundPlayer = gameObject()->AddComponent<engine::AudioSource>();
    if (!musicPlayer && musicMain) {
        musicPlayer = gameObject()->AddComponent<engine::AudioSource>();
        musicPlayer->loop = true;
        PlayMusic(musicMain);
    }
    // Comes after the players are made, since LoadSwitch passes over a null one. Music started
    // just above is switched off here when the stored value is 0.
    LoadSwitch(kMusicPlayerKey, musicPlayer, musicToggleUI);
    LoadSwitch(kSoundPlayerKey, soundPlayer, soundToggleUI);
}

// With nothing stored, player and toggle stay as they are.
void MainMenu::LoadSwitch(const char* key, engine::AudioSource* player, engine::Toggle* toggle) {
    if (!player || !engine::Prefs::HasKey(key)) return;
    player->setEnabled(engine::Prefs::GetInt(key) > 0);
    if (toggle) toggle->SetIsOnWithoutNotify(player->enabled());
}

void MainMenu::LoadLevel(int buildIndex) {
    engine::Time::timeScale = 1;
    // With 3 scenes the valid indices are 0 to 2.
    if (buildIndex < 0 || buildIndex >= engine::SceneManager::sceneCountInBuildSettings()) {
        engine::Log::Error("MainMenu: no scene with build index " + std::to_string(buildIndex));
        return;
    }
    engine::SceneManager::LoadScene(buildIndex);
}

void MainMenu::LoadScene(const std::string& name) {
    if (!engine::SceneManager::Exists(name)) {
        engine::Log::Error("MainMenu: no scene named '" + name + "'");
        return;
    }
    engine::Time::timeScale = 1;
    engine::SceneManager::LoadScene(name);
}

void MainMenu::SetPath(const std::string& path) {
    engine::Prefs::SetString(kPathKey, path);
}

void MainMenu::SetMusicActive(bool enabled) {
    if (!musicPlayer) return;
    musicPlayer->setEnabled(enabled);
    if (musicToggleUI) musicToggleUI->SetIsOnWithoutNotify(enabled);
    engine::Prefs::SetInt(kMusicPlayerKey, enabled ? 1 : 0);
    // PlayMusic ignores a clip offered while the player is off, so this plays the one assigned
    // before.
    if (enabled) musicPlayer->Play();
}

void MainMenu::SetSoundActive(bool enabled) {
    if (!soundPlayer) return;
    soundPlayer->setEnabled(enabled);
    if (soundToggleUI) soundToggleUI->SetIsOnWithoutNotify(enabled);
    engine::Prefs::SetInt(kSoundPlayerKey, enabled ? 1 : 0);
}

void MainMenu::PlayMusic(const std::shared_ptr<engine::AudioClip>& clip) {
    if (!musicPlayer || !musicPlayer->enabled() || !clip) return;
    musicPlayer->clip = clip;
    musicPlayer->Play();
}

void MainMenu::PlaySound(const std::shared_ptr<engine::AudioClip>& clip) {
    if (!soundPlayer || !soundPlayer->enabled() || !clip) return;
    soundPlayer->PlayOneShot(clip);
}

}  // namespace shell
