/*
 * Keeps an on/off state in step with its check mark, its group and its listeners. Changes to a
 * Toggle go through set(), which asks the group's rule first, stores the state, has the group
 * switch the others off, and then notifies. ToggleSwitch listens to a Toggle to save its value,
 * and slides a knob towards the state on each Update.
 */
#include "engine/ui/toggle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"

namespace engine {

void Toggle::OnEnable() {
    Selectable::OnEnable();
    showGraphic(true);
}

// The check mark may be assigned after the toggle was added: show its state once it starts.
void Toggle::Start() {
    showGraphic(true);
}

void Toggle::setGroup(ToggleGroup* g) {
    // Leaves the old group before joining the new one, so the old one stops switching this toggle
    // off.
    if (ToggleGroup* old = group_.get()) old->Unregister(this);
    group_ = g;
    if (g) {
        g->Register(this);
        if (isOn_) g->NotifyToggleOn(this);
    }
}

void Toggle::setIsOn(bool on) {
    set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    set(on, false);
}

void Toggle::set(bool on, bool notify) {
    if (isOn_ == on) return;
    ToggleGroup* g = group_.get();
    // The last toggle of a group that must keep one on stays on.
    if (!on && g && !g->allowSwitchOff && notify) {
        bool otherOn = false;
        for (Toggle* t : g->ActiveToggles()) otherOn = otherOn || t != this;
        if (!otherOn) return;
    }
    // Stored before the group is told: when B replaces A, A's own set(false) must already find B
    // on, or the rule above would keep A on.
    isOn_ = on;
    if (on && g) g->NotifyToggleOn(this);
    showGraphic(!notify);
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::showGraphic(bool instant) {
    Graphic* g = graphic.get();
    if (!g) return;
    if (toggleTransition == ToggleTransition::None || instant)
        g->CrossFadeAlpha(isOn_ ? 1.f : 0.f, 0);
    else
        g->CrossFadeAlpha(isOn_ ? 1.f : 0.f, 0.1f);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    setIsOn(!isOn_);
}

void ToggleGroup::Register(Toggle* t) {
    for (auto& r : toggles_)
        if (r.get() == t) return;
    toggles_.emplace_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
    // Also drops references whose toggle is gone.
    std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return !r || r.get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* on) {
    for (auto& r : toggles_)
        if (Toggle* t = r.get(); t && t != on && t->isOn()) t->setIsOn(false);
}

bool ToggleGroup::AnyTogglesOn() const {
    return !ActiveToggles().empty();
}

// Goes by isOn() alone; a disabled toggle that is on still counts.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& r : toggles_)
        if (Toggle* t = r.get(); t && t->isOn()) out.push_back(t);
    return out;
}

ToggleSwitch::~ToggleSwitch() {
    // The listener captures this, so it must not outlive the switch.
    if (Toggle* t = bound_.get()) t->onValueChanged.RemoveListener(listener_);
}

void ToggleSwitch::bind() {
    if (!toggle) toggle = gameObject()->GetComponent<Toggle>();
    Toggle* t = toggle.get();
    // Awake and Start both call bind(); this keeps the same toggle from getting a second listener.
    if (!t || bound_.get() == t) return;
    if (Toggle* old = bound_.get()) old->onValueChanged.RemoveListener(listener_);
    bound_ = t;
    listener_ = t->onValueChanged.AddPersistentListener([this](bool on) {
        if (savePreference) {
            Prefs::SetInt(preferenceKey(), on ? 1 : 0);
            Prefs::Save();
        }
    });
}

void ToggleSwitch::Awake() {
    bind();
    if (Toggle* t = toggle.get()) pos_ = t->isOn() ? 1.f : 0.f;
}

void ToggleSwitch::Start() {
    bind();
    Toggle* t = toggle.get();
    // Loaded silently, so the listener does not write the value straight back. A key with no
    // stored value counts as off.
    if (t && savePreference) t->SetIsOnWithoutNotify(Prefs::GetInt(preferenceKey(), 0) != 0);
    pos_ = t && t->isOn() ? 1.f : 0.f;
    apply();
}

bool ToggleSwitch::animating() const {
    Toggle* t = toggle.get();
    return t && pos_ != (t->isOn() ? 1.f : 0.f);
}

void ToggleSwitch::Update() {
    Toggle* t = toggle.get();
    if (!t) return;
    float target = t->isOn() ? 1.f : 0.f;
    if (pos_ != target) {
        float step = duration > 0 ? Time::unscaledDeltaTime / duration : 1.f;
        // Clamping lands exactly on 0 or 1, which the exact comparison in animating() relies on. A
        // duration of 0.2 and a frame of 0.016 move 0.08 per update, so a full slide takes 13.
        pos_ = target > pos_ ? std::min(target, pos_ + step) : std::max(target, pos_ - step);
    }
    apply();
}

void ToggleSwitch::apply() {
    // Ease in and out so the knob settles softly.
    float e = pos_ * pos_ * (3 - 2 * pos_);
    if (RectTransform* h = handle.get()) {
        Vector2 ap = h->anchoredPosition();
        h->setAnchoredPosition({handleOffX + (handleOnX - handleOffX) * e, ap.y});
    }
    if (Graphic* b = background.get()) b->color = Color::Lerp(offColor, onColor, e);
}

}  // namespace engine
