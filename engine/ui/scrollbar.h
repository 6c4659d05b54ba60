#pragma once
// A scrollbar: a handle that covers `size` of its track at `value` (0..1). Dragging the handle,
// or pressing the track, moves the value; a scroll view keeps its scrollbars in step.
#include "engine/scene/event.h"
#include "engine/scene/object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace engine {

class Scrollbar : public Selectable,
                  public IInitializePotentialDragHandler,
                  public IBeginDragHandler,
                  public IDragHandler {
  public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Ref<RectTransform> handleRect;  // a child of the track (this object's rectangle)
    Direction direction = Direction::LeftToRight;
    int numberOfSteps = 0;  // 0: continuous
    Event<float> onValueChanged;

    float value() const { return value_; }
    void setValue(float v);  // notifies
    void SetValueWithoutNotify(float v);
    float size() const { return size_; }
    void setSize(float s);

    void Start() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

  private:
    void set(float v, bool notify);
    void updateVisuals();
    void valueFromPointer(Vector2 screen);
    int axis() const {
        return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    }
    bool reversed() const {
        return direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    }

    float value_ = 0;
    float size_ = 0.2f;
    Vector2 grabOffset_;
};

}  // namespace engine
