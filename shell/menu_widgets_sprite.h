#pragma once
// Menu widgets that turn a world sprite into UI: the same picture where it stood on screen, or
// a copy of its pixels as a raw image.
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class RectTransform;
class SpriteRenderer;
}  // namespace engine

namespace shell {

// Convert(): the object becomes a UI image under `canvas` that looks as the sprite did: its
// picture and colour, placed and sized by the sprite's bounds as the main camera shows them,
// scale 1, upright, letting pointer hits through; the sprite renderer is destroyed. Without a
// sprite, a canvas or a main camera nothing changes (the sprite stays visible).
class SpriteToImage : public engine::Component {
  public:
    engine::Ref<engine::SpriteRenderer> sprite;  // the object's own when not set
    engine::Ref<engine::RectTransform> canvas;

    void Convert();
};

// When it starts: a raw image under `canvas` showing a copy of the pixels of the object's sprite
// (its texture rectangle, cut to the texture), the size of that rectangle in canvas units, at the
// sprite's place on screen when a main camera shows it. The sprite itself stays. Logs "W " with
// the sprite's world width.
class SpriteToImageConverter : public engine::Component {
  public:
    engine::Ref<engine::RectTransform> canvas;

    void Start() override;
    // The raw image's object made at start (empty before, or when there was nothing to copy).
    engine::Ref<engine::GameObject> converted;
};

}  // namespace shell
