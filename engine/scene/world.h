#pragma once
// The frame loop and the owner of every object. One frame, in this order:
//
//   1 gather input (backend hook)
//   2 Awake/OnEnable of components added since the last frame (already done when added to an
//     active object; listed for objects activated late)
//   3 Start of components not yet started (enabled, active)
//   4 Update of every enabled component of an active object, in creation order
//   5 routines waiting for the next frame, for time, or for a condition; delayed calls
//   6 LateUpdate
//   7 draw (backend hook; cameras run their post-process hooks)
//   8 routines waiting for the end of the frame
//   9 deferred destroys (objects, then components), in request order
//  10 pending scene load
#include <functional>

namespace engine {

struct FrameHooks {
    std::function<void()> gatherInput;
    std::function<void()> draw;
};

class World {
public:
    // Advances the clocks by realDt (wall-clock seconds) and runs one frame.
    static void RunFrame(double realDt, const FrameHooks& hooks = {});
    // Destroys every object (kept ones too), clears scenes, routines and clocks (tests, shutdown).
    static void Reset();
    // Sends OnApplicationQuit to every component (application quit / window closed).
    static void BroadcastApplicationQuit();
    static void BroadcastApplicationPause(bool paused);
    static void BroadcastApplicationFocus(bool focused);
    // Which phase is running, for asserts ("Destroy during traversal" etc.).
    static int currentPhase();
};

class Application {
public:
    static inline int targetFrameRate = 60;
    static void Quit();  // the main loop stops after the current frame
    static bool quitRequested();
    static void ClearQuit();
    static bool isMobilePlatform();  // false on desktop; a test backend may say true
    static void SetMobilePlatform(bool on);
};

}  // namespace engine
