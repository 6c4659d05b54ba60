#include "engine/platform/frame_pacer.h"

#include <algorithm>

namespace engine {

double FramePacer::Next(double now, const Frame& f) {
    if (f.busy) lastBusy_ = now;
    if (f.changed) lastChange_ = now;
    if (now - lastBusy_ < kSettleSeconds || now - lastChange_ < kChangeSettleSeconds) return 0;
    // Due now, or NaN from a broken clock: do not sleep.
    if (!(f.secondsToTimer > 0)) return 0;
    return std::min(f.secondsToTimer, kPollSeconds);
}

}  // namespace engine
