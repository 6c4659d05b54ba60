#pragma once
// The opening picture: fades in, holds, fades out, then hands over to the scene that follows
// the splash in the build order. Each tap skips ahead by one phase.
#include "engine/core/color.h"
#include "engine/scene/component.h"

namespace engine {
class Graphic;
}

namespace shell {

class Splash : public engine::Component {
  public:
    enum State { FadeIn = 0, Hold = 1, FadeOut = 2, Leave = 3 };

    engine::Graphic* splashTexture = nullptr;  // its alpha is animated
    float animationTime = 1;                   // each fade, seconds
    float stayTime = 2;                        // the hold, seconds
    double stateTime = 0;                      // game time at which the phase ends
    int state = FadeIn;
    engine::Color color;

    void Start() override;
    void Update() override;

  private:
    void Show();
    void LoadNext();
    bool left_ = false;
};

}  // namespace shell
