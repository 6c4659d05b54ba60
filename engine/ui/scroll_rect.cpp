/*
 * Moves a content rectangle inside a viewport in answer to drags, the wheel, scrollbars and code.
 * Input handlers and the normalized setters change the content's anchored position at once;
 * LateUpdate then adds spring-back or coasting, samples the drag velocity, refreshes the
 * scrollbars and reports a changed normalized position. Limit checks read viewBounds_ and
 * contentBounds_, two boxes in viewport space cached by updateBounds, so that must run after a
 * move and before CalculateOffset. Start attaches the scrollbar listeners, and until then
 * updateScrollbars does nothing.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/time.h"
#include "engine/scene/game_object.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/scrollbar.h"

namespace engine {

namespace {
// Turns a distance past the limit into the smaller distance shown, keeping its sign. The result
// nears viewSize without reaching it: 100 over in a view of 200 gives (1 - 1/1.275) * 200, about
// 43.
float rubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - (1 / ((std::abs(overStretching) * 0.55f / viewSize) + 1))) * viewSize *
           (overStretching < 0 ? -1.f : 1.f);
}
float axisOf(Vector3 v, int a) {
    return a == 0 ? v.x : v.y;
}
float& axisRef(Vector2& v, int a) {
    return a == 0 ? v.x : v.y;
}
}  // namespace

void ScrollRect::Awake() {
    if (!viewport) viewport = RectTransform::Of(gameObject());
}

void ScrollRect::Start() {
    // The listeners hold a Ref and look it up on each call, so they do nothing once it no longer
    // yields this view.
    Ref<ScrollRect> self(this);
    if (Scrollbar* h = horizontalScrollbar.get())
        h->onValueChanged.AddPersistentListener([self](float v) {
            if (ScrollRect* s = self.get(); s && !s->updatingScrollbars_)
                s->setHorizontalNormalizedPosition(v);
        });
    if (Scrollbar* v = verticalScrollbar.get())
        v->onValueChanged.AddPersistentListener([self](float val) {
            if (ScrollRect* s = self.get(); s && !s->updatingScrollbars_)
                s->setVerticalNormalizedPosition(val);
        });
    // LateUpdate measures drag velocity from this position; without it the first sample would
    // start from the default position, not from where the content stands.
    if (RectTransform* c = content.get()) prevPosition_ = c->anchoredPosition();
    started_ = true;
    updateScrollbars();
}

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.get()) return v;
    return RectTransform::Of(gameObject());
}

bool ScrollRect::localPoint(Vector2 screen, Vector2& out) const {
    out = viewRect()->ScreenToLocal(screen);
    return std::isfinite(out.x) && std::isfinite(out.y);
}

Vector2 ScrollRect::contentOffset() const {
    RectTransform* c = content.get();
    return c ? c->anchoredPosition() : Vector2{};
}

void ScrollRect::updateBounds() const {
    RectTransform* vr = viewRect();
    Rect r = vr->rect();
    viewBounds_ = Bounds({r.center().x, r.center().y, 0}, {r.width, r.height, 0});
    RectTransform* c = content.get();
    if (!c) {
        contentBounds_ = Bounds();
        return;
    }
    // Going through world space takes the content's scale and rotation into account; the result is
    // the upright box around the four corners as the viewport sees them.
    Vector3 corners[4];
    c->GetWorldCorners(corners);
    Vector3 mn{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), 0};
    Vector3 mx{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 0};
    for (auto& w : corners) {
        Vector3 l = vr->transform()->InverseTransformPoint(w);
        mn = {std::min(mn.x, l.x), std::min(mn.y, l.y), 0};
        mx = {std::max(mx.x, l.x), std::max(mx.y, l.y), 0};
    }
    Bounds b;
    b.SetMinMax(mn, mx);
    // Content smaller than the view behaves as if it were view-sized, anchored at its pivot.
    Vector3 size = b.size(), center = b.center;
    Vector2 pivot = c->pivot();
    Vector3 excess = viewBounds_.size() - size;
    // The padding keeps the pivot side in place. With a view 100 high, content 40 high and pivot.y
    // 1, the excess is 60, the centre drops by 30 and the top edge stays where it was.
    if (excess.x > 0) {
        center.x -= excess.x * (pivot.x - 0.5f);
        size.x = viewBounds_.size().x;
    }
    if (excess.y > 0) {
        center.y -= excess.y * (pivot.y - 0.5f);
        size.y = viewBounds_.size().y;
    }
    contentBounds_ = Bounds(center, size);
}

// Tests a move of delta without making it: the cached boxes must describe the current position,
// and the result is the correction to add to that move. A locked axis yields 0.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Vector3 mn = contentBounds_.min(), mx = contentBounds_.max();
    Vector3 vmn = viewBounds_.min(), vmx = viewBounds_.max();
    if (horizontal) {
        mn.x += delta.x;
        mx.x += delta.x;
        float maxOffset = vmx.x - mx.x, minOffset = vmn.x - mn.x;
        // The content box is at least view-sized, so a gap can open on one side only. View 0..100
        // and content 20..220 give minOffset -20, which pulls the content back left. The 0.001
        // tolerance keeps rounding noise from counting as a gap.
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical) {
        mn.y += delta.y;
        mx.y += delta.y;
        float maxOffset = vmx.y - mx.y, minOffset = vmn.y - mn.y;
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

void ScrollRect::setContentAnchoredPosition(Vector2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector2 cur = c->anchoredPosition();
    // A locked axis keeps its current coordinate, whatever the caller worked out for it.
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (p != cur) {
        c->setAnchoredPosition(p);
        updateBounds();
    }
}

float ScrollRect::horizontalNormalizedPosition() const {
    updateBounds();
    float cs = contentBounds_.size().x, vs = viewBounds_.size().x;
    // With nothing hidden the division below would be by zero or nearly so, and the position
    // becomes a plain 0 or 1.
    if (cs <= vs || std::abs(cs - vs) < 1e-4f)
        return viewBounds_.min().x > contentBounds_.min().x ? 1.f : 0.f;
    // Hidden length to the left over total hidden length: content 300 wide starting 50 left of a
    // view of 100 gives 50 / 200 = 0.25. It is not clamped, so elastic overshoot reads below 0 or
    // above 1.
    return (viewBounds_.min().x - contentBounds_.min().x) / (cs - vs);
}

float ScrollRect::verticalNormalizedPosition() const {
    updateBounds();
    float cs = contentBounds_.size().y, vs = viewBounds_.size().y;
    if (cs <= vs || std::abs(cs - vs) < 1e-4f)
        return viewBounds_.min().y > contentBounds_.min().y ? 1.f : 0.f;
    return (viewBounds_.min().y - contentBounds_.min().y) / (cs - vs);
}

void ScrollRect::setNormalizedPosition(Vector2 p) {
    setNormalizedAxis(p.x, 0);
    setNormalizedAxis(p.y, 1);
}

void ScrollRect::setNormalizedAxis(float v, int axis) {
    RectTransform* c = content.get();
    if (!c) return;
    // A list filled this frame has not been laid out yet: measure the rows it has now.
    if (!updatingScrollbars_) LayoutRebuilder::ForceRebuildLayoutImmediate(c);
    updateBounds();
    float hidden = axisOf(contentBounds_.size(), axis) - axisOf(viewBounds_.size(), axis);
    // The inverse of the normalized getters: for v = 0.25 and 200 hidden, the content's low edge
    // belongs 50 below the view's low edge.
    float contentMin = axisOf(viewBounds_.min(), axis) - v * hidden;
    Vector2 ap = c->anchoredPosition();
    // The anchored position is shifted by the distance that edge still has to travel, so the
    // anchors themselves need not be known.
    float target = axisRef(ap, axis) + contentMin - axisOf(contentBounds_.min(), axis);
    if (std::abs(axisRef(ap, axis) - target) > 0.01f) {
        axisRef(ap, axis) = target;
        c->setAnchoredPosition(ap);
        // Leftover speed would carry the content away from the requested position in the next
        // LateUpdate.
        axisRef(velocity_, axis) = 0;
        updateBounds();
    }
    updateScrollbars();
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!isActiveAndEnabled()) return;
    Vector2 d = e.position - e.pressPosition;
    bool sideways = std::abs(d.x) > std::abs(d.y);
    // Equal movement on both axes counts as vertical. When a parent takes the drag, dragging_
    // stays false and OnDrag ignores it here; when none does, this view handles it after all.
    if (((sideways && !horizontal) || (!sideways && !vertical)) &&
        ExecuteEvents::PassDragToParent(transform(), e))
        return;
    updateBounds();
    if (!localPoint(e.position, pointerStart_)) return;
    if (RectTransform* c = content.get()) contentStart_ = c->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || !isActiveAndEnabled() || !content) return;
    Vector2 cursor;
    if (!localPoint(e.position, cursor)) return;
    updateBounds();
    // Measured from the start of the drag, not from the last event, so errors do not add up and
    // the content returns with the pointer after an overshoot.
    Vector2 position = contentStart_ + (cursor - pointerStart_);
    // The boxes describe the content where it is now, hence the difference from its current
    // position.
    Vector2 offset = CalculateOffset(position - content->anchoredPosition());
    position += offset;
    if (movementType == MovementType::Elastic) {
        // The position now sits on the limit, and offset points back inside, so subtracting the
        // damped amount puts the content partly outside again.
        if (offset.x != 0) position.x -= rubberDelta(offset.x, viewBounds_.size().x);
        if (offset.y != 0) position.y -= rubberDelta(offset.y, viewBounds_.size().y);
    }
    setContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!isActiveAndEnabled() || !content) return;
    updateBounds();
    Vector2 delta = e.scrollDelta;
    // The wheel turned away from the player (positive) shows what lies above.
    delta.y *= -1;
    if (vertical && !horizontal) {
        // A view with one free axis uses the stronger of the two deltas: (3, -1) in a vertical
        // view scrolls y by 3.
        if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
    // Elastic content may pass the limit here, and LateUpdate springs it back.
    if (movementType == MovementType::Clamped)
        position += CalculateOffset(position - content->anchoredPosition());
    setContentAnchoredPosition(position);
    updateBounds();
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    updateBounds();
    float dt = Time::unscaledDeltaTime;
    Vector2 offset = CalculateOffset({});
    // Unscaled time keeps the view moving when game time is slowed or stopped. During a drag
    // OnDrag alone places the content.
    if (!dragging_ && (offset != Vector2{} || velocity_ != Vector2{}) && dt > 0) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& v = axisRef(velocity_, axis);
            float off = axisRef(offset, axis);
            float& pos = axisRef(position, axis);
            // Outside the limits the spring takes over from inertia, and it works with inertia
            // switched off too.
            if (movementType == MovementType::Elastic && off != 0) {
                float speed = v;
                float smooth = elasticity > 0 ? elasticity : 0.0001f;
                pos = math::SmoothDamp(pos, pos + off, speed, smooth,
                                       std::numeric_limits<float>::infinity(), dt);
                if (std::abs(speed) < 1) speed = 0;
                v = speed;
            } else if (inertia) {
                // The power of dt makes the decay independent of frame rate: two steps of 0.01 s
                // slow the content as much as one of 0.02 s.
                v *= std::pow(decelerationRate, dt);
                if (std::abs(v) < 1) v = 0;
                pos += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // The offset is taken again for the position reached after coasting, since the earlier
            // one was for the position before it.
            offset = CalculateOffset(position - c->anchoredPosition());
            position += offset;
        }
        setContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0) {
        Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
        // Blending smooths out uneven pointer samples: at 60 frames per second each frame
        // contributes about a sixth, and from 0.1 s upward the new sample replaces the old
        // velocity.
        float k = std::min(1.f, dt * 10);
        velocity_ = velocity_ + (newVelocity - velocity_) * k;
    }
    prevPosition_ = c->anchoredPosition();
    updateScrollbars();
    Vector2 np = normalizedPosition();
    if (np != lastNormalized_) {
        bool first = lastNormalized_.x < -0.5f;
        lastNormalized_ = np;
        if (!first) onValueChanged.Invoke(np);
    }
}

void ScrollRect::updateScrollbars() {
    if (!started_) return;
    // While this is set, the listeners from Start ignore value changes and setNormalizedAxis skips
    // its layout rebuild.
    updatingScrollbars_ = true;
    updateBounds();
    if (Scrollbar* h = horizontalScrollbar.get()) {
        float cs = contentBounds_.size().x;
        // The handle shrinks as the content is pulled past a limit: view 100 and content 400 give
        // 0.25, and 20 of overshoot gives 80 / 400 = 0.2.
        h->setSize(cs > 0
                       ? std::clamp((viewBounds_.size().x - std::abs(CalculateOffset({}).x)) / cs,
                                    0.f, 1.f)
                       : 1.f);
        h->SetValueWithoutNotify(horizontalNormalizedPosition());
    }
    if (Scrollbar* v = verticalScrollbar.get()) {
        float cs = contentBounds_.size().y;
        v->setSize(cs > 0
                       ? std::clamp((viewBounds_.size().y - std::abs(CalculateOffset({}).y)) / cs,
                                    0.f, 1.f)
                       : 1.f);
        v->SetValueWithoutNotify(verticalNormalizedPosition());
    }
    updatingScrollbars_ = false;
}

}  // namespace engine
