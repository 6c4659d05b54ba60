#pragma once
// The demo scene shown until the game's own scenes exist: a board with a few tiles the player
// drags with the mouse or a finger (a dragged tile tilts with its motion and comes to the
// top), one tile fading in and out through a routine.
#include <string>

#include "engine/core/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class SpriteRenderer;
class Camera;
}  // namespace engine

namespace app {

inline constexpr const char* kDemoSceneName = "Demo";

void BuildDemoScene();

// Picks the topmost tile under the pointer and drags it; lives on the camera object.
class DemoDragController : public engine::Component {
  public:
    void Update() override;
    // The tile being dragged, empty when none.
    engine::Ref<engine::SpriteRenderer> held;
    float maxTilt = 20.f;  // degrees, reached at 12 world units per second

  private:
    bool pointer(engine::Vector2& screen, bool& down, bool& up) const;
    engine::SpriteRenderer* pick(engine::Vector3 world) const;
    engine::Vector3 offset_;
    engine::Vector3 lastWorld_;
    engine::Vector2 tilt_;
    int topOrder_ = 0;
};

// Fades its renderer's alpha between 1 and minAlpha, one way every `period` seconds.
class DemoFader : public engine::Component {
  public:
    float period = 1.5f;
    float minAlpha = 0.2f;
    void Start() override;

  private:
    engine::Routine fade();
};

}  // namespace app
