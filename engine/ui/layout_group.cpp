/*
 * Sizes and places UI elements in rows, columns or grids by writing anchors, sizes and positions
 * into the children's RectTransforms. Size questions travel up the tree, as a group adds up what
 * its children prefer, while placement travels down: a node is fitted, its groups place the
 * children, and then the children are visited. Axis 0 is horizontal and 1 vertical, and positions
 * are distances from the parent's left or top edge. Width is settled before height, since a height
 * may depend on it.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
float axisOf(Vector2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}
}  // namespace

// A disabled LayoutElement does not count, so its ignoreLayout has no effect.
bool LayoutUtility::Ignored(RectTransform* rt) {
    auto* le = rt->gameObject()->GetComponent<LayoutElement>();
    return le && le->enabled() && le->ignoreLayout;
}

// Takes the first answer in this order: a LayoutElement's own value, the largest wish among the
// enabled sources, the current size.
float LayoutUtility::GetPreferredSize(RectTransform* rt, int axis) {
    auto* le = rt->gameObject()->GetComponent<LayoutElement>();
    if (le && le->enabled()) {
        float v = axis == 0 ? le->preferredWidth : le->preferredHeight;
        // A negative value means not set. A value of 0 or more wins outright, without being raised
        // to the minimum.
        if (v >= 0) return v;
    }
    bool found = false;
    float best = 0;
    for (auto& c : rt->gameObject()->components()) {
        if (!c->enabled()) continue;
        if (auto* src = dynamic_cast<LayoutSource*>(c.get())) {
            best = std::max(best, axis == 0 ? src->preferredWidth() : src->preferredHeight());
            found = true;
        }
    }
    // With sources asking for 80 and 120 and a minimum of 150, the result is 150.
    if (found) return std::max(best, GetMinSize(rt, axis));
    return axisOf(rt->rect().size(), axis);
}

float LayoutUtility::GetMinSize(RectTransform* rt, int axis) {
    auto* le = rt->gameObject()->GetComponent<LayoutElement>();
    // Unset, negative values count as 0, as does a missing or disabled element.
    if (le && le->enabled()) return std::max(0.f, axis == 0 ? le->minWidth : le->minHeight);
    return 0;
}

float LayoutUtility::GetFlexibleSize(RectTransform* rt, int axis) {
    auto* le = rt->gameObject()->GetComponent<LayoutElement>();
    if (le && le->enabled())
        return std::max(0.f, axis == 0 ? le->flexibleWidth : le->flexibleHeight);
    return 0;
}

RectTransform* LayoutGroup::rectTransform() const {
    return RectTransform::Of(gameObject());
}

std::vector<RectTransform*> LayoutGroup::layoutChildren() const {
    std::vector<RectTransform*> out;
    for (Transform* ch : transform()->children()) {
        GameObject* go = ch->gameObject();
        // Objects waiting to be destroyed are still among the children but must not take up a
        // slot.
        if (!go->activeSelf() || go->destroyRequested()) continue;
        // Whatever is put under a layout group is laid out as a UI element.
        auto* rt = RectTransform::Of(go);
        if (LayoutUtility::Ignored(rt)) continue;
        out.push_back(rt);
    }
    return out;
}

// Distance from the left or top edge at which content of requiredSpace begins. With a width of
// 200, padding of 10 on both sides and 100 required, the surplus is 80 and a fraction of 0.5 gives
// 10 + 40 = 50. A negative surplus moves the start back, so centred content that is too large
// overflows both sides equally.
float LayoutGroup::startOffset(int axis, float requiredSpace) const {
    Rect r = rectTransform()->rect();
    float available = axis == 0 ? r.width - padding.horizontal() : r.height - padding.vertical();
    float surplus = available - requiredSpace;
    Vector2 f = AnchorFractions(childAlignment);
    float frac = axis == 0 ? f.x : f.y;
    return (axis == 0 ? padding.left : padding.top) + surplus * frac;
}

// Places the child on one axis and leaves the other alone. A negative size means keep the child's
// own and only move it.
void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
    Vector2 amin = child->anchorMin(), amax = child->anchorMax();
    Vector2 sd = child->sizeDelta();
    Vector2 ap = child->anchoredPosition();
    Vector2 pv = child->pivot();
    if (axis == 0) {
        // Both anchors meet on the parent's left edge, which makes sizeDelta the plain width
        // instead of a difference from the parent's.
        amin.x = amax.x = 0;
        if (size >= 0) sd.x = size;
        float w = size >= 0 ? size : sd.x;
        // The anchored position is that of the pivot, not the edge: pos 10 and width 50 with a
        // pivot of 0.5 give 35.
        ap.x = pos + w * pv.x;
    } else {
        amin.y = amax.y = 1;
        if (size >= 0) sd.y = size;
        float h = size >= 0 ? size : sd.y;
        // Anchored at the top with y pointing up, so going down is negative: pos 10 and height 40
        // with a pivot of 0.5 give -30.
        ap.y = -pos - h * (1 - pv.y);
    }
    child->setAnchors(amin, amax);
    child->setSizeDelta(sd);
    child->setAnchoredPosition(ap);
}

// ---- rows and columns ---------------------------------------------------------------------

float HorizontalOrVerticalLayoutGroup::preferred(int axis) const {
    auto children = layoutChildren();
    // True for the direction the children are lined up in: axis 1 in a column, axis 0 in a row.
    bool mainAxis = (axis == 1) == vertical_;
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    float pad = axis == 0 ? padding.horizontal() : padding.vertical();
    float total = 0;
    for (RectTransform* c : children) {
        float s =
            control ? LayoutUtility::GetPreferredSize(c, axis) : axisOf(c->rect().size(), axis);
        // Along the line sizes add up, across it the largest decides. Children 30, 50 and 40 wide
        // in a row with spacing 5 need 130 plus padding.
        if (mainAxis)
            total += s;
        else
            total = std::max(total, s);
    }
    if (mainAxis && children.size() > 1) total += spacing * static_cast<float>(children.size() - 1);
    return total + pad;
}

// The order matters: children get their width first, so a preferred height that depends on width
// is asked for afterwards.
void HorizontalOrVerticalLayoutGroup::SetLayout() {
    layoutAxis(0);
    layoutAxis(1);
}

void HorizontalOrVerticalLayoutGroup::layoutAxis(int axis) {
    auto children = layoutChildren();
    // Only the local list is turned round; the order in the hierarchy stays.
    if (reverseArrangement) std::reverse(children.begin(), children.end());
    // Also guards the size() - 1 below, which would wrap around for an empty list.
    if (children.empty()) return;
    Rect r = rectTransform()->rect();
    float size = axis == 0 ? r.width - padding.horizontal() : r.height - padding.vertical();
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    Vector2 frac = AnchorFractions(childAlignment);
    float alignOnAxis = axis == 0 ? frac.x : frac.y;
    bool mainAxis = (axis == 1) == vertical_;

    // Across the line each child is sized and aligned by itself, without regard to its siblings.
    if (!mainAxis) {
        for (RectTransform* c : children) {
            float actual = axisOf(c->rect().size(), axis);
            float childSize = actual;
            if (control) {
                float pref = LayoutUtility::GetPreferredSize(c, axis);
                float flex = LayoutUtility::GetFlexibleSize(c, axis);
                // A stretching child takes the full space; another gets its preferred size cut to
                // that space. The minimum is applied last and may overflow: space 100, preferred
                // 140 and minimum 120 end at 120.
                childSize = (expand || flex > 0) ? size : std::min(size, pref);
                childSize = std::max(childSize, LayoutUtility::GetMinSize(c, axis));
            }
            float pos = startOffset(axis, childSize);
            SetChildAlongAxis(c, axis, pos, control ? childSize : -1);
        }
        return;
    }

    std::vector<float> pref(children.size()), flex(children.size());
    float total = spacing * static_cast<float>(children.size() - 1);
    float totalFlex = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        RectTransform* c = children[i];
        pref[i] =
            control ? LayoutUtility::GetPreferredSize(c, axis) : axisOf(c->rect().size(), axis);
        // Force expand gives each child a weight of at least 1. A child whose size is not
        // controlled has no other weight.
        flex[i] =
            std::max(expand ? 1.f : 0.f, control ? LayoutUtility::GetFlexibleSize(c, axis) : 0.f);
        total += pref[i];
        totalFlex += flex[i];
    }
    float surplus = size - total;
    float pos = axis == 0 ? padding.left : padding.top;
    // Alignment matters here only when no child takes up the surplus. Content that is too long
    // starts at the padding and runs past the end, as preferred sizes are not shrunk.
    if (surplus > 0 && totalFlex <= 0) pos = startOffset(axis, total);
    for (size_t i = 0; i < children.size(); ++i) {
        RectTransform* c = children[i];
        float slot = pref[i];
        // The surplus is shared by weight. With a size of 300, preferred sizes 50 and 100 and
        // spacing 10, 140 is left; weights 1 and 3 add 35 and 105, giving slots of 85 and 205.
        if (surplus > 0 && totalFlex > 0) slot += surplus * flex[i] / totalFlex;
        if (control) {
            SetChildAlongAxis(c, axis, pos, slot);
        } else {
            float actual = axisOf(c->rect().size(), axis);
            // The child keeps its size and is aligned within its slot: 60 in a slot of 100 at 0.5
            // moves in by 20.
            SetChildAlongAxis(c, axis, pos + (slot - actual) * alignOnAxis, -1);
        }
        pos += slot + spacing;
    }
}

// ---- grid --------------------------------------------------------------------------------

void GridLayoutGroup::cellCounts(int n, int& cols, int& rows) const {
    Rect r = rectTransform()->rect();
    // At least 1, because it is used as a divisor below.
    int count = std::max(1, constraintCount);
    if (constraint == Constraint::FixedColumnCount) {
        cols = count;
        // Division rounded up, so that a part-filled row counts: 7 children in 3 columns take 3
        // rows.
        rows = (n + cols - 1) / cols;
    } else if (constraint == Constraint::FixedRowCount) {
        rows = count;
        cols = (n + rows - 1) / rows;
    } else {
        float stepX = cellSize.x + spacing.x, stepY = cellSize.y + spacing.y;
        // The last column needs no spacing after it, so one spacing is added to the width before
        // dividing: 320 available with cells of 100 and spacing 10 gives 330 / 110 = 3. The 0.001
        // keeps rounding from losing a column that fits exactly. A step of zero or less puts
        // everything in one row instead of dividing by it.
        cols =
            stepX <= 0
                ? std::max(1, n)
                : std::max(1, static_cast<int>(std::floor(
                                  (r.width - padding.horizontal() + spacing.x + 0.001f) / stepX)));
        int rowsFit =
            stepY <= 0
                ? std::max(1, n)
                : std::max(1, static_cast<int>(std::floor(
                                  (r.height - padding.vertical() + spacing.y + 0.001f) / stepY)));
        // The start axis fills up first and takes the count that fits; the other count follows
        // from the number of children, whether or not it fits.
        if (startAxis == Axis::Horizontal) {
            rows = (n + cols - 1) / cols;
        } else {
            rows = rowsFit;
            cols = (n + rows - 1) / rows;
        }
    }
    cols = std::max(cols, 0);
    rows = std::max(rows, 0);
}

// Worked out afresh from the current rectangle and children. With a fixed column count it returns
// that count even when there are fewer children.
int GridLayoutGroup::columnCount() const {
    int c, r;
    cellCounts(static_cast<int>(layoutChildren().size()), c, r);
    return c;
}

int GridLayoutGroup::rowCount() const {
    int c, r;
    cellCounts(static_cast<int>(layoutChildren().size()), c, r);
    return r;
}

void GridLayoutGroup::SetLayout() {
    auto children = layoutChildren();
    int n = static_cast<int>(children.size());
    if (n == 0) return;
    int cols, rows;
    cellCounts(n, cols, rows);
    // Unused columns or rows beyond the number of children would otherwise take part in the
    // alignment.
    cols = std::clamp(cols, 1, n);
    rows = std::clamp(rows, 1, n);
    // Number of cells filled along the start axis before moving on to the next line.
    int perMain = startAxis == Axis::Horizontal ? cols : rows;
    int actualCols = startAxis == Axis::Horizontal ? std::min(cols, n) : (n + rows - 1) / rows;
    int actualRows = startAxis == Axis::Horizontal ? (n + cols - 1) / cols : std::min(rows, n);
    Vector2 required{actualCols * cellSize.x + (actualCols - 1) * spacing.x,
                     actualRows * cellSize.y + (actualRows - 1) * spacing.y};
    Vector2 start{startOffset(0, required.x), startOffset(1, required.y)};
    // An odd startCorner value mirrors the columns, and a value of 2 or 3 mirrors the rows.
    int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
    for (int i = 0; i < n; ++i) {
        // With three cells per row, child 4 lands in column 1 of row 1, both counted from 0;
        // filling vertically swaps the two roles.
        int px = startAxis == Axis::Horizontal ? i % perMain : i / perMain;
        int py = startAxis == Axis::Horizontal ? i / perMain : i % perMain;
        // Mirrored within the columns in use: with three of them, column 0 becomes 2.
        if (cornerX == 1) px = actualCols - 1 - px;
        if (cornerY == 1) py = actualRows - 1 - py;
        SetChildAlongAxis(children[i], 0, start.x + (cellSize.x + spacing.x) * px, cellSize.x);
        SetChildAlongAxis(children[i], 1, start.y + (cellSize.y + spacing.y) * py, cellSize.y);
    }
}

float GridLayoutGroup::preferredWidth() const {
    int n = static_cast<int>(layoutChildren().size());
    int cols;
    if (constraint == Constraint::FixedColumnCount) {
        cols = std::max(1, constraintCount);
    } else if (constraint == Constraint::FixedRowCount) {
        int rows = std::max(1, constraintCount);
        cols = (n + rows - 1) / rows;
    } else {
        // The current width is not consulted here; the wish is for a roughly square grid, so 10
        // children ask for 4 columns.
        cols = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    // An empty grid still asks for the width of one column, whereas its preferred height is just
    // the padding.
    cols = std::max(cols, 1);
    return padding.horizontal() + cols * cellSize.x + (cols - 1) * spacing.x;
}

float GridLayoutGroup::preferredHeight() const {
    int n = static_cast<int>(layoutChildren().size());
    int cols, rows;
    // Without a constraint the counts come from the current rectangle, so the width must be set
    // before this is asked.
    cellCounts(n, cols, rows);
    if (n == 0) rows = 0;
    return padding.vertical() + rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
}

// ---- fitting and the pass -----------------------------------------------------------------

void ContentSizeFitter::Apply() {
    RectTransform* rt = RectTransform::Of(gameObject());
    // Width is applied first, so the preferred height is asked for at the new width.
    for (int axis = 0; axis < 2; ++axis) {
        FitMode m = axis == 0 ? horizontalFit : verticalFit;
        if (m == FitMode::Unconstrained) continue;
        float s = 0;
        if (m == FitMode::MinSize) {
            // Without an enabled LayoutElement the minimum is 0, and the object shrinks to nothing
            // on this axis.
            s = LayoutUtility::GetMinSize(rt, axis);
        } else {
            // Without a layout source the current size is all there is: keep it.
            bool found = false;
            for (auto& c : gameObject()->components())
                if (c->enabled() && dynamic_cast<LayoutSource*>(c.get())) found = true;
            if (!found) continue;
            s = LayoutUtility::GetPreferredSize(rt, axis);
        }
        rt->SetSizeWithCurrentAnchors(
            axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, s);
    }
}

namespace {
// Lays out a node before its children. The fitter goes first because the groups divide up the
// rectangle it sets, and the children come last because the groups decide their sizes.
void layoutNode(GameObject* go) {
    // An inactive object ends the walk for everything below it.
    if (!go->activeInHierarchy()) return;
    if (auto* rt = go->GetComponent<RectTransform>()) {
        rt->Sync();
        if (auto* f = go->GetComponent<ContentSizeFitter>(); f && f->enabled()) f->Apply();
        for (LayoutGroup* g : go->GetComponents<LayoutGroup>())
            if (g->enabled()) g->SetLayout();
    }
    // Children are visited even when this object has no RectTransform or no group, as there may be
    // groups further down.
    for (Transform* ch : go->transform()->children()) layoutNode(ch->gameObject());
}
}  // namespace

void LayoutRebuilder::LayoutSubtree(RectTransform* rt) {
    if (rt) layoutNode(rt->gameObject());
}

// Brings the ancestors up to date before the target, since its size may be set by groups above it.
// In the ancestors only their own fitter and groups run; siblings are placed by them, but the
// siblings' subtrees are not walked.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rt) {
    if (!rt) return;
    std::vector<RectTransform*> chain;
    for (RectTransform* r = rt->parentRect(); r; r = r->parentRect()) chain.push_back(r);
    // The chain was collected from the nearest parent upward, so it is read backwards to start at
    // the topmost ancestor.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        GameObject* go = (*it)->gameObject();
        (*it)->Sync();
        if (auto* f = go->GetComponent<ContentSizeFitter>(); f && f->enabled()) f->Apply();
        for (LayoutGroup* g : go->GetComponents<LayoutGroup>())
            if (g->enabled()) g->SetLayout();
    }
    LayoutSubtree(rt);
}

}  // namespace engine
