#pragma once
// The game scene "TestScene": the generator on the main camera, the game controller with its
// set-up (disabled until the puzzle exists), the set-up screen (piece-count carousel, shape
// buttons, rotation switch, start button, loading and failure panels), and the canvases "Game",
// "Pause" and "Finish". The picture comes from the preference "Path".
#include <functional>
#include <string>

namespace scenes {

inline constexpr const char* kTestSceneName = "TestScene";

void BuildTestScene();
// Where the failure panel's Back leads while there is no menu to go back to: a picture that can
// be played instead (the app's demo picture), as a "file://" URL; empty when there is none, and
// Back returns to the set-up screen.
void SetFallbackPicture(std::function<std::string()> provider);
// Registers "TestScene" with the scene manager (once).
void RegisterTestScene();

}  // namespace scenes
