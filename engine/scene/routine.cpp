#include "engine/scene/routine.h"

#include <exception>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/engine_state.h"
#include "engine/scene/game_object.h"

namespace engine {

using internal::Engine;
using internal::RoutineFrame;
using internal::WaitKind;

namespace {

// Scaled time is summed frame by frame in a double: allow its rounding when comparing to a
// deadline so a 1 s wait at 0.1 s steps ends on the tenth frame.
constexpr double kTimeSlack = 1e-7;

std::string OwnerName(const RoutineFrame* f) {
    return f && f->owner && f->owner->gameObject() ? f->owner->gameObject()->name() : std::string();
}

void Wait(RoutineFrame* f, WaitKind kind) {
    if (!f) return;
    f->wait = kind;
    f->waitFrame = Time::frameCount;
}

// Destroys the coroutine frames (the top one owns the chain) once nothing is executing them.
void Kill(RoutineFrame& f) {
    if (f.dead) return;
    f.dead = true;
    Routine::Handle h = std::exchange(f.top, {});
    f.current = {};
    f.pred = nullptr;
    f.owner = nullptr;
    if (h) h.destroy();
}

void Resume(const std::shared_ptr<RoutineFrame>& f) {
    f->wait = WaitKind::None;
    f->pred = nullptr;
    ++f->resuming;
    f->current.resume();
    --f->resuming;
    if (f->finished || f->stopRequested) Kill(*f);
}

// When a waiting routine resumes (W = frame in which the wait began; FramePhase in world.h):
//
//   wait                 resumes in                 condition
//   NextFrame            Routines of frame > W      -
//   WaitSeconds s        Routines of frame > W      Time::time >= time at the wait + s
//   WaitSecondsRealtime  Routines of frame > W      Time::unscaledTime >= unscaled time + s
//   WaitUntil / While    Routines of frame > W      pred() true / false
//   EndOfFrame           EndOfFrame of frame W if the wait began before that phase of a
//                        frame, else of W + 1
//
// So a routine never resumes in the pass that made it wait, and one started by another routine
// waits for the next frame like any other.
bool Ready(RoutineFrame& f) {
    if (Time::frameCount <= f.waitFrame) return false;  // every wait lasts into a later frame
    switch (f.wait) {
        case WaitKind::NextFrame:
            return true;
        case WaitKind::Seconds:
            return Time::time + kTimeSlack >= f.deadline;
        case WaitKind::Realtime:
            return Time::unscaledTime + kTimeSlack >= f.deadline;
        case WaitKind::Until:
            return f.pred && f.pred();
        case WaitKind::While:
            return !f.pred || !f.pred();
        default:
            return false;
    }
}

}  // namespace

// ---- Routine -------------------------------------------------------------------------------

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = std::exchange(o.h_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

Routine::ChildAwaiter::~ChildAwaiter() {
    if (child) child.destroy();
}

bool Routine::ChildAwaiter::await_ready() const noexcept {
    return !child || child.promise().finished;
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(
    std::coroutine_handle<promise_type> parent) noexcept {
    promise_type& p = child.promise();
    p.parent = parent;
    p.frame = parent.promise().frame;
    if (p.frame) p.frame->current = child;
    return child;  // the child runs at once, up to its first wait
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    p.finished = true;
    if (p.parent && !p.failed) {
        if (p.frame) p.frame->current = p.parent;
        return p.parent;
    }
    if (p.frame) p.frame->finished = true;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    failed = true;
    std::string what = "unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::Error("Routine ended by an exception: " + what, OwnerName(frame));
}

std::suspend_always Routine::promise_type::await_transform(NextFrame) {
    Wait(frame, WaitKind::NextFrame);
    return {};
}

std::suspend_always Routine::promise_type::await_transform(EndOfFrame) {
    if (frame) {
        frame->wait = WaitKind::EndOfFrame;
        // Before this frame's end-of-frame step it is this frame's; later (or between frames)
        // it is the next frame's.
        const FramePhase phase = Engine::S().phase;
        const bool beforeEnd = phase != FramePhase::BetweenFrames && phase < FramePhase::EndOfFrame;
        frame->waitFrame = beforeEnd ? Time::frameCount : Time::frameCount + 1;
    }
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
    Wait(frame, WaitKind::Seconds);
    if (frame) frame->deadline = Time::time + w.seconds;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitSecondsRealtime w) {
    Wait(frame, WaitKind::Realtime);
    if (frame) frame->deadline = Time::unscaledTime + w.seconds;
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
    Wait(frame, WaitKind::Until);
    if (frame) frame->pred = std::move(w.pred);
    return {};
}

std::suspend_always Routine::promise_type::await_transform(WaitWhile w) {
    Wait(frame, WaitKind::While);
    if (frame) frame->pred = std::move(w.pred);
    return {};
}

Routine::ChildAwaiter Routine::promise_type::await_transform(Routine&& child) {
    return ChildAwaiter(child.release());
}

// ---- Coroutine -----------------------------------------------------------------------------

bool Coroutine::running() const {
    auto f = frame_.lock();
    return f && !f->dead && !f->finished && !f->stopRequested;
}

void Coroutine::Stop() {
    if (auto f = frame_.lock()) Engine::StopFrame(*f);
}

// ---- Scheduler -----------------------------------------------------------------------------

namespace internal {

Coroutine Engine::Start(Component* owner, Routine r) {
    if (!r.valid()) return {};
    if (!owner || !owner->gameObject() || !owner->gameObject()->activeInHierarchy() ||
        owner->dying_) {
        Log::Warning("StartCoroutine on an inactive or destroyed object: the routine does not run",
                     owner && owner->gameObject() ? owner->gameObject()->name() : std::string());
        return {};
    }
    State& s = S();
    auto f = std::make_shared<RoutineFrame>();
    f->top = r.release();
    f->current = f->top;
    f->owner = owner;
    f->top.promise().frame = f.get();
    if (s.routinePasses == 0) std::erase_if(s.routines, [](const auto& e) { return e->dead; });
    s.routines.push_back(f);
    Resume(f);
    return Coroutine(f);
}

void Engine::StopFrame(RoutineFrame& f) {
    if (f.dead) return;
    if (f.resuming > 0) {  // stopped from inside itself: it goes when it next suspends
        f.stopRequested = true;
        return;
    }
    Kill(f);
}

void Engine::StopRoutinesOf(const Component* owner) {
    State& s = S();
    // Indices, not iterators: a routine's locals may start or stop others as they are destroyed.
    for (size_t i = 0; i < s.routines.size(); ++i) {
        RoutineFrame& f = *s.routines[i];
        if (f.owner == owner && !f.dead) StopFrame(f);
    }
}

void Engine::ResumeRoutines(bool endOfFrame) {
    State& s = S();
    ++s.routinePasses;
    for (size_t i = 0; i < s.routines.size(); ++i) {
        std::shared_ptr<RoutineFrame> f = s.routines[i];  // keeps the entry alive through resume
        if (f->dead || f->resuming || f->stopRequested) continue;
        bool ready = false;
        if (endOfFrame) {
            ready = f->wait == WaitKind::EndOfFrame && Time::frameCount >= f->waitFrame;
        } else if (f->wait != WaitKind::EndOfFrame && f->wait != WaitKind::None) {
            try {
                ready = Ready(*f);
            } catch (...) {
                LogException(f->owner, "routine wait condition");
                Kill(*f);
                continue;
            }
        }
        if (ready) Resume(f);
    }
    if (--s.routinePasses == 0) std::erase_if(s.routines, [](const auto& e) { return e->dead; });
}

void Engine::ClearRoutines() {
    State& s = S();
    for (size_t i = 0; i < s.routines.size(); ++i) StopFrame(*s.routines[i]);
    std::erase_if(s.routines, [](const auto& e) { return e->dead; });
}

}  // namespace internal

}  // namespace engine
