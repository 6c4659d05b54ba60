/*
 * Maps a value in 0..1 to a handle's place on its track, and a pointer position back to a value.
 * Both public value setters go through set, which cleans the value, moves the handle and notifies
 * on request. A press stores where the handle was grabbed, and the drags that follow rely on that
 * offset.
 */
#include "engine/ui/scrollbar.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Scrollbar::Start() {
    updateVisuals();
}

void Scrollbar::setValue(float v) {
    set(v, true);
}
void Scrollbar::SetValueWithoutNotify(float v) {
    set(v, false);
}

void Scrollbar::setSize(float s) {
    s = std::clamp(s, 0.f, 1.f);
    if (s == size_) return;
    size_ = s;
    updateVisuals();
}

void Scrollbar::set(float v, bool notify) {
    // This comes before the clamp, which would let NaN through.
    if (!std::isfinite(v)) v = 0;
    v = std::clamp(v, 0.f, 1.f);
    // Five steps snap to quarters: 0.6 * 4 rounds to 2, giving 0.5.
    if (numberOfSteps > 1) v = std::round(v * (numberOfSteps - 1)) / (numberOfSteps - 1);
    if (v == value_) return;
    value_ = v;
    updateVisuals();
    if (notify) onValueChanged.Invoke(v);
}

void Scrollbar::updateVisuals() {
    RectTransform* h = handleRect.get();
    if (!h) return;
    int a = axis();
    // The handle travels only the part of the track it leaves free: value 0.25 and size 0.2 give
    // anchors 0.2..0.4, or 0.6..0.8 when reversed.
    float movement = value_ * (1 - size_);
    Vector2 mn{0, 0}, mx{1, 1};
    float lo = reversed() ? 1 - size_ - movement : movement;
    if (a == 0) {
        mn.x = lo;
        mx.x = lo + size_;
    } else {
        mn.y = lo;
        mx.y = lo + size_;
    }
    h->setAnchors(mn, mx);
    h->setSizeDelta({0, 0});
    h->setAnchoredPosition({0, 0});
}

void Scrollbar::valueFromPointer(Vector2 screen) {
    RectTransform* track = RectTransform::Of(gameObject());
    Rect r = track->rect();
    Vector2 local = track->ScreenToLocal(screen) - grabOffset_;
    int a = axis();
    float len = (a == 0 ? r.width : r.height) * (1 - size_);
    if (len <= 0) return;
    // Value 0 puts the handle's centre half a handle in from the track's edge.
    float start = (a == 0 ? r.xMin() : r.yMin()) + (a == 0 ? r.width : r.height) * size_ * 0.5f;
    float t = ((a == 0 ? local.x : local.y) - start) / len;
    setValue(reversed() ? 1 - t : t);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) return;
    grabOffset_ = {};
    RectTransform* h = handleRect.get();
    // Pressing the handle keeps the grab point under the finger; pressing the track jumps.
    if (h && h->ContainsScreenPoint(e.position)) {
        Vector2 hc =
            RectTransform::Of(gameObject())->ScreenToLocal(h->LocalToScreen(h->rect().center()));
        // Kept in track space, as valueFromPointer subtracts it there.
        grabOffset_ = RectTransform::Of(gameObject())->ScreenToLocal(e.position) - hc;
    } else {
        valueFromPointer(e.position);
    }
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& e) {
    e.useDragThreshold = false;
}
void Scrollbar::OnBeginDrag(PointerEventData&) {}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (!IsInteractable()) return;
    valueFromPointer(e.position);
}

}  // namespace engine
