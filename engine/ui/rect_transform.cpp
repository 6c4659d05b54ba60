/*
 * Turns anchors, pivot, sizeDelta and anchored position into a rectangle and a Transform local
 * position, and takes moves made on the Transform back in. Sizes come from walking up the parents'
 * rectangles and never read a Transform. Positions pass through a pair of steps: reconcile absorbs
 * outside moves, and write stores the result and remembers it for the next comparison. Setters
 * make their change between the two, while world and screen conversions first sync the chain of
 * parent rectangles.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <vector>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace engine {

namespace {
Vector2 lerp2(Vector2 a, Vector2 b, Vector2 t) {
    return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}
}  // namespace

RectTransform* RectTransform::Of(GameObject* go) {
    if (!go) return nullptr;
    if (auto* rt = go->GetComponent<RectTransform>()) return rt;
    return go->AddComponent<RectTransform>();
}

void RectTransform::Awake() {
    Sync();
}

RectTransform* RectTransform::parentRect() const {
    // Asked for at every level of every rectangle query: remember the answer per parent.
    Transform* p = transform()->parent();
    // A different parent, or a Ref that has a cell but reads as null, forces a new lookup.
    if (p != cachedParent_ || (cachedParentRect_.cell() && !cachedParentRect_)) {
        cachedParent_ = p;
        cachedParentRect_ = p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
    } else if (p && !cachedParentRect_) {
        // The parent may have become a UI element since.
        cachedParentRect_ = p->gameObject()->GetComponent<RectTransform>();
    }
    return cachedParentRect_.get();
}

// Parent 800 wide, anchors 0 to 1 and sizeDelta -40 give a width of 760, and pivot 0.5 puts the
// left edge at -380. Without a parent rectangle the size is sizeDelta alone.
Rect RectTransform::rect() const {
    Vector2 parentSize;
    if (RectTransform* p = parentRect()) parentSize = p->rect().size();
    Vector2 sz{parentSize.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
               parentSize.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
    return {-pivot_.x * sz.x, -pivot_.y * sz.y, sz.x, sz.y};
}

// The point is in the parent's local space, whose origin is the parent's pivot. For a centred
// parent 800 wide, anchors 0 to 1 and an own pivot of 0.25 give -400 + 200 = -200.
Vector2 RectTransform::anchorReference() const {
    RectTransform* p = parentRect();
    if (!p) return {};
    Rect pr = p->rect();
    Vector2 a = lerp2(anchorMin_, anchorMax_, pivot_);
    return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

// Compares the Transform with the last written x/y and treats a difference as an outside move. It
// has to run before a layout value changes, since write overwrites the local position and the move
// would be lost.
void RectTransform::reconcile() const {
    // Nothing written yet: a new element starts at anchoredPosition 0, like any new UI element.
    if (!hasWritten_) return;
    Transform* t = transform();
    Vector3 lp = t->localPosition();
    Transform* parent = t->parent();
    bool moved = lp.x != written_.x || lp.y != written_.y;
    if (parent != writtenParent_) {
        // Re-parented: keeping the world placement changed the local position, and that
        // placement is what counts; re-parenting without it keeps the anchored position.
        if (moved) {
            // Old and new local positions belong to different parents here, so their difference
            // means nothing; the value is derived afresh from the new parent's reference point.
            Vector2 ref = anchorReference();
            anchoredPosition_ = {lp.x - ref.x, lp.y - ref.y};
        }
        writtenParent_ = parent;
        written_ = {lp.x, lp.y};
        return;
    }
    if (moved) {
        // Written at 50 and now found at 65, an anchored 10 becomes 25. Updating written_ keeps
        // the next call from adding the 15 again.
        anchoredPosition_ += Vector2{lp.x - written_.x, lp.y - written_.y};
        written_ = {lp.x, lp.y};
    }
}

void RectTransform::write() {
    Vector2 ref = anchorReference();
    Vector3 lp = transform()->localPosition();
    // Only x and y come from the layout; z is passed through as the Transform has it.
    Vector3 np{ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, lp.z};
    if (np.x != lp.x || np.y != lp.y) transform()->setLocalPosition(np);
    written_ = {np.x, np.y};
    writtenParent_ = transform()->parent();
    hasWritten_ = true;
}

void RectTransform::Sync() {
    reconcile();
    write();
}

// A world point depends on the local position of each ancestor, so all rectangles up the chain are
// written, root first. The walk ends where a parent has no RectTransform.
void RectTransform::SyncChain() const {
    std::vector<RectTransform*> chain;
    for (const RectTransform* r = this; r; r = r->parentRect())
        chain.push_back(const_cast<RectTransform*>(r));
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Sync();
}

Vector2 RectTransform::anchoredPosition() const {
    reconcile();
    return anchoredPosition_;
}

void RectTransform::setAnchoredPosition(Vector2 v) {
    reconcile();
    anchoredPosition_ = v;
    write();
}

void RectTransform::setAnchorMin(Vector2 v) {
    reconcile();
    anchorMin_ = v;
    write();
}
void RectTransform::setAnchorMax(Vector2 v) {
    reconcile();
    anchorMax_ = v;
    write();
}
void RectTransform::setAnchors(Vector2 mn, Vector2 mx) {
    reconcile();
    anchorMin_ = mn;
    anchorMax_ = mx;
    write();
}
void RectTransform::setPivot(Vector2 v) {
    reconcile();
    pivot_ = v;
    write();
}
void RectTransform::setSizeDelta(Vector2 v) {
    reconcile();
    sizeDelta_ = v;
    write();
}

// With anchored position 10, sizeDelta 100 and pivot 0.5, offsetMin is -40 and offsetMax is 60.
Vector2 RectTransform::offsetMin() const {
    Vector2 ap = anchoredPosition();
    return {ap.x - sizeDelta_.x * pivot_.x, ap.y - sizeDelta_.y * pivot_.y};
}
Vector2 RectTransform::offsetMax() const {
    Vector2 ap = anchoredPosition();
    return {ap.x + sizeDelta_.x * (1 - pivot_.x), ap.y + sizeDelta_.y * (1 - pivot_.y)};
}
void RectTransform::setOffsetMin(Vector2 v) {
    Vector2 off = v - offsetMin();
    reconcile();
    sizeDelta_ -= off;
    // Moving by the share beyond the pivot holds offsetMax still: raising offsetMin from -40 to
    // -20 in that example gives size 80 and position 20, and 20 + 40 is still 60.
    anchoredPosition_ += Vector2{off.x * (1 - pivot_.x), off.y * (1 - pivot_.y)};
    write();
}
void RectTransform::setOffsetMax(Vector2 v) {
    Vector2 off = v - offsetMax();
    reconcile();
    sizeDelta_ += off;
    // The mirror case: the pivot's share of the growth goes into the position, which holds
    // offsetMin still.
    anchoredPosition_ += Vector2{off.x * pivot_.x, off.y * pivot_.y};
    write();
}

// Subtracts what the anchors already contribute: size 300 across a parent of 800 with anchors 0 to
// 1 needs sizeDelta -500.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Vector2 parentSize;
    if (RectTransform* p = parentRect()) parentSize = p->rect().size();
    reconcile();
    if (axis == Axis::Horizontal)
        sizeDelta_.x = size - parentSize.x * (anchorMax_.x - anchorMin_.x);
    else
        sizeDelta_.y = size - parentSize.y * (anchorMax_.y - anchorMin_.y);
    write();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    bool vertical = edge == Edge::Top || edge == Edge::Bottom;
    bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    float a = fromEnd ? 1.f : 0.f;
    reconcile();
    if (vertical) {
        anchorMin_.y = anchorMax_.y = a;
        sizeDelta_.y = size;
        // From the top or right edge, inward is negative: inset 10, size 100 and pivot 0.5 give
        // -60, which leaves the near edge at -10.
        anchoredPosition_.y = fromEnd ? -inset - size * (1 - pivot_.y) : inset + size * pivot_.y;
    } else {
        anchorMin_.x = anchorMax_.x = a;
        sizeDelta_.x = size;
        anchoredPosition_.x = fromEnd ? -inset - size * (1 - pivot_.x) : inset + size * pivot_.x;
    }
    write();
}

void RectTransform::Stretch() {
    reconcile();
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    sizeDelta_ = {0, 0};
    anchoredPosition_ = {0, 0};
    write();
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    SyncChain();
    Rect r = rect();
    const Transform* t = transform();
    out[0] = t->TransformPoint({r.xMin(), r.yMin(), 0});
    out[1] = t->TransformPoint({r.xMin(), r.yMax(), 0});
    out[2] = t->TransformPoint({r.xMax(), r.yMax(), 0});
    out[3] = t->TransformPoint({r.xMax(), r.yMin(), 0});
}

Rect RectTransform::worldRect() const {
    Vector3 c[4];
    GetWorldCorners(c);
    // Any corner can be the extreme one under rotation or negative scale, so the box starts at one
    // corner and grows over the others.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x);
        x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y);
        y1 = std::max(y1, c[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Vector2 RectTransform::ScreenToLocal(Vector2 screen) const {
    SyncChain();
    // The screen point is used as a world point at the element's own depth.
    Vector3 l = transform()->InverseTransformPoint({screen.x, screen.y, transform()->position().z});
    return {l.x, l.y};
}

Vector2 RectTransform::LocalToScreen(Vector2 local) const {
    SyncChain();
    Vector3 w = transform()->TransformPoint({local.x, local.y, 0});
    return {w.x, w.y};
}

// Tests in local space, so a rotated element is hit by its real shape and not by the larger box of
// worldRect.
bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
    Rect r = rect();
    Vector2 l = ScreenToLocal(screen);
    // Both edges inclusive: a tap exactly on a button's border still hits it.
    return l.x >= r.xMin() && l.x <= r.xMax() && l.y >= r.yMin() && l.y <= r.yMax();
}

}  // namespace engine
