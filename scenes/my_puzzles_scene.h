#pragma once
// The My puzzles screen "MyPuzzles": two tabs, the finished puzzles with their time and the
// unfinished ones with their percentage, each a picture panel that replays or resumes the game;
// Edit shows a selection mark on every panel and the edit bar with the count, and Delete asks
// before it removes the selected games. Back returns to the screen it came from.
namespace scenes {

inline constexpr const char* kMyPuzzlesSceneName = "MyPuzzles";

void BuildMyPuzzlesScene();
void RegisterMyPuzzlesScene();

}  // namespace scenes
