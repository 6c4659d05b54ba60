#pragma once
// The one shared pseudo-random generator. All board randomness draws from it in a fixed order,
// so a reseed with the same int replays the same puzzle.
#include <cstdint>

namespace engine {

class Random {
  public:
    static void InitState(int seed);
    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Real between the two bounds, both included, in either order.
    static float Range(float a, float b);
    static float value();  // [0, 1]
    // Number of draws since the last InitState (tests pin the exact draw count).
    static uint64_t drawCount();
};

}  // namespace engine
