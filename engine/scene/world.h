#pragma once
// The frame loop and the owner of every object. One frame runs the phases of FramePhase in the
// order they are listed (a wait for the end of the frame compares phases by it). Awake and
// OnEnable have no phase of their own: components wake the moment they are added to an active
// object or their object becomes active, earlier than any frame could.
#include <functional>
#include <limits>

namespace engine {

enum class FramePhase {
    BetweenFrames,  // no frame is running: tools, tests and program start may act at once
    GatherInput,    // backend hook
    Start,          // Start of components not yet started (enabled, active)
    Update,         // Update of every enabled component of an active object, in creation order
    Routines,       // routines waiting for the next frame, for time or a condition; delayed calls
    LateUpdate,
    Draw,        // backend hook; cameras run their post-process hooks
    EndOfFrame,  // routines waiting for the end of the frame
    Destroys,    // deferred destroys (objects, then components), in request order
    SceneLoad,   // pending scene load
};

struct FrameHooks {
    std::function<void()> gatherInput;
    std::function<void()> draw;
};

// What the scene needs of the frames to come, so a window's loop can sleep through a still
// screen without making anything late.
struct FrameDemand {
    // A routine waits for the next frame or a condition (checked once a frame, so it needs
    // every frame), or a Start or a scene load is pending. A wait for the end of a frame asks
    // for none: it follows whichever frame comes (an after-drawing hook that loops for ever).
    bool everyFrame = false;
    // Game time (Time::time) of the earliest scaled wait, delayed call or delayed destroy.
    double scaledDue = std::numeric_limits<double>::infinity();
    // Unscaled time (Time::unscaledTime) of the earliest real-time wait or requested frame.
    double realDue = std::numeric_limits<double>::infinity();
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
    // Which phase is running, so calls that would break a frame's loops can refuse.
    static FramePhase currentPhase();
    static bool insideFrame() { return currentPhase() != FramePhase::BetweenFrames; }
    // Between frames: what the next ones must not miss.
    static FrameDemand Demand();
};

class Application {
  public:
    static inline int targetFrameRate = 60;
    static void Quit();  // the main loop stops after the current frame
    static bool quitRequested();
    static void ClearQuit();
    static bool isMobilePlatform();  // false on desktop; a test backend may say true
    static void SetMobilePlatform(bool on);
    // Asks for a frame soon, from any thread: what changes on a thread of its own (an audio
    // channel that finished, a worker's result) wakes a loop that sleeps through a still screen.
    static void RequestFrame();
    // Asks for a frame `seconds` of wall-clock time from now, for a picture that changes then
    // with nothing else moving (a clock label's next second). The earliest request holds until
    // a frame reaches it. Main thread.
    static void RequestFrameIn(double seconds);
    // The loop's side: whether a frame was asked for since the last call (Take clears it).
    static bool TakeFrameRequest();
    static bool frameRequested();
    // Set by a backend that sleeps: ends its wait for events (called from any thread). Null
    // removes it.
    static void SetWakeHandler(void (*wake)());
};

}  // namespace engine
