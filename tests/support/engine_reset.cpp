/*
 * Resets world and input, then runs the added steps, which stay listed for every later reset.
 */
#include "tests/support/engine_reset.h"

#include <utility>
#include <vector>

#include "engine/input/input.h"
#include "engine/scene/world.h"

namespace testsupport {
namespace {
// Built on first call, so static initialisers in other source files can already add steps.
std::vector<std::function<void()>>& Steps() {
    static std::vector<std::function<void()>> steps;
    return steps;
}
}  // namespace

void ResetEngine() {
    engine::World::Reset();  // the clocks too, time scale 1 included
    engine::Input::Reset();
    for (const auto& step : Steps()) step();
}

void AddResetStep(std::function<void()> step) {
    Steps().push_back(std::move(step));
}

}  // namespace testsupport
