#include "shell/scroll_snap.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/scrollbar.h"

namespace shell {

namespace {

constexpr float kEase = 0.1f;  // share of the remaining way covered each frame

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

void ScrollSnap::Update() {
    const std::vector<engine::Transform*> children = ActiveChildren(transform());
    const int n = static_cast<int>(children.size());
    if (n == 0) {
        current_ = -1;
        return;
    }
    engine::Scrollbar* bar = scroll.get();
    if (bar && engine::Input::GetMouseButton(0)) position_ = bar->value();
    const std::vector<float> points = SnapPoints(n);
    current_ = NearestPoint(n, position_);
    const float target = points[static_cast<size_t>(current_)];
    if (bar && !engine::Input::GetMouseButton(0))
        bar->setValue(bar->value() + (target - bar->value()) * kEase);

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
