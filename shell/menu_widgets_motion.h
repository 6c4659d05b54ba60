#pragma once
// Menu widgets that move or wait: the tool list that folds away, a delayed click, a spinner,
// a steady turn and a hover.
#include "engine/core/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace engine {
class Transform;
}

namespace shell {

// The unfolded tool list. A press whose top-most UI element is named "ToolBar" plays the
// object's animation "ListButtonUp"; once it has stopped (checked at each end of frame) this
// object hides and `getButton`, the folded button, shows. A press over anything else, or over
// nothing, does nothing; presses while folding are ignored.
class ButtonListController : public engine::Component {
  public:
    static constexpr const char* kToolBarName = "ToolBar";
    static constexpr const char* kFoldClip = "ListButtonUp";

    engine::Ref<engine::GameObject> getButton;

    void Update() override;
    void OnDisable() override;

  private:
    engine::Routine foldAway();
    bool folding_ = false;
};

// Raises `click` `delay` seconds after OnClick, so the press can be seen before what it does.
// The delay is counted in real time: a button on a paused screen (time scale 0) still answers.
class DelayButtonEvent : public engine::Component {
  public:
    float delay = 0.3f;
    engine::Event<> click;

    void OnClick();

  private:
    engine::Routine raiseLater();
};

// A spinner: starts at a random angle and turns clockwise rotateSpeed degrees a second.
class RotateUI : public engine::Component {
  public:
    float rotateSpeed = 200;

    void Start() override;
    void Update() override;
};

// Turns rotationTransform by eulerAngles a second, about its own axes.
class Rotate : public engine::Component {
  public:
    engine::Vector3 eulerAngles;
    engine::Ref<engine::Transform> rotationTransform;

    void Update() override;
};

// Floats hoverTransform about where it stood: start + hoverVector * sin(game time).
class Hover : public engine::Component {
  public:
    engine::Vector3 hoverVector;
    engine::Ref<engine::Transform> hoverTransform;

    void Awake() override;
    void Update() override;

  private:
    // A scene fills the fields after the component wakes: the start is taken from the first
    // transform it is given.
    void remember();
    engine::Ref<engine::Transform> remembered_;
    engine::Vector3 start_;
};

}  // namespace shell
