#pragma once
// A scroll view: content moved inside a viewport by drags, the wheel and inertia.
//
// Per frame (LateUpdate), when not dragged:
//   outside the limits and Elastic  -> springs back (SmoothDamp over `elasticity` seconds)
//   moving with inertia             -> velocity *= decelerationRate^dt, stops below 1 unit/s
//   Clamped                         -> never leaves the limits
// While dragged, Elastic lets the content go past a limit with rubber-band resistance.
// The limits: the content may not uncover the viewport (content smaller than the viewport
// stays at its start along that axis). normalizedPosition is 0..1 per axis, (0, 0) showing the
// bottom-left of the content, vertical 1 the top. A drag mostly across a direction the view
// cannot move in goes to the enclosing scroll view or page container instead.
#include "engine/core/bounds.h"
#include "engine/core/vector.h"
#include "engine/scene/event.h"
#include "engine/scene/object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Scrollbar;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // this object when not set
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    float scrollSensitivity = 40;     // canvas units per wheel notch
    Ref<Scrollbar> horizontalScrollbar;
    Ref<Scrollbar> verticalScrollbar;
    Event<Vector2> onValueChanged;  // normalized position

    Vector2 velocity() const { return velocity_; }
    void setVelocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }
    bool dragging() const { return dragging_; }

    Vector2 normalizedPosition() const {
        return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
    }
    void setNormalizedPosition(Vector2 p);
    float horizontalNormalizedPosition() const;
    float verticalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float v) { setNormalizedAxis(v, 0); }
    void setVerticalNormalizedPosition(float v) { setNormalizedAxis(v, 1); }
    // The content's anchored position: how far it has been scrolled from where it is anchored.
    Vector2 contentOffset() const;

    // Offset that would bring the content back inside its limits (0: inside).
    Vector2 CalculateOffset(Vector2 delta) const;
    RectTransform* viewRect() const;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

  private:
    void updateBounds() const;
    void setContentAnchoredPosition(Vector2 p);
    void setNormalizedAxis(float v, int axis);
    void updateScrollbars();
    bool localPoint(Vector2 screen, Vector2& out) const;

    mutable Bounds viewBounds_;
    mutable Bounds contentBounds_;
    Vector2 velocity_;
    bool dragging_ = false;
    Vector2 pointerStart_;
    Vector2 contentStart_;
    Vector2 prevPosition_;
    bool started_ = false;
    bool updatingScrollbars_ = false;
    Vector2 lastNormalized_{-1, -1};
};

}  // namespace engine
