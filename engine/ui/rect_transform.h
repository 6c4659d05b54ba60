#pragma once
// Placement of a UI element inside its parent's rectangle.
//
// The rectangle follows from the parent's: its corners sit at anchorMin/anchorMax (fractions of
// the parent's rectangle) widened by sizeDelta; the pivot (a fraction of the element's own
// rectangle) lands at the anchor reference point plus anchoredPosition. The object's Transform
// carries the result as its local position, so world placement, rotation and scale keep working
// through the Transform, and game code that moves a UI object through its Transform (world or
// local position) moves its anchoredPosition by the same amount: the two views never disagree.
//
// Units are canvas units: screen pixels divided by the canvas' scale factor.
#include "engine/core/rect.h"
#include "engine/core/vector.h"
#include "engine/scene/component.h"

namespace engine {

class GameObject;
class Transform;

class RectTransform : public Component {
  public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    // The element's RectTransform, added when the object has none yet.
    static RectTransform* Of(GameObject* go);

    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    Vector2 anchoredPosition() const;
    void setAnchorMin(Vector2 v);
    void setAnchorMax(Vector2 v);
    void setAnchors(Vector2 min, Vector2 max);
    void setPivot(Vector2 v);  // keeps anchoredPosition (the rectangle moves around the pivot)
    void setSizeDelta(Vector2 v);
    void setAnchoredPosition(Vector2 v);
    // Edges relative to the anchors: offsetMin = lower-left corner minus the lower-left anchor.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void setOffsetMin(Vector2 v);
    void setOffsetMax(Vector2 v);

    // Size along one axis, keeping the anchors (changes sizeDelta).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one parent edge, at inset from it, with the given size along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // Stretches over the whole parent with no margin.
    void Stretch();

    // The rectangle in local coordinates: the pivot is the origin.
    Rect rect() const;
    Vector2 size() const { return rect().size(); }
    // World corners (screen pixels for an overlay canvas): bottom-left, top-left, top-right,
    // bottom-right.
    void GetWorldCorners(Vector3 out[4]) const;
    // Axis-aligned box of the world corners.
    Rect worldRect() const;
    bool ContainsScreenPoint(Vector2 screen) const;
    // Screen point -> this element's local coordinates (pivot at the origin).
    Vector2 ScreenToLocal(Vector2 screen) const;
    Vector2 LocalToScreen(Vector2 local) const;

    // Writes the Transform's local position from the layout values (after taking over any move
    // made through the Transform). The layout pass calls it top-down every frame; readers of
    // world geometry call SyncChain so they never see a stale position.
    void Sync();
    void SyncChain() const;
    RectTransform* parentRect() const;

    void Awake() override;

  private:
    Vector2 anchorReference() const;
    void reconcile() const;
    void write();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    mutable Vector2 anchoredPosition_;
    mutable Vector2 written_;  // local x/y this component last wrote to the Transform
    mutable bool hasWritten_ = false;
    mutable Transform* writtenParent_ = nullptr;  // compared only, never followed
    mutable Transform* cachedParent_ = nullptr;   // compared only, never followed
    mutable Ref<RectTransform> cachedParentRect_;
};

}  // namespace engine
