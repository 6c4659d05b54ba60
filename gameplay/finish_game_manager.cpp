/*
 * Fills the finish screen's labels and pays the optional bonus bag, skipping whatever label is not
 * set. SetCoinsText turns the generator's rows into a piece count and looks up its price, and it
 * also clears bagPaid_, the flag that AddMoneyFromGift checks and sets. Call SetCoinsText once per
 * finished puzzle, because each call makes another bag payable.
 */
#include "gameplay/finish_game_manager.h"

#include <string>

#include "board/puzzle_generator.h"
#include "content/money_manager.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/game_object.h"
#include "engine/ui/text.h"
#include "gameplay/game_controller.h"
#include "gameplay/runtime_generation.h"
#include "server/server_properties.h"

namespace gameplay {

void FinishGameManager::SetCoinsText() {
    // Cleared before the early returns, so the bag is offered again even without a label or
    // generator.
    bagPaid_ = false;
    if (!coinsText) return;
    coinsText->fontStyle = engine::FontStyle::Bold;
    if (!generator) return;
    const int pieces = PiecesForRows(generator->rows);
    if (pieces == 0) return;
    coinsText->text = std::to_string(Server::ServerProperties::WinPrice.at(pieces));
}

void FinishGameManager::ShowResult(double secondsTaken) {
    if (timeText) timeText->text = GameController::FormatClock(secondsTaken);
    if (balanceText) balanceText->text = std::to_string(content::MoneyManager::Money());
}

int FinishGameManager::GenerateInt() {
    // Range leaves out its upper bound for integers: the factor is 1 to 5, the top 5 * 5 = 25.
    return 5 * engine::Random::Range(1, 6);
}

void FinishGameManager::AddMoneyFromGift() {
    if (bagPaid_) return;
    content::MoneyManager* m = money.get();
    if (!m) m = engine::GameObject::FindObjectOfType<content::MoneyManager>();
    if (!m) {
        // Showing coins that reach no balance would tell the player they were paid.
        engine::Log::Error("Tessellar::FinishGameManager: no coin manager to pay the bonus bag");
        return;
    }
    // Set only once a manager is found, so a failed attempt can be repeated.
    bagPaid_ = true;
    const int v = GenerateInt();
    m->IncrementMoney(v);
    if (bagCoinsText) {
        bagCoinsText->text = std::to_string(v);
        bagCoinsText->fontStyle = engine::FontStyle::Bold;
    }
    if (balanceText) balanceText->text = std::to_string(content::MoneyManager::Money());
}

}  // namespace gameplay
