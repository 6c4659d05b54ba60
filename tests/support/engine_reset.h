#pragma once
// One place that puts the engine's process-wide state back the way a fresh start finds it: no
// objects, scenes, routines, delayed calls or destroys, clocks at zero and running, no input
// held. The scene registry stays, as a build's scene list does. Game modules whose statics
// outlive a test (the coin balance) add a step here from their own support header.
#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

void ResetEngine();
// Runs after the engine's own reset, in the order added; for the game's shared statics.
void AddResetStep(std::function<void()> step);

// The base of a test fixture that starts from a reset engine and leaves one behind. A fixture
// that overrides SetUp/TearDown calls these first: members it holds then outlive the objects
// torn down here.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngine(); }
    void TearDown() override { ResetEngine(); }
};

}  // namespace testsupport
