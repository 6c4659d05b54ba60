#pragma once
// The menu's background music: one player that outlives scene loads, silent in the game scene
// and whenever the "Music" setting is not "True" (so a first start plays nothing until the
// player switches music on). A later MenuMusic removes its own object.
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

    // The source on the same object; found (or made, looping) when the component wakes.
    engine::AudioSource* source = nullptr;

    // Mutes unless "Music" is "True".
    void CheckToggle();

    void Awake() override;
    void OnDestroy() override;

  private:
    int loadedListener_ = -1;
};

}  // namespace shell
