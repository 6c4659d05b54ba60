/*
 * Drives the static frame clock through Reset and BeginFrame, checking that timeScale shrinks game
 * time but leaves the unscaled counters alone, and that realtimeSinceStartup does not run
 * backwards.
 */
#include "engine/core/time.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(CoreTime, BeginFrameScalesGameTimeOnly) {
    Time::Reset();
    Time::BeginFrame(0.1);
    EXPECT_DOUBLE_EQ(Time::time, 0.1);
    EXPECT_FLOAT_EQ(Time::deltaTime, 0.1f);
    EXPECT_EQ(Time::frameCount, 1);
    Time::timeScale = 0.5f;
    // Half scale adds 0.1 * 0.5 = 0.05 to the 0.1 already there, hence 0.15.
    Time::BeginFrame(0.1);
    EXPECT_DOUBLE_EQ(Time::time, 0.15);
    EXPECT_FLOAT_EQ(Time::deltaTime, 0.05f);
    Time::timeScale = 0;
    Time::BeginFrame(0.1);
    EXPECT_DOUBLE_EQ(Time::time, 0.15);
    EXPECT_FLOAT_EQ(Time::deltaTime, 0);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 0.1f);
    EXPECT_NEAR(Time::unscaledTime, 0.3, 1e-12);
    EXPECT_EQ(Time::frameCount, 3);
    Time::Reset();
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_EQ(Time::frameCount, 0);
}

TEST(CoreTime, RealtimeRuns) {
    const double a = Time::realtimeSinceStartup();
    EXPECT_GE(a, 0);
    EXPECT_GE(Time::realtimeSinceStartup(), a);
}

}  // namespace
}  // namespace engine
