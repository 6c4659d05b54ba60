#pragma once
// Colouring a group of buttons so that the chosen one stands out: the music and sound lists,
// the piece count and shape choices.
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class GameObject;
}

namespace shell {

// Marks one button of a given list: its normal colour becomes endColor, the others' startColor.
class ChangeColor : public engine::Component {
  public:
    std::vector<engine::Ref<engine::GameObject>> _buttons;
    engine::Color startColor = engine::Color::white();
    engine::Color endColor = engine::Color::white();
    int defaultId = 0;

    void Start() override;
    // An id outside the list marks none; buttons already destroyed are skipped.
    void OnClick(int id);
};

// Marks one child of this object: every child takes defaultColor, child id pressedColor, on
// the part named by typeObject ("Image", "Sprite", "Text" or "Button", its normal colour).
class ColorSwitcher : public engine::Component {
  public:
    std::string typeObject = "Image";
    engine::Color defaultColor = engine::Color::white();
    engine::Color pressedColor = engine::Color::white();

    void SwitchColor(int id);
    void SetButtonColor(int id);
    void SetImageColor(int id);
    void SetTextColor(int id);
    void SetSpriteColor(int id);

  private:
    template <class Paint>
    void Mark(int id, Paint paint);
};

}  // namespace shell
