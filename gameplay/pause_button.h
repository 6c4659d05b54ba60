#pragma once
// Swaps the pause button's picture: the play picture while paused, the pause picture in play.
#include <memory>

#include "engine/render/sprite.h"
#include "engine/scene/component.h"

namespace gameplay {

class PauseButton : public engine::Component {
  public:
    std::shared_ptr<engine::Sprite> pauseSprite;
    std::shared_ptr<engine::Sprite> playSprite;

    void Pause();  // shows playSprite on the image of this object
    void Play();   // shows pauseSprite
    // The face for a paused (play picture) or running (pause picture) game.
    void Show(bool paused) { paused ? Pause() : Play(); }
};

}  // namespace gameplay
