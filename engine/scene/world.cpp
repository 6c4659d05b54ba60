/*
 * Runs the scene one frame at a time over the state that Engine::S() returns, and works out what
 * the loop around it must wake for. RunFrame steps the phase forward, and that phase is also what
 * refuses a nested call. Demand turns waiting routines, delayed calls and destroys into due times.
 * A frame can also be asked for directly, through an atomic flag for other threads or a plain time
 * for the main one.
 */
#include "engine/scene/world.h"

#include <algorithm>
#include <atomic>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/engine_state.h"
#include "engine/scene/game_object.h"

namespace engine {

using internal::Engine;
using internal::State;

namespace {
constexpr double kTimeSlack = 1e-7;
// Unscaled time of the earliest frame asked for by RequestFrameIn.
double requestedFrameAt = std::numeric_limits<double>::infinity();
}  // namespace

void World::RunFrame(double realDt, const FrameHooks& hooks) {
    State& s = Engine::S();
    if (s.phase != FramePhase::BetweenFrames) {
        Log::Error("World::RunFrame called from inside a frame; ignored");
        return;
    }
    Time::BeginFrame(realDt);
    // Cleared before the hooks and callbacks run, so a RequestFrameIn made during this frame is
    // kept for a later one.
    if (Time::unscaledTime + kTimeSlack >= requestedFrameAt)
        requestedFrameAt = std::numeric_limits<double>::infinity();
    s.phase = FramePhase::GatherInput;
    if (hooks.gatherInput) hooks.gatherInput();
    s.phase = FramePhase::Start;
    Engine::RunStarts();
    s.phase = FramePhase::Update;
    Engine::RunUpdates(false);
    s.phase = FramePhase::Routines;
    Engine::ResumeRoutines(false);
    Engine::RunInvokes();
    s.phase = FramePhase::LateUpdate;
    Engine::RunUpdates(true);
    s.phase = FramePhase::Draw;
    if (hooks.draw) hooks.draw();
    s.phase = FramePhase::EndOfFrame;
    Engine::ResumeRoutines(true);
    s.phase = FramePhase::Destroys;
    Engine::ProcessDestroys();
    s.phase = FramePhase::SceneLoad;
    Engine::ProcessLoads();
    s.phase = FramePhase::BetweenFrames;
    Engine::Compact();
}

// Objects go first, while the lists and scenes their callbacks may use still exist; emptying the
// lists afterwards also drops whatever those callbacks queued.
void World::Reset() {
    State& s = Engine::S();
    s.phase = FramePhase::BetweenFrames;
    // Destroying runs OnDisable/OnDestroy, which may make new objects: repeat until none are left.
    for (int round = 0; round < 8 && !s.objects.empty(); ++round) {
        // Liveness cells, not pointers: one object's OnDestroy may destroy another root.
        std::vector<std::shared_ptr<Object*>> roots;
        for (auto& go : s.objects)
            if (go && !go->transform()->parent()) roots.push_back(go->lifeCell());
        // A cell reads null once its object is gone, so a root destroyed by an earlier root's
        // callback is skipped.
        for (auto& cell : roots)
            if (*cell) Engine::DestroyObjectNow(static_cast<GameObject*>(*cell));
        std::erase_if(s.objects, [](const auto& p) { return !p; });
        // Erasing holes shifts later objects down, so slot_ is rewritten to match the index.
        for (size_t i = 0; i < s.objects.size(); ++i) s.objects[i]->slot_ = i;
    }
    if (!s.objects.empty()) {
        Log::Error("World::Reset: objects kept re-creating themselves; freed without callbacks");
        for (auto& go : s.objects) go->beingDestroyed_ = true;
        s.objects.clear();
    }
    s.objectHoles = 0;
    s.updateList.clear();
    s.updateHoles = 0;
    s.startList.clear();
    Engine::ClearRoutines();
    s.routines.clear();
    s.invokes.clear();
    s.destroyObjects.clear();
    s.destroyComponents.clear();
    s.pendingLoads.clear();
    s.activeScene = nullptr;
    s.buildingScene = nullptr;
    s.scenes.clear();
    s.unloadedScenes.clear();
    s.keptScene.reset();
    Time::Reset();
    requestedFrameAt = std::numeric_limits<double>::infinity();
    Application::ClearQuit();
}

void World::BroadcastApplicationQuit() {
    Engine::Broadcast("OnApplicationQuit", [](Component* c) { c->OnApplicationQuit(); });
}

void World::BroadcastApplicationPause(bool paused) {
    Engine::Broadcast("OnApplicationPause",
                      [paused](Component* c) { c->OnApplicationPause(paused); });
}

void World::BroadcastApplicationFocus(bool focused) {
    Engine::Broadcast("OnApplicationFocus",
                      [focused](Component* c) { c->OnApplicationFocus(focused); });
}

FramePhase World::currentPhase() {
    return Engine::S().phase;
}

// Keeps the earliest time of each kind: a routine due at 12.5 and a delayed call due at 11 give
// scaledDue 11. The RequestFrame flag is not included, so a loop has to look at it separately.
FrameDemand World::Demand() {
    State& s = Engine::S();
    FrameDemand d;
    d.everyFrame = !s.pendingLoads.empty() || Engine::StartPending();
    for (const auto& f : s.routines) {
        if (f->dead || f->stopRequested || f->finished) continue;
        switch (f->wait) {
            case internal::WaitKind::Seconds:
                d.scaledDue = std::min(d.scaledDue, f->deadline);
                break;
            case internal::WaitKind::Realtime:
                d.realDue = std::min(d.realDue, f->deadline);
                break;
            case internal::WaitKind::None:
            case internal::WaitKind::EndOfFrame:  // runs after whichever frame comes next
                break;
            default:
                d.everyFrame = true;
                break;
        }
    }
    d.realDue = std::min(d.realDue, requestedFrameAt);
    for (const auto& e : s.invokes)
        if (!e.cancelled) d.scaledDue = std::min(d.scaledDue, e.due);
    for (const auto* queue : {&s.destroyObjects, &s.destroyComponents})
        for (const auto& e : *queue)
            if (e.cell && *e.cell) d.scaledDue = std::min(d.scaledDue, e.due);
    return d;
}

void Application::Quit() {
    Engine::S().quitRequested = true;
}
bool Application::quitRequested() {
    return Engine::S().quitRequested;
}
void Application::ClearQuit() {
    Engine::S().quitRequested = false;
}
bool Application::isMobilePlatform() {
    return Engine::S().mobile;
}
void Application::SetMobilePlatform(bool on) {
    Engine::S().mobile = on;
}

namespace {
std::atomic<bool> requestPending{false};
std::atomic<void (*)()> wakeHandler{nullptr};
}  // namespace

void Application::RequestFrame() {
    // Only the first request wakes the loop; later ones find the flag already set.
    if (requestPending.exchange(true)) return;
    // Read once, so the null test and the call use the same handler even if another thread
    // replaces it in between. It runs on the requesting thread.
    if (auto* wake = wakeHandler.load()) wake();
}

void Application::RequestFrameIn(double seconds) {
    // The negated test turns NaN into 0 along with negative values.
    if (!(seconds >= 0)) seconds = 0;
    // Only one time is kept: at 10, asking for 5 and then 2 seconds leaves 12. The frame that
    // reaches 12 forgets 15 as well, so that caller has to ask again.
    requestedFrameAt = std::min(requestedFrameAt, Time::unscaledTime + seconds);
}

// Reads and clears in one step, so a request arriving just afterwards sets the flag again and
// wakes the loop.
bool Application::TakeFrameRequest() {
    return requestPending.exchange(false);
}

bool Application::frameRequested() {
    return requestPending.load();
}

void Application::SetWakeHandler(void (*wake)()) {
    wakeHandler.store(wake);
}

}  // namespace engine
