/*
 * Tests a seeded generator reached through static calls, so its state outlives a single test and
 * each one starts with InitState. They cover replay, the bounds of both kinds of range, and the
 * count of draws.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace engine {
namespace {

TEST(CoreRandom, SameSeedReplaysTheSameSequence) {
    auto draw = [] {
        std::vector<float> v;
        // Integer and real draws alternate, so the replay covers both kinds taken from one
        // sequence.
        for (int i = 0; i < 20; ++i)
            v.push_back(i % 2 ? Random::value() : float(Random::Range(0, 1000)));
        return v;
    };
    Random::InitState(42);
    const auto a = draw();
    Random::InitState(42);
    EXPECT_EQ(draw(), a);
    Random::InitState(43);
    EXPECT_NE(draw(), a);
}

TEST(CoreRandom, IntegerRangeExcludesMax) {
    Random::InitState(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = Random::Range(-2, 3);
        EXPECT_GE(v, -2);
        EXPECT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);  // -2..2 all reached
    EXPECT_EQ(Random::Range(5, 5), 5);
    // With no integer to choose from, the first bound comes back, even when the second is smaller.
    EXPECT_EQ(Random::Range(5, 1), 5);
    EXPECT_EQ(Random::Range(0, 1), 0);
}

TEST(CoreRandom, RealRangeIncludesBothEndsInEitherOrder) {
    Random::InitState(1);
    for (int i = 0; i < 2000; ++i) {
        const float a = Random::Range(2.f, -3.f);
        EXPECT_GE(a, -3.f);
        EXPECT_LE(a, 2.f);
        const float v = Random::value();
        EXPECT_GE(v, 0.f);
        EXPECT_LE(v, 1.f);
    }
    EXPECT_FLOAT_EQ(Random::Range(4.f, 4.f), 4.f);
}

TEST(CoreRandom, DrawCountCountsDraws) {
    Random::InitState(3);
    EXPECT_EQ(Random::drawCount(), 0u);
    Random::Range(0, 10);
    Random::Range(0.f, 1.f);
    Random::value();
    EXPECT_EQ(Random::drawCount(), 3u);
    Random::Range(4, 4);  // an empty range draws nothing
    EXPECT_EQ(Random::drawCount(), 3u);
    // Seeding also sets the count back to zero.
    Random::InitState(3);
    EXPECT_EQ(Random::drawCount(), 0u);
}

}  // namespace
}  // namespace engine
