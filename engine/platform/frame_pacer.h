#pragma once
// How long a window's loop sleeps before its next frame. A frame that repeats the picture on
// screen is not drawn again (RenderContext::EndFrame); this decides how soon the scene gets its
// next chance to change when nothing is going on.
//
//   after a frame in which                                        the next frame
//   the picture changed, input arrived or is held, a frame was    at the frame rate
//   asked for, a routine waits for the next frame or a
//   condition, a Start or a scene load is pending, or a web
//   request is under way ("busy")
//   nothing was busy for less than kSettleSeconds                 at the frame rate: a pause in
//                                                                 an animation is not its end
//   nothing was busy for kSettleSeconds or longer                 after the next timer is due
//                                                                 or kPollSeconds, whichever is
//                                                                 sooner; at once on any device
//                                                                 event
//
// kPollSeconds bounds how late a change that only an Update notices can show (a clock label
// that reads the time each frame turns its second at most that late). It stays below the
// loop's cap on one frame's time (1/3 s), so game time never falls behind the wall clock while
// the loop sleeps.
#include <limits>

namespace engine {

class FramePacer {
  public:
    static constexpr double kSettleSeconds = 0.25;
    static constexpr double kPollSeconds = 0.1;
    static constexpr double kNoTimer = std::numeric_limits<double>::infinity();

    // After a frame that ended at `now` (wall-clock seconds): the seconds to sleep before the
    // next one, 0 for the frame rate. secondsToTimer: until the earliest timer is due.
    double Next(double now, bool busy, double secondsToTimer);
    void Reset() { lastBusy_ = -kNoTimer; }

  private:
    double lastBusy_ = -kNoTimer;
};

}  // namespace engine
