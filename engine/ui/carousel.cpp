/*
 * Moves a ScrollRect's content so that one panel comes to rest in the centre of the view.
 * LateUpdate drives it: during a drag it just tracks the nearest panel, on release it picks a
 * landing panel from the velocity, and afterwards it eases the content there and announces the
 * arrival. requested_ holds a pending goal or -1, target_ the panel being approached, and current_
 * the last one settled on. Indices count the panels returned by panels(), so they shift when an
 * earlier panel is deactivated or removed.
 */
#include "engine/ui/carousel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/text.h"

namespace engine {

// Inactive children and those already marked for destruction are left out, so a panel being
// removed can no longer be chosen as a target.
std::vector<RectTransform*> Carousel::panels() const {
    std::vector<RectTransform*> out;
    ScrollRect* sr = scrollRect.get();
    RectTransform* c = sr ? sr->content.get() : nullptr;
    if (!c) return out;
    for (Transform* ch : c->transform()->children()) {
        GameObject* go = ch->gameObject();
        if (!go->activeSelf() || go->destroyRequested()) continue;
        out.push_back(RectTransform::Of(go));
    }
    return out;
}

int Carousel::panelCount() const {
    return static_cast<int>(panels().size());
}

void Carousel::Awake() {
    if (!scrollRect) scrollRect = gameObject()->GetComponent<ScrollRect>();
}

void Carousel::AddPanel(GameObject* panel) {
    if (!scrollRect) scrollRect = gameObject()->GetComponent<ScrollRect>();
    ScrollRect* sr = scrollRect.get();
    if (!panel || !sr || !sr->content) return;
    panel->transform()->SetParent(sr->content->transform(), false);
    RectTransform::Of(panel);
}

// Measures in the view's local space, the same space as viewCenterX, so the two can be subtracted.
// Both dereference scrollRect unchecked; callers test it first.
float Carousel::panelCenterX(RectTransform* p) const {
    RectTransform* view = scrollRect->viewRect();
    Vector3 c[4];
    p->GetWorldCorners(c);
    Vector3 a = view->transform()->InverseTransformPoint(c[0]);
    Vector3 b = view->transform()->InverseTransformPoint(c[2]);
    return (a.x + b.x) * 0.5f;
}

float Carousel::viewCenterX() const {
    return scrollRect->viewRect()->rect().center().x;
}

// Returns -1 without a ScrollRect or panels. The strict comparison gives a tie to the lower index:
// centres at -300, 40 and 380 around a view centre of 0 give index 1.
int Carousel::NearestPanel() const {
    if (!scrollRect) return -1;
    auto ps = panels();
    int best = -1;
    float bestD = 0;
    float vc = viewCenterX();
    for (size_t i = 0; i < ps.size(); ++i) {
        float d = std::abs(panelCenterX(ps[i]) - vc);
        if (best < 0 || d < bestD) {
            best = static_cast<int>(i);
            bestD = d;
        }
    }
    return best;
}

// Sets the goal and leaves the movement to LateUpdate. target_ changes at once, so two NextPanel
// calls in one frame advance two panels, and the clamp makes a step past either end stay on the
// last panel there. A drag in progress discards the request.
void Carousel::GoToPanel(int index) {
    int n = panelCount();
    if (n == 0) return;
    requested_ = std::clamp(index, 0, n - 1);
    target_ = requested_;
    moving_ = true;
    if (ScrollRect* sr = scrollRect.get()) sr->StopMovement();
}

void Carousel::Start() {
    if (!scrollRect) scrollRect = gameObject()->GetComponent<ScrollRect>();
    ScrollRect* sr = scrollRect.get();
    if (!sr) {
        Log::Warning("Carousel needs a ScrollRect", gameObject()->name());
        return;
    }
    // The carousel keeps its own limits: it always comes to rest on a panel.
    sr->movementType = ScrollRect::MovementType::Unrestricted;
    if (sr->content) LayoutRebuilder::ForceRebuildLayoutImmediate(sr->content.get());
    auto ps = panels();
    if (!ps.empty()) {
        // The unmodified scale is kept because ApplyStyles overwrites the panels' scales; deriving
        // from those again would shrink them further each time.
        baseScale_ = ps[0]->transform()->localScale();
        baseScaleKnown_ = true;
    }
    ApplyStyles();
}

void Carousel::ApplyStyles() {
    if (!changeColor && !changeSize) return;
    auto ps = panels();
    if (ps.empty()) return;
    if (!baseScaleKnown_) {
        baseScale_ = ps[0]->transform()->localScale();
        baseScaleKnown_ = true;
    }
    // Before the first settling there is no current panel, so the styles centre on the target
    // instead.
    int sel = current_ >= 0 ? current_ : std::max(0, target_);
    for (int i = 0; i < static_cast<int>(ps.size()); ++i) {
        int d = std::abs(i - sel);
        GameObject* go = ps[i]->gameObject();
        if (changeColor) {
            Color panel = d == 0   ? colorPanel
                          : d == 1 ? Color{0.95f, 0.95f, 0.95f, 1}
                                   : Color{0.55f, 0.55f, 0.61f, 1};
            Color label = d == 0 ? Color::white() : d == 1 ? Color::gray() : Color::black();
            if (Graphic* g = go->GetComponent<Graphic>()) g->color = panel;
            if (go->transform()->childCount() > 0)
                if (Text* t = go->transform()->GetChild(0)->gameObject()->GetComponent<Text>())
                    t->color = label;
        }
        if (changeSize) {
            // With a base scale of 1 and changeScale 0.1, the settled panel gets 1, its neighbours
            // 0.9 and the others 0.85.
            float k = d == 0 ? 0 : d == 1 ? changeScale : 1.5f * changeScale;
            go->transform()->setLocalScale({baseScale_.x - k, baseScale_.y - k, baseScale_.z - k});
        }
    }
}

void Carousel::LateUpdate() {
    ScrollRect* sr = scrollRect.get();
    if (!sr || !sr->content) return;
    auto ps = panels();
    if (ps.empty()) return;
    int n = static_cast<int>(ps.size());
    if (sr->dragging()) {
        requested_ = -1;
        moving_ = true;
        wasDragging_ = true;
        target_ = NearestPanel();
        onPanelChanging.Invoke(target_);
        return;
    }
    if (wasDragging_) {
        // Released: a flick carries on as far as inertia would take it, then snaps there.
        wasDragging_ = false;
        // Velocity decaying as v * rate^t covers v / -ln(rate) in total: 1000 units per second at
        // a rate of 0.135 travels about 500. The rate must lie strictly between 0 and 1, since
        // ln(1) would divide by zero. The velocity has to be read before StopMovement below.
        float travel = 0;
        if (sr->inertia && sr->decelerationRate > 0 && sr->decelerationRate < 1)
            travel = sr->velocity().x / -std::log(sr->decelerationRate);
        float vc = viewCenterX();
        int best = 0;
        float bestD = 0;
        for (int i = 0; i < n; ++i) {
            float d = std::abs(panelCenterX(ps[i]) + travel - vc);
            if (i == 0 || d < bestD) {
                best = i;
                bestD = d;
            }
        }
        requested_ = best;
    }
    sr->StopMovement();
    // The clamp covers a requested panel whose index fell out of range because panels went away
    // during the ease.
    target_ = std::clamp(requested_ >= 0 ? requested_ : NearestPanel(), 0, n - 1);
    float delta = viewCenterX() - panelCenterX(ps[target_]);
    RectTransform* c = sr->content.get();
    Vector2 ap = c->anchoredPosition();
    // At snapSpeed 12 and 1/60 s, k is 0.2: a distance of 100 shrinks to 80, then 64, and falls
    // below the 0.5 cut-off after 24 frames. Unscaled time keeps the ease running while game time
    // is paused.
    float k = std::min(1.f, snapSpeed * Time::unscaledDeltaTime);
    if (std::abs(delta) <= 0.5f || k >= 1.f) {
        c->setAnchoredPosition({ap.x + delta, ap.y});
    } else {
        c->setAnchoredPosition({ap.x + delta * k, ap.y});
        moving_ = true;
        onPanelChanging.Invoke(target_);
        return;
    }
    // State is cleared before the events go out, so a GoToPanel call made in an onPanelChanged
    // handler survives into the next frame. Returning to the panel already current restyles it
    // without raising the event.
    requested_ = -1;
    bool wasMoving = moving_;
    moving_ = false;
    if (current_ != target_) {
        current_ = target_;
        ApplyStyles();
        onPanelChanged.Invoke(current_);
    } else if (wasMoving) {
        ApplyStyles();
    }
}

}  // namespace engine
