#pragma once
// Controls that react to the pointer: the colour states every control shares, and Button.
//
// State, each frame:   not interactable (own flag or a CanvasGroup above)  -> disabled
//                      pressed here and the pointer still over it           -> pressed
//                      selected (an input field being edited)               -> selected
//                      pointer over it (desktop hover, or a finger down)    -> highlighted
//                      otherwise                                            -> normal
// The target graphic's tint fades to the state's colour in colors.fadeDuration. A change of
// the colours themselves (a theme fading the normal colour) applies at once.
#include <memory>

#include "engine/core/color.h"
#include "engine/render/sprite.h"
#include "engine/scene/event.h"
#include "engine/scene/object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace engine {

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};

struct SpriteState {
    std::shared_ptr<Sprite> highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
};

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler {
  public:
    enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2 };
    enum class SelectionState {
        Normal = 0,
        Highlighted = 1,
        Pressed = 2,
        Selected = 3,
        Disabled = 4
    };

    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    SpriteState spriteState;
    Ref<Graphic> targetGraphic;  // the graphic on the same object when not set

    bool interactable() const { return interactable_; }
    void setInteractable(bool on);
    // Own flag and every CanvasGroup above.
    bool IsInteractable() const;
    SelectionState currentSelectionState() const;
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnPointerEnter(PointerEventData&) override;
    void OnPointerExit(PointerEventData&) override;
    void OnPointerDown(PointerEventData&) override;
    void OnPointerUp(PointerEventData&) override;

  protected:
    void setHasSelection(bool on) { hasSelection_ = on; }
    void applyState(bool instant);

  private:
    bool interactable_ = true;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool hasSelection_ = false;
    bool applied_ = false;
    SelectionState appliedState_ = SelectionState::Normal;
    Color appliedColor_;
    std::shared_ptr<Sprite> normalSprite_;
};

class Button : public Selectable, public IPointerClickHandler {
  public:
    Event<> onClick;
    // A click made by code (what a tap does), when the button is active and interactable.
    void Press();
    void OnPointerClick(PointerEventData&) override;
};

}  // namespace engine
