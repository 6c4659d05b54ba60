#pragma once
// Private to engine/scene: the bookkeeping behind objects, routines, delayed calls, destroys and
// scene loads. One instance, main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/routine.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

namespace engine {

class Object;
class GameObject;
class Component;
class Transform;
class Scene;

namespace internal {

enum class WaitKind : uint8_t { None, NextFrame, Seconds, Realtime, Until, While, EndOfFrame };

// One started routine (a chain of coroutine frames when it awaits child routines).
struct RoutineFrame {
    Routine::Handle top;      // the routine StartCoroutine was given; owns the chain
    Routine::Handle current;  // the innermost frame, the one to resume
    Component* owner = nullptr;
    WaitKind wait = WaitKind::None;
    int64_t waitFrame =
        0;  // frame in which the wait began (or, for EndOfFrame, the frame to run in)
    double deadline = 0;
    std::function<bool()> pred;
    int resuming = 0;            // inside resume(): destroying the frames must wait
    bool finished = false;       // ran to its end, or ended by an exception
    bool stopRequested = false;  // stopped while resuming; destroyed as soon as it suspends
    bool dead = false;           // frames destroyed; the entry goes at the next compaction
};

struct InvokeEntry {
    Component* owner;
    std::string name;
    double due;
    double rate;
    bool repeating;
    bool cancelled;
    std::function<void()> fn;
};

struct DestroyEntry {
    std::shared_ptr<Object*> cell;
    double due;
};

struct PendingLoad {
    int buildIndex;
    LoadSceneMode mode;
};

struct SceneEntry {
    std::string name;
    SceneManager::Builder build;
};

struct State {
    // Creation order; destroyed objects leave holes until the end of the frame.
    std::vector<std::unique_ptr<GameObject>> objects;
    size_t objectHoles = 0;
    // Every non-Transform component in creation order (the Update/LateUpdate order).
    std::vector<Component*> updateList;
    size_t updateHoles = 0;
    // Components whose Start has not run yet.
    std::vector<Component*> startList;

    std::vector<std::shared_ptr<RoutineFrame>> routines;
    int routinePasses = 0;  // > 0 while a pass walks routines: no compaction then

    std::vector<InvokeEntry> invokes;
    int invokePasses = 0;

    std::vector<DestroyEntry> destroyObjects;
    std::vector<DestroyEntry> destroyComponents;

    std::vector<std::unique_ptr<Scene>> scenes;  // loaded scenes
    // Unloaded ones are kept (reading isLoaded false) so a Scene* held by a listener never dangles.
    std::vector<std::unique_ptr<Scene>> unloadedScenes;
    std::unique_ptr<Scene> keptScene;  // DontDestroyOnLoad
    Scene* activeScene = nullptr;
    Scene* buildingScene = nullptr;  // the scene a builder is filling
    std::vector<SceneEntry> registry;
    std::vector<PendingLoad> pendingLoads;

    FramePhase phase = FramePhase::BetweenFrames;
    bool quitRequested = false;
    bool mobile = false;
};

struct Engine {
    static State& S();

    // Objects and components.
    static GameObject* NewObject(std::string name, Transform* parent);
    static void Attach(GameObject* go, std::unique_ptr<Component> c);
    static bool Active(const GameObject* go);
    static void SetActive(GameObject* go, bool on);
    static void SetEnabled(Component* c, bool on);
    // go's activeInHierarchy just became `active`: run the callbacks down its subtree.
    static void ApplyActivation(GameObject* go, bool active);
    static void SetSceneOfTree(GameObject* go, Scene* scene);
    static Scene* CreationScene();
    static Scene* ActiveSceneOrDefault();
    static Scene* KeptScene();  // the DontDestroyOnLoad scene, made on first use

    static void RequestDestroy(Object* obj, float delay);
    static void DestroyNow(Object* obj);
    static void DestroyObjectNow(GameObject* go);
    static void CollectTree(GameObject* go, std::vector<GameObject*>& out);
    static void DestroyComponentNow(Component* c);
    static void Unregister(Component* c);  // idempotent; also called by ~Component
    static void ProcessDestroys();
    static void Compact();

    // Frame phases (engine_state.cpp).
    static void RunStarts();
    // A component could start on the next frame.
    static bool StartPending();
    static void RunUpdates(bool late);
    // Every awake component of an active object, enabled or not, in creation order.
    static void Broadcast(const char* what, const std::function<void(Component*)>& f);

    // Routines (routine.cpp).
    static Coroutine Start(Component* owner, Routine r);
    static void StopFrame(RoutineFrame& f);
    static void StopRoutinesOf(const Component* owner);
    static void ResumeRoutines(bool endOfFrame);
    static void ClearRoutines();

    // Delayed calls (component.cpp).
    static void RunInvokes();
    static void CancelInvokesOf(const Component* owner);

    // Scenes (scene_manager.cpp).
    static void LoadNow(int buildIndex, LoadSceneMode mode);
    static void ProcessLoads();

    // Runs a lifecycle callback; an exception is logged against the object and swallowed so one
    // faulty component cannot stop the frame.
    template <class F>
    static void Guard(const Component* c, const char* what, F&& f);
    static void LogException(const Component* c, const char* what);
};

template <class F>
void Engine::Guard(const Component* c, const char* what, F&& f) {
    try {
        f();
    } catch (...) {
        LogException(c, what);
    }
}

}  // namespace internal
}  // namespace engine
