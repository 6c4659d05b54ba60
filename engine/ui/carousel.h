#pragma once
// A snapping carousel: a horizontal scroll view whose content's children are panels; after a
// drag it settles with one panel centred in the view and reports that panel's index.
//
//   dragged                 -> moving: onPanelChanging(nearest) every frame
//   released                -> eases to the panel nearest to where the release velocity
//                              would have carried the content (a flick goes further), or to
//                              the one GoToPanel asked for; onPanelChanging(target) meanwhile
//   arrived                 -> settled: when the index differs from the last settled one,
//                              currentIndex changes and onPanelChanged(index) is raised
// With changeColor / changeSize the panels are tinted and scaled by their distance from the
// settled one (when the carousel starts and each time it settles):
//   the settled panel      colorPanel,          label white, scale s
//   its two neighbours     (0.95, 0.95, 0.95),  label grey,  s - changeScale
//   every other panel      (0.55, 0.55, 0.61),  label black, s - 1.5 changeScale
// where s is the scale the first panel had at the start and a panel's label is the text of its
// first child.
#include "engine/core/color.h"
#include "engine/scene/event.h"
#include "engine/scene/object.h"
#include "engine/ui/scroll_rect.h"

namespace engine {

class Carousel : public Component {
  public:
    Ref<ScrollRect> scrollRect;  // the ScrollRect on the same object when not set
    float snapSpeed = 12;        // fraction of the remaining way per second (exponential ease)
    bool changeColor = false;
    Color colorPanel = Color::white();
    bool changeSize = false;
    float changeScale = 0.1f;
    Event<int> onPanelChanged;
    Event<int> onPanelChanging;

    int currentIndex() const { return current_; }  // -1 until it first settles
    int targetIndex() const { return target_; }
    int panelCount() const;
    bool settled() const { return !moving_ && current_ >= 0; }

    // Appends a panel at the back of the carousel.
    void AddPanel(GameObject* panel);
    void GoToPanel(int index);
    void NextPanel() { GoToPanel((target_ < 0 ? 0 : target_) + 1); }
    void PreviousPanel() { GoToPanel((target_ < 0 ? 0 : target_) - 1); }
    // Index of the panel whose centre is closest to the view's centre.
    int NearestPanel() const;
    // Re-applies the tint and size table around the current panel.
    void ApplyStyles();

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

  private:
    std::vector<RectTransform*> panels() const;
    float panelCenterX(RectTransform* panel) const;  // in the view's local space
    float viewCenterX() const;

    int current_ = -1;
    int target_ = 0;
    int requested_ = -1;
    bool moving_ = true;
    bool wasDragging_ = false;
    Vector3 baseScale_ = Vector3::one();
    bool baseScaleKnown_ = false;
};

}  // namespace engine
