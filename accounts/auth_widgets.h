#pragma once
// The account forms' widgets: an input's frame that can be marked wrong, a page's message line,
// the four-cell code input and the eye button of a password input.
//
// Colours: error "#EB5757", normal "#B0B0B0".
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/sprite.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace accounts {

inline const engine::Color kErrorColor{0xEB / 255.f, 0x57 / 255.f, 0x57 / 255.f, 1};
inline const engine::Color kNormalColor{0xB0 / 255.f, 0xB0 / 255.f, 0xB0 / 255.f, 1};

// The frame of one input: an Outline on its own object (on while wrong) and a child "Text"
// whose colour follows.
class AuthorizationUIController : public engine::Component {
  public:
    void ErrorStatus();
    void DefaultStatus();
    bool isMarked() const;
};

// A page's message line. Its hint is whatever the line shows at the end of its first frame.
// Server texts arrive here; markup in them is shown as typed, never interpreted.
class AuthorizationText : public engine::Component {
  public:
    std::string startText;

    void ErrorStatus(const std::string& text);
    // A server's good news ("we have sent a code", "password changed"): centred like an error
    // but in the text's own colour, not red.
    void InfoStatus(const std::string& text);
    void DefaultStatus();
    void NullStatus();

    void Start() override;

  private:
    engine::Routine TakeHint();
    engine::Text* label() const;
    bool hintTaken_ = false;
    engine::Color ownColor_ = kNormalColor;
};

// The code field's hidden input: typing always continues at the end of the text, so a click
// inside the cells cannot put the caret between digits.
class CustomInputField : public engine::InputField {
  public:
    bool Focused = false;
    bool Deactivated = false;

    void ActivateInputField() override;
    void OnDeselect() override;
    void OnPointerClick(engine::PointerEventData& e) override;
    void LateUpdate() override;
};

// Four cells showing one hidden input's characters, one each.
class ResetPasswordCodeField : public engine::Component {
  public:
    struct Field {
        engine::Ref<AuthorizationUIController> statusManager;
        engine::Ref<engine::Text> value;
        engine::Ref<engine::Text> defaultText;
    };

    engine::Ref<CustomInputField> hiddenInputField;
    std::vector<Field> fields;

    std::string text() const;

    void Activate();
    void ErrorStatus();
    void DefaultStatus();
    void UpdateText();
    void updateText();

    void Start() override;

  private:
    engine::Routine ActivateNextFrame();
};

// The eye of a password input: shows or masks what was typed.
class PasswordTextButton : public engine::Component {
  public:
    engine::Ref<engine::InputField> inputField;
    engine::Ref<engine::Image> button;
    std::shared_ptr<engine::Sprite> hideImage, showImage;
    bool hide = true;

    void Click();
    void Start() override;
};

}  // namespace accounts
