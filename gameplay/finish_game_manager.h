#pragma once
// Fills the finish screen: the coins the finished puzzle paid, the time it took, the balance,
// and the optional bonus bag.
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace board {
class PuzzleGenerator_Runtime;
}
namespace content {
class MoneyManager;
}
namespace engine {
class Text;
}

namespace gameplay {

class FinishGameManager : public engine::Component {
  public:
    engine::Ref<board::PuzzleGenerator_Runtime> generator;
    engine::Ref<content::MoneyManager> money;
    engine::Ref<engine::Text> coinsText;
    engine::Ref<engine::Text> bagCoinsText;
    engine::Ref<engine::Text> timeText;     // the time the puzzle took
    engine::Ref<engine::Text> balanceText;  // the coin balance, with what was won

    // Writes the time taken (as the clock shows it) and the balance; SetCoinsText writes what
    // was won. The bag updates the balance again when it pays.
    void ShowResult(double secondsTaken);

    // By the generator's rows: 2 -> "2", 4 -> "6", ... 14 -> "50"; other rows leave the text.
    // Filling the screen for a finished puzzle also offers that puzzle's bag again.
    void SetCoinsText();
    // 5, 10, 15, 20 or 25.
    int GenerateInt();
    // Pays one bag per finished puzzle: the bag button and its rewarded video (or a second tap
    // before the button greys out) both land here, and only the first pays.
    void AddMoneyFromGift();
    bool bagPaid() const { return bagPaid_; }

  private:
    bool bagPaid_ = false;
};

}  // namespace gameplay
