/*
 * Drives small timed effects: a list that folds after a press, a click passed on late, and
 * transforms that turn or sway. The two waits run as coroutines started from a press, while the
 * movements are worked out on every update from game time. Folding is guarded by one flag, set
 * before its coroutine starts and cleared both when the fold finishes and when the object is
 * disabled.
 */
#include "shell/menu_widgets_motion.h"

#include <cmath>

#include "engine/core/quaternion.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/scene/transform.h"
#include "engine/ui/animation.h"
#include "engine/ui/event_system.h"

namespace shell {

void ButtonListController::Update() {
    // The flag is tested first, so a second press cannot start another fold beside the running
    // one.
    if (folding_ || !engine::Input::GetMouseButtonDown(0)) return;
    const engine::Vector3 pointer = engine::Input::mousePosition();
    const auto hits = engine::EventSystem::RaycastAll({pointer.x, pointer.y});
    if (hits.empty() || hits.front()->name() != kToolBarName) return;
    folding_ = true;
    StartCoroutine(foldAway());
}

// Hiding the object ends a fold part-way; shown again, the list folds on the next press.
void ButtonListController::OnDisable() {
    folding_ = false;
}

engine::Routine ButtonListController::foldAway() {
    // No animation, or none by that name, folds at once rather than leaving the list stuck open.
    if (auto* anim = GetComponent<engine::Animation>()) anim->Play(kFoldClip);
    while (true) {
        co_await engine::EndOfFrame();
        auto* anim = GetComponent<engine::Animation>();
        if (!anim || !anim->isPlaying()) break;
    }
    folding_ = false;
    if (engine::GameObject* folded = getButton.get()) folded->SetActive(true);
    gameObject()->SetActive(false);  // last: hiding this object ends the routine
}

// Each call starts its own wait, so two clicks within the delay raise the event twice.
void DelayButtonEvent::OnClick() {
    StartCoroutine(raiseLater());
}

engine::Routine DelayButtonEvent::raiseLater() {
    co_await engine::WaitSecondsRealtime(delay);
    click.Invoke();
}

void RotateUI::Start() {
    const float r = static_cast<float>(engine::Random::Range(0, 360));
    transform()->setLocalRotation(engine::Quaternion(0, 0, r, 1));
}

void RotateUI::Update() {
    // At 200 degrees a second, a frame of 0.02 s turns it by -4 degrees about z.
    transform()->Rotate({0, 0, -rotateSpeed * engine::Time::deltaTime});
}

void Rotate::Update() {
    if (engine::Transform* t = rotationTransform.get())
        t->Rotate(eulerAngles * engine::Time::deltaTime);
}

void Hover::Awake() {
    remember();
}

void Hover::remember() {
    // The same transform returns here, so the start is not taken again from a position already
    // displaced by the hover.
    if (remembered_ == hoverTransform) return;
    remembered_ = hoverTransform;
    if (engine::Transform* t = hoverTransform.get()) start_ = t->localPosition();
}

void Hover::Update() {
    remember();
    engine::Transform* t = hoverTransform.get();
    if (!t) return;
    // Set from the start, not added to the current position: a hoverVector of (0, 10, 0) stays
    // within 10 units either side.
    t->setLocalPosition(start_ + hoverVector * static_cast<float>(std::sin(engine::Time::time)));
}

}  // namespace shell
