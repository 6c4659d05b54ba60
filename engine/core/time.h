#pragma once
// Frame clock. The frame loop writes these at the start of each frame; game code reads them and
// may set timeScale (0 pauses the game clock and every scaled timer).
#include <cstdint>

namespace engine {

struct Time {
    static inline double time = 0;      // scaled game time at the start of the frame
    static inline float deltaTime = 0;  // scaled frame time
    static inline float unscaledDeltaTime = 0;
    static inline double unscaledTime = 0;
    static inline float timeScale = 1;
    static inline int64_t frameCount = 0;
    static double realtimeSinceStartup();  // wall clock since the process started
    // The loop's own step: advances the clocks by one frame of realDt seconds.
    static void BeginFrame(double realDt);
    static void Reset();  // back to zero (tests)
};

}  // namespace engine
