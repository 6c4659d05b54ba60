/*
 * Sizes root canvases to the screen, flattens the UI tree into one bottom-to-top list of graphics,
 * and uses that list for both drawing and hit tests. Canvases enter a shared registry in Awake and
 * leave it in the destructor. DrawAll first runs ForceUpdateCanvases, then walks CollectDrawOrder
 * forward, while RaycastAll walks the same list backward, so what is drawn on top is hit first.
 * RaycastAll lays nothing out itself, so positions must be current before it is called. The list
 * holds raw Graphic pointers and goes stale once a graphic is destroyed.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/render/render_context.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
std::vector<Canvas*>& registry() {
    static std::vector<Canvas*> r;
    return r;
}

// Disjoint rectangles give a zero size instead of a negative one: x spans 0..10 and 20..30 yield
// x0 = 20, x1 = 10 and width 0. DrawAll skips graphics with such a clip.
Rect intersect(Rect a, Rect b) {
    float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

struct Walk {
    struct Layer {
        int order;
        size_t seq;
        std::vector<Canvas::Item> items;
    };
    std::vector<Layer> layers;
    size_t seq = 0;

    // Goes depth first, parent before children, so later siblings land on top. Alpha, blocking and
    // clip are passed by value, so a change made for one subtree does not leak into its siblings.
    // The layer travels as an index because push_back may move the vector's storage.
    void visit(GameObject* go, size_t layer, float alpha, bool blocks, bool clipped, Rect clip) {
        if (!go->activeInHierarchy()) return;
        if (Canvas* c = go->GetComponent<Canvas>();
            c && c->enabled() && !c->isRootCanvas() && c->overrideSorting) {
            // With the same order as its root, a nested layer sorts after it by seq and so covers
            // the root's whole layer, later siblings included. Alpha and clip from above still
            // apply to it.
            layers.push_back({c->sortingOrder, seq++, {}});
            layer = layers.size() - 1;
        }
        if (auto* g = go->GetComponent<CanvasGroup>(); g && g->enabled()) {
            alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
            blocks = blocks && g->blocksRaycasts;
        }
        // A mask cuts what lies below it, not its own graphic: the frame of a masked input
        // field keeps the outline it draws around itself.
        for (Graphic* gr : go->GetComponents<Graphic>())
            if (gr->enabled()) layers[layer].items.push_back({gr, alpha, blocks, clipped, clip});
        if (auto* m = go->GetComponent<RectMask2D>(); m && m->enabled()) {
            Rect r = RectTransform::Of(go)->worldRect();
            clip = clipped ? intersect(clip, r) : r;
            clipped = true;
        }
        for (Transform* ch : go->transform()->children())
            visit(ch->gameObject(), layer, alpha, blocks, clipped, clip);
    }
};
}  // namespace

// A group's own alpha is multiplied in before the break, so a group that ignores its parents still
// counts itself: 0.8 under a parent of 0.5 gives 0.4, or 0.8 with ignoreParentGroups.
float CanvasGroup::AlphaAt(const GameObject* go) {
    float a = 1;
    for (Transform* t = go->transform(); t; t = t->parent()) {
        if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled()) {
            a *= g->alpha;
            if (g->ignoreParentGroups) break;
        }
    }
    return a;
}

// interactable is tested before ignoreParentGroups, so ignoring the parents does not lift a
// group's own block.
bool CanvasGroup::InteractableAt(const GameObject* go) {
    for (Transform* t = go->transform(); t; t = t->parent()) {
        if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled()) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) break;
        }
    }
    return true;
}

const std::vector<Canvas*>& Canvas::all() {
    return registry();
}

void Canvas::InstallDrawPass() {
    // Tests and tools clear every pass between runs; that is the one case to re-register in.
    static bool installed = false;
    if (installed && DrawPasses::count() > 0) return;
    installed = true;
    DrawPasses::Add([](RenderContext& ctx) { Canvas::DrawAll(ctx); }, kDrawPassOrder);
}

// A canvas stays registered while disabled, so code walking the registry has to test
// isActiveAndEnabled itself.
void Canvas::Awake() {
    RectTransform::Of(gameObject());
    registry().push_back(this);
    InstallDrawPass();
}

void Canvas::OnEnable() {
    if (isRootCanvas()) updateRoot();
}

Canvas::~Canvas() {
    std::erase(registry(), this);
}

// The search starts at the parent; otherwise the canvas would find itself and count as nested.
bool Canvas::isRootCanvas() const {
    Transform* p = transform()->parent();
    return !p || !p->gameObject()->GetComponentInParent<Canvas>();
}

Canvas* Canvas::rootCanvas() const {
    Canvas* c = const_cast<Canvas*>(this);
    while (!c->isRootCanvas())
        c = c->transform()->parent()->gameObject()->GetComponentInParent<Canvas>();
    return c;
}

RectTransform* Canvas::rectTransform() const {
    return RectTransform::Of(gameObject());
}

int Canvas::renderOrder() const {
    if (isRootCanvas() || overrideSorting) return sortingOrder;
    return rootCanvas()->sortingOrder;
}

float Canvas::scaleFactor() const {
    if (!isRootCanvas()) return rootCanvas()->scaleFactor();
    // Screen sizes below 1 are raised to 1 so the ratios and logarithms below stay defined and the
    // factor stays positive; updateRoot divides by it.
    float w = static_cast<float>(std::max(1, Screen::width));
    float h = static_cast<float>(std::max(1, Screen::height));
    switch (scaleMode) {
        case ScaleMode::ConstantPixelSize:
            return constantScaleFactor > 0 ? constantScaleFactor : 1;
        case ScaleMode::ConstantPhysicalSize:
            return (Screen::dpi > 0 ? Screen::dpi : 96.f) /
                   (referenceDpi > 0 ? referenceDpi : 160.f);
        case ScaleMode::ScaleWithScreenSize:
            break;
    }
    float rw = std::max(1.f, referenceResolution.x), rh = std::max(1.f, referenceResolution.y);
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            return std::min(w / rw, h / rh);
        case ScreenMatchMode::Shrink:
            return std::max(w / rw, h / rh);
        case ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    // Blending logarithms lets one side doubled and the other halved cancel out at match 0.5. A
    // 2160 x 1920 screen with a 1080 x 1920 reference has lw = 1 and lh = 0, so match 0.5 gives
    // 2^0.5, about 1.41.
    float lw = std::log2(w / rw), lh = std::log2(h / rh);
    return std::exp2(lw + (lh - lw) * m);
}

void Canvas::updateRoot() {
    float s = scaleFactor();
    float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    RectTransform* rt = rectTransform();
    Transform* t = transform();
    t->setLocalScale({s, s, 1});
    // With both anchors at one point the size delta is the size itself, and the centred pivot is
    // why the position below is half the screen in pixels. With s = 2, a screen 2160 pixels wide
    // becomes 1080 canvas units.
    rt->setAnchors({0, 0}, {0, 0});
    rt->setPivot({0.5f, 0.5f});
    rt->setSizeDelta({w / s, h / s});
    Vector3 p = t->position();
    t->setPosition({w / 2, h / 2, p.z});
    t->setRotation(Quaternion::identity());
    Vector2 sz{w / s, h / s};
    if (sz != lastSize_) {
        // lastSize_ starts at -1, so the first sizing is recorded without raising onResize. The
        // new size is stored before Invoke, so a handler that triggers another update does not
        // raise the event again for the same size.
        bool first = lastSize_.x < 0;
        lastSize_ = sz;
        if (!first) onResize.Invoke(sz);
    }
}

void Canvas::LateUpdate() {
    // Game code moved things during Update; the frame draws right after LateUpdate.
    if (isRootCanvas()) {
        updateRoot();
        LayoutRebuilder::LayoutSubtree(rectTransform());
    }
}

void Canvas::ForceUpdateCanvases() {
    // The roots are copied first because updateRoot can raise onResize, and a handler that creates
    // a canvas would grow the registry while it is being iterated.
    std::vector<Canvas*> roots;
    for (Canvas* c : registry())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    for (Canvas* c : roots) {
        c->updateRoot();
        LayoutRebuilder::LayoutSubtree(c->rectTransform());
    }
}

std::vector<Canvas::Item> Canvas::CollectDrawOrder() {
    Walk w;
    for (Canvas* c : registry()) {
        if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        w.layers.push_back({c->sortingOrder, w.seq++, {}});
        w.visit(c->gameObject(), w.layers.size() - 1, 1.f, true, false, {});
    }
    std::stable_sort(w.layers.begin(), w.layers.end(), [](const auto& a, const auto& b) {
        return a.order != b.order ? a.order < b.order : a.seq < b.seq;
    });
    std::vector<Item> out;
    for (auto& l : w.layers) out.insert(out.end(), l.items.begin(), l.items.end());
    return out;
}

std::vector<Graphic*> Canvas::RaycastAll(Vector2 screen) {
    std::vector<Item> items = CollectDrawOrder();
    std::vector<Graphic*> hits;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Graphic* g = it->graphic;
        if (!g->raycastTarget || !it->blocksRaycasts) continue;
        if (it->clipped && !(screen.x >= it->clip.xMin() && screen.x <= it->clip.xMax() &&
                             screen.y >= it->clip.yMin() && screen.y <= it->clip.yMax()))
            continue;
        if (!g->rectTransform()->ContainsScreenPoint(screen)) continue;
        if (!g->IsRaycastLocationValid(screen)) continue;
        hits.push_back(g);
    }
    return hits;
}

void Canvas::DrawAll(RenderContext& ctx) {
    ForceUpdateCanvases();
    for (const Item& it : CollectDrawOrder()) {
        Graphic* g = it.graphic;
        Color mul = g->tint();
        mul.a *= it.alpha;
        if (mul.a <= 0) continue;
        if (it.clipped && (it.clip.width <= 0 || it.clip.height <= 0)) continue;
        ctx.SetClipRect(it.clipped ? std::optional<Rect>(it.clip) : std::nullopt);
        const Transform* t = g->transform();
        for (const UiQuad& q : g->BuildMesh()) {
            Color c = q.color * mul;
            if (c.a <= 0) continue;
            Vector2 corners[4];
            for (int i = 0; i < 4; ++i) {
                Vector3 w = t->TransformPoint({q.pos[i].x, q.pos[i].y, 0});
                corners[i] = {w.x, w.y};
            }
            // Moves the quad by the offset that puts corner 0 on a whole pixel, so its size and
            // shape stay the same: a corner at (10.4, 20.7) shifts all four by (-0.4, 0.3).
            if (q.pixelSnap) {
                Vector2 d{std::round(corners[0].x) - corners[0].x,
                          std::round(corners[0].y) - corners[0].y};
                for (auto& v : corners) v += d;
            }
            ctx.DrawQuad(q.texture.get(), corners, q.uv, c);
        }
    }
    // The clip rectangle is state of the context; without this reset the last graphic's mask would
    // cut whatever is drawn next.
    ctx.SetClipRect(std::nullopt);
}

}  // namespace engine
