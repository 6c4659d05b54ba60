#pragma once
// The menu's background music: one player that outlives scene loads, silent in the game scene
// and whenever the "Music" setting is not "True" (so a first start plays nothing until the
// player switches music on). A later MenuMusic removes its own object. The setting is followed
// while a menu shows, so the switch in the settings or on the home screen is heard at once.
//
// This is the menus' only music player: MainMenu plays music only when a scene gives it a clip,
// and the menu scenes do not.
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class AudioSource;
}

namespace shell {

class MenuMusic : public engine::Component {
  public:
    std::string muteScene = "TestScene";
    static inline engine::Ref<MenuMusic> playerInstance;

    // The source on the same object; found (or made, looping) when the component wakes. Its
    // clip starts playing once, when this becomes the run's player.
    engine::AudioSource* source = nullptr;

    // Mutes unless "Music" is "True".
    void CheckToggle();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    int loadedListener_ = -1;
    bool inMuteScene_ = false;
};

}  // namespace shell
