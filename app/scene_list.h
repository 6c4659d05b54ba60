#pragma once
// Every scene of the game, registered in build order. The first one starts when no --scene is
// given; game scenes are added here ahead of the demo as they are built.
#include <string>

namespace app {
void RegisterScenes();
std::string DefaultSceneName();  // build index 0
}  // namespace app
