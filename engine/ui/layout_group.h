#pragma once
// Automatic layout: groups that place their children (rows, columns, grids), a fitter that sizes
// an element to its content, and per-element overrides.
//
// Every frame (and on Canvas::ForceUpdateCanvases) each canvas is laid out top-down: an element
// is placed, then sized by its ContentSizeFitter, then its layout group places its children,
// then the children are visited. Preferred sizes are computed bottom-up on demand. A child
// placed by a group is anchored to the group's top-left corner; its own anchors are overwritten.
#include <vector>

#include "engine/core/vector.h"
#include "engine/scene/component.h"
#include "engine/ui/ui_types.h"

namespace engine {

class RectTransform;

// Something that knows its own preferred size (texts, layout groups, images).
class LayoutSource {
  public:
    virtual ~LayoutSource() = default;
    virtual float preferredWidth() const = 0;
    virtual float preferredHeight() const = 0;
};

class LayoutElement : public Component {
  public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;  // -1: not set
    float flexibleWidth = -1, flexibleHeight = -1;
};

struct LayoutUtility {
    // axis 0 horizontal, 1 vertical. Preferred: a LayoutElement's value when set, else the
    // largest LayoutSource on the object, else the element's current size.
    static float GetPreferredSize(RectTransform* rt, int axis);
    static float GetMinSize(RectTransform* rt, int axis);
    static float GetFlexibleSize(RectTransform* rt, int axis);
    static bool Ignored(RectTransform* rt);
};

class LayoutGroup : public Component, public LayoutSource {
  public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Places the children (called by the layout pass).
    virtual void SetLayout() = 0;
    RectTransform* rectTransform() const;

  protected:
    std::vector<RectTransform*> layoutChildren() const;
    // Offset from the start edge (left, or top) for content of requiredSpace along axis.
    float startOffset(int axis, float requiredSpace) const;
    static void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size = -1);
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  public:
    float spacing = 0;
    bool childControlWidth = false;  // set the children's widths (else keep them)
    bool childControlHeight = false;
    bool childForceExpandWidth = false;  // spread the free space over the children
    bool childForceExpandHeight = false;
    bool reverseArrangement = false;

    void SetLayout() override;
    float preferredWidth() const override { return preferred(0); }
    float preferredHeight() const override { return preferred(1); }

  protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

  private:
    float preferred(int axis) const;
    void layoutAxis(int axis);
    bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

// Cells of cellSize, spacing apart, filled row by row (startAxis Horizontal) from startCorner.
// FixedColumnCount: constraintCount columns; FixedRowCount: that many rows; Flexible: as many
// columns as fit the width.
class GridLayoutGroup : public LayoutGroup {
  public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void SetLayout() override;
    float preferredWidth() const override;
    float preferredHeight() const override;
    // Columns and rows the current children occupy with the current width.
    int columnCount() const;
    int rowCount() const;

  private:
    void cellCounts(int n, int& cols, int& rows) const;
};

class ContentSizeFitter : public Component {
  public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    void Apply();
};

struct LayoutRebuilder {
    // Lays out rt and everything below it (see the order above).
    static void LayoutSubtree(RectTransform* rt);
    // Lays out the whole chain from the root canvas down to rt, then rt's subtree: what code
    // that just added children calls before reading their positions.
    static void ForceRebuildLayoutImmediate(RectTransform* rt);
};

}  // namespace engine
