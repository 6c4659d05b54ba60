/*
 * Checks which source ClockSeed takes its value from. Each table row sets or clears both the
 * environment variable and the pin before asking, so no row inherits them from the one before.
 * Rows without an expected value only require a result in [0, 1000). Teardown clears both sources
 * again, so they do not reach the next test.
 */
#include "board/board_random.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/log.h"

namespace board {
namespace {

class ClockSeedTest : public ::testing::Test {
  protected:
    void TearDown() override {
        PinClockSeed(std::nullopt);
        ::unsetenv("TESSELLAR_CLOCK_SEED");
    }
};

TEST_F(ClockSeedTest, APinInTheProcessWinsOverTheEnvironmentWhichWinsOverTheClock) {
    struct Case {
        const char* env;  // nullptr: unset
        std::optional<int> pin;
        std::optional<int> expected;  // nullopt: the clock's millisecond
    } cases[] = {
        {nullptr, std::nullopt, std::nullopt},
        {"250", std::nullopt, 250},
        {"250", 7, 7},
        {nullptr, 7, 7},
        {"12ab", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    engine::LogCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        if (c.env)
            ::setenv("TESSELLAR_CLOCK_SEED", c.env, 1);
        else
            ::unsetenv("TESSELLAR_CLOCK_SEED");
        PinClockSeed(c.pin);
        const int seed = ClockSeed();
        if (c.expected) {
            EXPECT_EQ(seed, *c.expected);
        } else {
            EXPECT_GE(seed, 0);
            EXPECT_LT(seed, 1000);
        }
    }
    // One capture spans the whole table, so this shows that some row logged the warning, not which
    // one.
    EXPECT_TRUE(capture.Contains("TESSELLAR_CLOCK_SEED is not a whole number"));
}

}  // namespace
}  // namespace board
