#pragma once
// SpriteOutliner feeds an outline material with the place of a sprite in its texture, so that
// the outline drawing follows the sprite's part of the texture; the outline grid puts one on
// every outlined piece.
#include <memory>

#include "engine/core/vector.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class SpriteRenderer;
}

namespace gameplay {

// The outline effect's shader name: outline materials (the generator's outlineMaterial) use it.
// Properties: "_OutlineColor", "_Size" (outline width in texture pixels), "_OutlineSize".
inline constexpr const char* kOutlineShader = "Sprites/Outline";
// Registers the outline effect with the renderer (idempotent; also runs at load time).
void RegisterOutlineShader();

class SpriteOutliner : public engine::Component {
  public:
    bool UpdateOnlyOnSpriteChange = false;

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

  private:
    void cache();
    engine::Ref<engine::SpriteRenderer> renderer_;
    engine::MaterialPtr material_;
    std::shared_ptr<engine::Sprite> previousSprite;
    engine::Vector2 previoutPivot;
};

}  // namespace gameplay
