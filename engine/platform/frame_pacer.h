#pragma once
// How long a window's loop sleeps before its next frame. A frame that repeats the picture on
// screen is not drawn again (RenderContext::EndFrame); this decides how soon the scene gets its
// next chance to change when nothing is going on.
//
//   since                                                     the next frame
//   input arrived or was held, a frame was asked for (a       at the frame rate
//   playing animation asks every frame), a routine waited
//   for the next frame or a condition, a Start or a scene
//   load was pending, or a web request ran ("busy"), less
//   than kSettleSeconds ago
//   the picture last changed less than kChangeSettleSeconds   at the frame rate: the change
//   ago                                                       may be the start of a motion
//   otherwise                                                 after the next timer is due or
//                                                             kPollSeconds, whichever comes
//                                                             first; at once on a device event
//
// A clock label's second is the common change on a still screen: it costs one drawn frame and
// kChangeSettleSeconds of frames that draw nothing.
//
// kPollSeconds bounds how late a change can show that only an Update notices and that nobody
// announced (Application::RequestFrameIn; the game's clock label announces its next second).
// It stays below the loop's cap on one frame's time (1/3 s), so game time never falls behind
// the wall clock while the loop sleeps.
#include <limits>

namespace engine {

class FramePacer {
  public:
    static constexpr double kSettleSeconds = 0.25;
    static constexpr double kChangeSettleSeconds = 0.05;
    static constexpr double kPollSeconds = 0.25;
    static constexpr double kNoTimer = std::numeric_limits<double>::infinity();

    struct Frame {
        bool busy = false;                 // see the table
        bool changed = false;              // the frame drew a new picture
        double secondsToTimer = kNoTimer;  // until the earliest timer of the scene is due
    };
    // After a frame that ended at `now` (wall-clock seconds): the seconds to sleep before the
    // next one, 0 for the frame rate.
    double Next(double now, const Frame& f);
    void Reset() { lastBusy_ = lastChange_ = -kNoTimer; }

  private:
    double lastBusy_ = -kNoTimer;
    double lastChange_ = -kNoTimer;
};

}  // namespace engine
