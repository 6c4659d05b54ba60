/*
 * Works out which state a control is in from its flags and shows it on the target graphic as a
 * tint or a sprite. Pointer events, enabling and setInteractable apply the state at once, and
 * Update applies it again each frame to catch changes that make no call here, such as a
 * CanvasGroup above or setHasSelection. The last applied state and colour are remembered, so an
 * unchanged control starts no new fade.
 */
#include "engine/ui/selectable.h"

#include "engine/scene/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"

namespace engine {

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
    // The sprite found here is what SpriteSwap returns to in the normal state.
    if (auto* img = dynamic_cast<Image*>(targetGraphic.get())) normalSprite_ = img->sprite;
}

void Selectable::OnEnable() {
    applyState(true);
}

void Selectable::OnDisable() {
    pointerInside_ = pointerDown_ = false;
    // Makes the next applyState count as a change, so enabling sets the look again even if the
    // state is the same.
    applied_ = false;
    // A disabled control shows its plain look again (as when it was never touched).
    if (Graphic* g = targetGraphic.get(); g && transition == Transition::ColorTint)
        g->CrossFadeColor(Color::white(), 0);
}

void Selectable::setInteractable(bool on) {
    if (interactable_ == on) return;
    interactable_ = on;
    // Otherwise a control enabled again could still appear pressed from the old touch.
    if (!on) pointerDown_ = false;
    applyState(false);
}

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::InteractableAt(gameObject());
}

Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    // Sliding off a held control drops the pressed look, and sliding back restores it, as
    // pointerDown_ lasts until release.
    if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::applyState(bool instant) {
    SelectionState st = currentSelectionState();
    Color c;
    std::shared_ptr<Sprite> sp = normalSprite_;
    switch (st) {
        case SelectionState::Normal:
            c = colors.normalColor;
            break;
        case SelectionState::Highlighted:
            c = colors.highlightedColor;
            sp = spriteState.highlightedSprite;
            break;
        case SelectionState::Pressed:
            c = colors.pressedColor;
            sp = spriteState.pressedSprite;
            break;
        case SelectionState::Selected:
            c = colors.selectedColor;
            sp = spriteState.selectedSprite;
            break;
        case SelectionState::Disabled:
            c = colors.disabledColor;
            sp = spriteState.disabledSprite;
            break;
    }
    c = c * colors.colorMultiplier;
    Graphic* g = targetGraphic.get();
    if (!g) return;
    bool stateChanged = !applied_ || st != appliedState_;
    if (transition == Transition::ColorTint) {
        // A new state fades, while a new colour within the same state is set with no fade, so a
        // theme's own fade is not delayed by a second one.
        if (stateChanged)
            g->CrossFadeColor(c, instant ? 0 : colors.fadeDuration, true, true);
        else if (c != appliedColor_)
            g->CrossFadeColor(c, 0, true, true);
    } else if (transition == Transition::SpriteSwap && stateChanged) {
        // States without a sprite of their own fall back to the normal one.
        if (auto* img = dynamic_cast<Image*>(g)) img->sprite = sp ? sp : normalSprite_;
    }
    applied_ = true;
    appliedState_ = st;
    appliedColor_ = c;
}

void Selectable::Update() {
    applyState(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    applyState(false);
}
void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    applyState(false);
}
void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pointerDown_ = true;
    applyState(false);
}
void Selectable::OnPointerUp(PointerEventData&) {
    // Release is accepted even when not interactable, so the flag cannot stick.
    pointerDown_ = false;
    applyState(false);
}

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

}  // namespace engine
