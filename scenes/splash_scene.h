#pragma once
// "Splash", build index 0: the Tessellar emblem and the game's name fade in, hold and fade out
// on the themed ground, then "Start" follows.

namespace engine {
class GameObject;
}

namespace scenes {

inline constexpr const char* kSplashSceneName = "Splash";

void BuildSplashScene();
void RegisterSplashScene();

// The logo, `side` canvas units square, with the name under it, centred in `parent` at `y`
// (canvas units). The name follows the logo's alpha. Returns the logo's object.
engine::GameObject* AddLogoWithName(engine::GameObject* parent, float y, float side);

}  // namespace scenes
