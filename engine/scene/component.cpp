#include "engine/scene/component.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/engine_state.h"
#include "engine/scene/game_object.h"

namespace engine {

using internal::Engine;

namespace {
// Scaled time is a double summed frame by frame; a delay of 0.3 s at 0.1 s steps must fire on
// the third frame, not the fourth.
constexpr double kTimeSlack = 1e-7;
}  // namespace

Component::~Component() {
    Engine::Unregister(this);
}

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

const std::string& Component::tag() const {
    static const std::string kNone;
    return gameObject_ ? gameObject_->tag() : kNone;
}

bool Component::CompareTag(std::string_view t) const {
    return gameObject_ && gameObject_->CompareTag(t);
}

void Component::setEnabled(bool on) {
    Engine::SetEnabled(this, on);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

Coroutine Component::StartCoroutine(Routine r) {
    return Engine::Start(this, std::move(r));
}

void Component::StopAllCoroutines() {
    Engine::StopRoutinesOf(this);
}

void Component::Invoke(const std::string& name, float delay, std::function<void()> fn) {
    if (!fn) return;
    Engine::S().invokes.push_back(
        {this, name, Time::time + std::max(0.f, delay), 0, false, false, std::move(fn)});
}

void Component::InvokeRepeating(const std::string& name, float delay, float rate,
                                std::function<void()> fn) {
    if (!fn) return;
    Engine::S().invokes.push_back({this, name, Time::time + std::max(0.f, delay),
                                   std::max(0.f, rate), true, false, std::move(fn)});
}

void Component::CancelInvoke(const std::string& name) {
    for (auto& e : Engine::S().invokes)
        if (e.owner == this && e.name == name) e.cancelled = true;
}

void Component::CancelInvoke() {
    Engine::CancelInvokesOf(this);
}

bool Component::IsInvoking(const std::string& name) const {
    for (auto& e : Engine::S().invokes)
        if (e.owner == this && !e.cancelled && e.name == name) return true;
    return false;
}

void internal::Engine::CancelInvokesOf(const Component* owner) {
    for (auto& e : S().invokes)
        if (e.owner == owner) {
            e.cancelled = true;
            e.owner = nullptr;
        }
}

// Each pending call fires at most once a frame; a repeating one that fell behind catches up one
// call per frame rather than in a burst.
void internal::Engine::RunInvokes() {
    State& s = S();
    ++s.invokePasses;
    const size_t n = s.invokes.size();  // calls added by a call wait for the next frame
    for (size_t i = 0; i < n; ++i) {
        if (s.invokes[i].cancelled || s.invokes[i].due > Time::time + kTimeSlack) continue;
        Component* owner = s.invokes[i].owner;
        const bool repeating = s.invokes[i].repeating;
        if (repeating)
            s.invokes[i].due += s.invokes[i].rate;
        else
            s.invokes[i].cancelled = true;
        // Moved out for the call: the list may grow (and move) while it runs.
        std::function<void()> fn = std::move(s.invokes[i].fn);
        Guard(owner, "delayed call", fn);
        if (repeating && !s.invokes[i].cancelled) s.invokes[i].fn = std::move(fn);
    }
    if (--s.invokePasses == 0)
        std::erase_if(s.invokes, [](const InvokeEntry& e) { return e.cancelled; });
}

}  // namespace engine
