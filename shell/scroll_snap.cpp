#include "shell/scroll_snap.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/scrollbar.h"
#include "shell/modal_dialog.h"

namespace shell {

namespace {

constexpr float kEase = 0.1f;  // share of the remaining way covered each frame
// Share of a step a drag must cover to turn a child on release: a mouse drag is often short.
constexpr float kSwipeShare = 0.2f;

std::vector<engine::Transform*> ActiveChildren(engine::Transform* t) {
    std::vector<engine::Transform*> out;
    for (int i = 0; i < t->childCount(); ++i)
        if (engine::Transform* c = t->GetChild(i); c->gameObject()->activeSelf()) out.push_back(c);
    return out;
}

}  // namespace

std::vector<float> ScrollSnap::SnapPoints(int n) {
    std::vector<float> points;
    if (n <= 0) return points;
    if (n == 1) return {0.f};
    for (int i = 0; i < n; ++i) points.push_back(static_cast<float>(i) / static_cast<float>(n - 1));
    return points;
}

int ScrollSnap::NearestPoint(int n, float position) {
    if (n <= 0) return -1;
    if (n == 1) return 0;
    // Each point owns [p - h, p + h); rounding to the nearest step is the same rule, with a
    // position exactly between two points going to the lower one.
    const float steps = position * static_cast<float>(n - 1);
    const int i = static_cast<int>(std::ceil(steps - 0.5f));
    return std::clamp(i, 0, n - 1);
}

void ScrollSnap::GoTo(int index) {
    const std::vector<engine::Transform*> children = ActiveChildren(transform());
    const int n = static_cast<int>(children.size());
    if (n == 0) return;
    const std::vector<float> points = SnapPoints(n);
    position_ = points[static_cast<size_t>(std::clamp(index, 0, n - 1))];
}

void ScrollSnap::Step(int by) {
    const int n = static_cast<int>(ActiveChildren(transform()).size());
    if (n == 0 || by == 0) return;
    GoTo(NearestPoint(n, position_) + by);
}

void ScrollSnap::OnScroll(engine::PointerEventData& e) {
    const engine::Vector2 d = e.scrollDelta;
    // The wheel turned towards the player, or pushed right, shows the next child.
    if (std::abs(d.x) >= std::abs(d.y)) {
        if (d.x != 0) Step(d.x > 0 ? 1 : -1);
    } else {
        Step(d.y < 0 ? 1 : -1);
    }
}

void ScrollSnap::Update() {
    const std::vector<engine::Transform*> children = ActiveChildren(transform());
    const int n = static_cast<int>(children.size());
    if (n == 0) {
        current_ = -1;
        return;
    }
    engine::Scrollbar* bar = scroll.get();
    const bool held = bar && engine::Input::GetMouseButton(0);
    if (held && !held_) {
        heldFrom_ = NearestPoint(n, position_);
        pressValue_ = bar->value();
    }
    // The frame of the release reads the bar too: the press's last move (a click on the
    // track, the end of a quick drag) reached it after this ran in the frame before.
    if (held || (held_ && bar)) position_ = bar->value();
    if (held_ && !held && n > 1) {
        // In steps; measured from the bar at the press, which may still have been easing.
        const float moved = (position_ - pressValue_) * static_cast<float>(n - 1);
        const int landed = NearestPoint(n, position_);
        if (moved >= kSwipeShare && landed <= heldFrom_) GoTo(heldFrom_ + 1);
        if (moved <= -kSwipeShare && landed >= heldFrom_) GoTo(heldFrom_ - 1);
    }
    held_ = held;
    const std::vector<float> points = SnapPoints(n);
    if (!held && !ScreenHold::Held()) {
        if (engine::Input::GetKeyDown(engine::KeyCode::Right)) Step(1);
        if (engine::Input::GetKeyDown(engine::KeyCode::Left)) Step(-1);
    }
    current_ = NearestPoint(n, position_);
    const float target = points[static_cast<size_t>(current_)];
    if (bar && !held) bar->setValue(bar->value() + (target - bar->value()) * kEase);

    for (int i = 0; i < n; ++i) {
        engine::Transform* child = children[static_cast<size_t>(i)];
        const bool front = i == current_;
        const engine::Vector2 scale = front ? defaultScale : minScale;
        const float z = front ? zPos : zPos + 10;
        engine::Vector3 s = child->localScale();
        s.x += (scale.x - s.x) * kEase;
        s.y += (scale.y - s.y) * kEase;
        child->setLocalScale(s);
        engine::Vector3 p = child->localPosition();
        p.z += (z - p.z) * kEase;
        child->setLocalPosition(p);
    }
}

}  // namespace shell
