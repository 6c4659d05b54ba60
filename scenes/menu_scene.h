#pragma once
// The home screen "Menu": the logo, the coin balance and the settings button in the header, a
// slot for the account buttons, the catalogue's swipe pages, the entries for My puzzles, own
// photos and gifts, a "continue" card for the game left unfinished, the built-in pictures (they
// play with no connection), and the music, sound and (on a desktop) quit buttons.
//
// Nothing leads nowhere: an entry shows only when its scene is registered, the settings button
// only when "Settings" is, and the page container only when it has pages.
#include <functional>
#include <string>

namespace engine {
class GameObject;
}

namespace scenes {

inline constexpr const char* kMenuSceneName = "Menu";

// The scenes the menu's entries open, in the order they are shown.
inline constexpr const char* kMenuEntryScenes[] = {"MyPuzzles", "Import", "Gifts"};

void BuildMenuScene();
// Registers "Menu" with the scene manager (once).
void RegisterMenuScene();

// A page of the swipe container, made each time the menu is built: `make` fills the page object
// (a full-size rectangle named `name`). The catalogue adds its pages this way.
using MenuPageMaker = std::function<void(engine::GameObject* page)>;
void AddMenuPage(const std::string& name, MenuPageMaker make);
void ClearMenuPages();

}  // namespace scenes
