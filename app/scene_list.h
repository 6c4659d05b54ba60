#pragma once
// Every scene of the game, written once in build order and registered from this list by the app,
// the tests and the benches alike. The game opens at build index 0, the splash, unless --scene
// or --picture jumps straight to a scene.
#include <string>

namespace app {
void RegisterScenes();
std::string DefaultSceneName();  // build index 0
}  // namespace app
