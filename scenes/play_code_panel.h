#pragma once
// "Play a code" over the home screen: a field for a friend's puzzle code, Paste and Play, and a
// line that says why a code cannot be played. Play finds and downloads the picture
// (content::PuzzleCodeController) and then `play` loads the game, which cuts the same puzzle.
//
//   PlayCodePanel/Card
//     Title, Hint, CodeField, Message
//     PasteButton, PlayButton, CloseButton
#include <functional>

namespace engine {
class GameObject;
}

namespace scenes {

// Builds the (hidden) panel under `canvas`.
engine::GameObject* BuildPlayCodePanel(engine::GameObject* canvas, std::function<void()> play);

}  // namespace scenes
