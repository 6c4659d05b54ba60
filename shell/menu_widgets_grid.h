#pragma once
// Menu widgets for lists and grids of panels: the picture grid's columns and cell size, its
// panels switched or refreshed at once, and the header that collapses as a list scrolls.
#include "engine/core/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class GridLayoutGroup;
class RectTransform;
class ScrollRect;
}  // namespace engine

namespace shell {

// Three columns on a tablet, two on a phone, and cells that fill the grid's width with their
// proportions kept:
//   cell width  = (grid width - left padding - right padding - spacing x * (columns - 1)) / columns
//   cell height = cell height * new width / old width
// A grid too narrow for its padding and spacing keeps its cells (no negative or empty cell,
// whose zero width would make every later height a division by zero).
class GridViewAdapter : public engine::Component {
  public:
    engine::Ref<engine::GridLayoutGroup> script;

    void Start() override;
    void Update() override;
};

// The panels of a grid (its direct children) all at once.
class GridViewButtonsDisabler : public engine::Component {
  public:
    // Every child's button becomes clickable or not.
    void SetButtons(bool state);
    // Every child's panel redraws its marks (content::GridElement::UpdateElement).
    void UpdateElements();
};

// A header (banners over buttons) that slides up as the list under it scrolls, and the list's
// top edge that rises with it, until the header has gone animationSize units:
//   s = the content's vertical scroll offset
//   s <= 0                 header at y 0,              top edge at its start
//   0 < s <= animationSize header at y s,              top edge at start + s
//   s > animationSize      header at y animationSize,  top edge at start + animationSize
// It sits on the scroll view; the top edge is the scroll view's own.
class SwipeControlScrollRect : public engine::Component {
  public:
    engine::Ref<engine::RectTransform> banners;
    engine::Ref<engine::RectTransform> buttons;
    float animationSize = 450;

    void Start() override;
    void LateUpdate() override;

  private:
    bool started_ = false;
    float startTop_ = 0;
};

}  // namespace shell
