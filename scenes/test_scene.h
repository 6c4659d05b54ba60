#pragma once
// The game scene "TestScene": the generator on the main camera, the game controller with its
// set-up (disabled until the puzzle exists), the set-up screen (piece-count carousel, shape
// buttons, rotation switch, start button, loading and failure panels), and the canvases "Game",
// "Pause" and "Finish". The picture comes from the preference "Path".
namespace scenes {

inline constexpr const char* kTestSceneName = "TestScene";

void BuildTestScene();
// Registers "TestScene" with the scene manager (once).
void RegisterTestScene();

}  // namespace scenes
