#pragma once
// The game scene's toolbars and the buttons of its pause and hints panels. The game scene
// builder (test_scene.cpp) makes the canvases and panels and calls these to fill them; every
// button is bound to the GameMenu handlers of its layout.
//
// Three layouts, each a GameMenu on its own toolbar object, switched by the screen:
//   portrait phone     "ToolBar"                  bar along the top, bottom bar at the bottom
//   landscape phone    "ToolBarHorizontal"        bar along the left edge
//   landscape tablet   "ToolBarHorizontalTablet"  bar along the left edge, larger buttons
// Buttons per bar: pause, undo, shuffle, assemble (gather into the tray), grid, border, view
// (guide picture), themes (opens "ThemesPanel"), fit (the camera back to the whole board), hint
// (with its counter badge); the clock text sits on the bar. Every button lies in the bar's strip.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "scenes/scene_kit.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace engine
namespace content {
class MoneyManager;
}
namespace gameplay {
class CameraController;
class GameController;
class GameMenu;
}  // namespace gameplay

namespace scenes {

// Every triple below is in ScreenLayout order: portrait phone, landscape phone, landscape tablet.

struct ToolbarInputs {
    engine::GameObject* gameCanvas = nullptr;     // the canvas "Game" (toolbars go under it)
    engine::GameObject* notMoneyPanel = nullptr;  // the not-enough-money panel, if any
    gameplay::GameController* gameController = nullptr;
    content::MoneyManager* money = nullptr;
    gameplay::CameraController* cameraController = nullptr;
    // Folder of theme backgrounds under the built-in resources; empty: plain colour themes only.
    std::string themesFolder = "Backgrounds";
};

struct ToolbarParts {
    std::array<gameplay::GameMenu*, 3> menus{};
    std::array<engine::GameObject*, 3> bars{};          // the toolbar objects
    std::array<engine::GameObject*, 3> timerObjects{};  // for the game controller's clock triple
    std::array<engine::Text*, 3> timerTexts{};
    std::array<engine::Text*, 3> hintCounters{};  // counter -> badge -> hint button
    std::array<engine::Button*, 3> pauseButtons{};
    std::array<engine::Button*, 3> undoButtons{};  // greyed while there is nothing to undo
    std::array<engine::Image*, 3> bottoms{};       // the bottom bars whose colour the player picks
    engine::GameObject* themesPanel = nullptr;     // "ThemesPanel" (a Panel, hidden)
};

// Builds the three toolbars under inputs.gameCanvas and the themes panel "ThemesPanel". A
// LayoutSwitch on the canvas shows the bar of the screen's layout each frame.
ToolbarParts BuildToolbars(const ToolbarInputs& inputs);

// Continue, restart and leave buttons of the pause panel (the card on the canvas "Pause"), bound to
// menu's Continue, Restart and leaveGame.
void BuildPauseButtons(engine::GameObject* pausePanel, gameplay::GameMenu* menu,
                       std::function<void()> leaveGame);

// The offer line, the buy button (GameMenu::BuyHints) and a close button of "HintsPanel",
// and the close button of the not-enough-money panel (GameMenu::HideNotMoneyPanel).
void BuildHintsPanelButtons(engine::GameObject* hintsPanel, engine::GameObject* notMoneyPanel,
                            gameplay::GameMenu* menu);

}  // namespace scenes
