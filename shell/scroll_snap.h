#pragma once
// A snapping carousel over the children of its object (the content of a horizontal scroll
// view): while the pointer is held the position follows the scrollbar; once it is let go the
// scrollbar eases 10 % of the way per frame to the snap point nearest the position, and the
// child at that point eases to full size at the front while the others shrink behind it.
//
// Snap points of n children: p(i) = i / (n - 1), each owning the positions within
// h = 0.5 / (n - 1) of it. One child has the single point 0 and owns every position (the
// formula would divide by zero); no children: nothing happens.
//
// A release that carried the position a fifth of a step away from the point it was held at
// turns one child that way, as a swipe does, even short of the half step the nearest point
// needs. A wheel notch over the children (either direction, or sideways) and the Left and
// Right keys turn one child; the keys rest while a dialog or panel holds the screen.
#include <vector>

#include "engine/core/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/ui/event_system.h"

namespace engine {
class Scrollbar;
}

namespace shell {

class ScrollSnap : public engine::Component, public engine::IScrollHandler {
  public:
    engine::Ref<engine::Scrollbar> scroll;
    engine::Vector2 defaultScale{1, 1};
    engine::Vector2 minScale{0.85f, 0.85f};
    float zPos = 0;

    static std::vector<float> SnapPoints(int n);
    // The point owning `position` (the lower one on a boundary); -1 when n is 0.
    static int NearestPoint(int n, float position);

    // The child at the snap point now; -1 without children.
    int current() const { return current_; }
    // Turns to child `index` (clamped), as a release near it would.
    void GoTo(int index);

    // Turns `by` children on from where the position is headed (clamped).
    void Step(int by);

    void Update() override;
    void OnScroll(engine::PointerEventData& e) override;

  private:
    float position_ = 0;
    int current_ = -1;
    bool held_ = false;
    int heldFrom_ = 0;      // the point the position was headed to when the pointer went down
    float pressValue_ = 0;  // the bar's value then
};

// Hands the wheel over the scroll view's own ground (where no child is hit) to the snap: the
// view takes the wheel before the snap on its content would see it.
class ScrollSnapWheel : public engine::Component, public engine::IScrollHandler {
  public:
    engine::Ref<ScrollSnap> snap;
    void OnScroll(engine::PointerEventData& e) override {
        if (ScrollSnap* s = snap.get()) s->OnScroll(e);
    }
};

}  // namespace shell
