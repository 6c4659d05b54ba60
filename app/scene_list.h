#pragma once
// Every scene of the game, written once in build order and registered from this list by the app,
// the tests and the benches alike. The game opens the game scene unless --scene names another.
#include <string>

namespace app {
void RegisterScenes();
std::string DefaultSceneName();  // build index 0
}  // namespace app
