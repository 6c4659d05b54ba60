/*
 * Changes the sprite on the Image of the same object; without an Image both calls do nothing.
 */
#include "gameplay/pause_button.h"

#include "engine/scene/game_object.h"
#include "engine/ui/image.h"

namespace gameplay {

void PauseButton::Pause() {
    if (auto* img = GetComponent<engine::Image>()) img->sprite = playSprite;
}

void PauseButton::Play() {
    if (auto* img = GetComponent<engine::Image>()) img->sprite = pauseSprite;
}

}  // namespace gameplay
