#pragma once
// A menu's small controller: the menu music and the click sounds with their on/off switches
// (remembered across starts), direct scene loads and the picture chosen in a menu.
#include <memory>
#include <string>

#include "engine/scene/component.h"

namespace engine {
class AudioClip;
class AudioSource;
class Toggle;
}  // namespace engine

namespace shell {

inline constexpr const char* kMusicPlayerKey = "MusicPlayer";  // > 0: on
inline constexpr const char* kSoundPlayerKey = "SoundPlayer";  // > 0: on
inline constexpr const char* kPathKey = "Path";                // the picture to play

class MainMenu : public engine::Component {
  public:
    engine::AudioSource* musicPlayer = nullptr;  // made when missing and musicMain is set
    engine::AudioSource* soundPlayer = nullptr;  // made when missing and a sound is set
    std::shared_ptr<engine::AudioClip> musicMain;
    std::shared_ptr<engine::AudioClip> soundClick, soundDialog;
    engine::Toggle* musicToggleUI = nullptr;
    engine::Toggle* soundToggleUI = nullptr;

    void LoadLevel(int buildIndex);
    void LoadScene(const std::string& name);  // at once, no cover
    void SetPath(const std::string& path);
    void SetMusicActive(bool enabled);
    void SetSoundActive(bool enabled);
    void PlayMusic(const std::shared_ptr<engine::AudioClip>& clip);
    void PlaySound(const std::shared_ptr<engine::AudioClip>& clip);
    void PlayClick() { PlaySound(soundClick); }
    void PlayDialog() { PlaySound(soundDialog); }

    void Start() override;

  private:
    static void LoadSwitch(const char* key, engine::AudioSource* player, engine::Toggle* toggle);
};

}  // namespace shell
