#include "engine/core/random.h"

#include <chrono>

namespace engine {

namespace {

// xorshift128; the four words are spread from the seed with the Mersenne Twister's
// initialisation multiplier so neighbouring seeds give unrelated sequences.
struct State {
    uint32_t x, y, z, w;
    uint64_t draws = 0;
};

void Seed(State& s, int seed) {
    s.x = static_cast<uint32_t>(seed);
    s.y = s.x * 1812433253u + 1u;
    s.z = s.y * 1812433253u + 1u;
    s.w = s.z * 1812433253u + 1u;
    s.draws = 0;
}

State& S() {
    static State s = [] {
        State st{};
        // Unseeded games still vary from run to run.
        Seed(st, static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() &
                                  0x7fffffff));
        return st;
    }();
    return s;
}

uint32_t Next() {
    State& s = S();
    const uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    ++s.draws;
    return s.w;
}

}  // namespace

void Random::InitState(int seed) {
    Seed(S(), seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(Next() % span));
}

float Random::value() {
    return static_cast<float>(Next() & 0x7FFFFFu) / 8388607.f;
}

float Random::Range(float a, float b) {
    const float t = value();
    return a * (1.f - t) + b * t;  // exact at both ends
}

uint64_t Random::drawCount() {
    return S().draws;
}

}  // namespace engine
