/*
 * Advances the shared frame clocks, one pair scaled by timeScale and one following the real frame
 * time, and measures elapsed real time separately from a fixed start point.
 */
#include "engine/core/time.h"

#include <chrono>

namespace engine {

namespace {
const auto kStart = std::chrono::steady_clock::now();
}

double Time::realtimeSinceStartup() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kStart).count();
}

void Time::BeginFrame(double realDt) {
    if (realDt < 0) realDt = 0;
    unscaledDeltaTime = static_cast<float>(realDt);
    unscaledTime += realDt;
    // A negative timeScale counts as 0, so time cannot run backwards.
    const double scale = timeScale > 0 ? timeScale : 0;
    deltaTime = static_cast<float>(realDt * scale);
    time += realDt * scale;
    ++frameCount;
}

void Time::Reset() {
    time = 0;
    deltaTime = 0;
    unscaledDeltaTime = 0;
    unscaledTime = 0;
    timeScale = 1;
    frameCount = 0;
}

}  // namespace engine
