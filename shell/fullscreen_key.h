#pragma once
// F11 switches the desktop window to full screen and back on every screen, and the switch is
// remembered (services::Fullscreen keeps it as the preference "Fullscreen"). The key is heard
// by one object that lasts the whole run, so no screen has to carry it.
#include "engine/scene/component.h"

namespace engine {
class GameObject;
}

namespace shell {

class FullscreenKey : public engine::Component {
  public:
    // At start, once the window is open: the stored choice, and the object that hears F11
    // (made once; later calls return the same one).
    static engine::GameObject* Install();

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

  private:
    static inline FullscreenKey* instance_ = nullptr;
};

}  // namespace shell
