#include "engine/platform/frame_pacer.h"

#include <algorithm>

namespace engine {

double FramePacer::Next(double now, bool busy, double secondsToTimer) {
    if (busy) lastBusy_ = now;
    if (now - lastBusy_ < kSettleSeconds) return 0;
    if (!(secondsToTimer > 0)) return 0;  // due now (or NaN from a broken clock: do not sleep)
    return std::min(secondsToTimer, kPollSeconds);
}

}  // namespace engine
