#pragma once
// The game scene's finish screen: a card beside the finished picture (below it in portrait, to
// its right in landscape) with the time taken, the coins won, the bonus bag and the balance, and
// the Play again and Leave buttons. While it shows, the camera frames the picture in the rest of
// the screen.
//
//   Finish/Card                      rounded panel with a soft shadow
//     Title                          "Puzzle complete!"
//     TimeText, CoinsText,           the four figures, each under its caption
//     BagCoinsText, BalanceText
//     BonusBag, PlayAgainButton, LeaveButton
#include <functional>

#include "scenes/share_panel.h"

namespace engine {
class GameObject;
}
namespace board {
class PuzzleGenerator_Runtime;
}
namespace content {
class MoneyManager;
}
namespace gameplay {
class GameController;
class GameMenu;
}  // namespace gameplay

namespace scenes {

struct FinishInputs {
    engine::GameObject* finishCanvas = nullptr;  // the canvas "Finish"
    gameplay::GameController* gameController = nullptr;
    gameplay::GameMenu* menu = nullptr;  // Play again is its Restart
    board::PuzzleGenerator_Runtime* generator = nullptr;
    content::MoneyManager* money = nullptr;
    std::function<void()> leaveGame;
};

// Builds the card under inputs.finishCanvas and binds it to the game controller's finish.
// Returns its share panel, for other views of the finished picture to share from.
SharePanelParts BuildFinishScreen(const FinishInputs& inputs);

// A "Share" button on `view` (above its bottom edge's button) that opens the share panel.
void AddShareButton(engine::GameObject* view, const SharePanelParts& sharing);

}  // namespace scenes
