#include "gameplay/finish_game_manager.h"

#include <string>

#include "board/puzzle_generator.h"
#include "content/money_manager.h"
#include "engine/core/random.h"
#include "engine/scene/game_object.h"
#include "engine/ui/text.h"
#include "gameplay/runtime_generation.h"
#include "server/server_properties.h"

namespace gameplay {

void FinishGameManager::SetCoinsText() {
    if (!coinsText) return;
    coinsText->fontStyle = engine::FontStyle::Bold;
    if (!generator) return;
    const int pieces = PiecesForRows(generator->rows);
    if (pieces == 0) return;
    coinsText->text = std::to_string(Server::ServerProperties::WinPrice.at(pieces));
}

int FinishGameManager::GenerateInt() {
    return 5 * engine::Random::Range(1, 6);
}

void FinishGameManager::AddMoneyFromGift() {
    const int v = GenerateInt();
    content::MoneyManager* m = money.get();
    if (!m) m = engine::GameObject::FindObjectOfType<content::MoneyManager>();
    if (m) m->IncrementMoney(v);
    if (bagCoinsText) {
        bagCoinsText->text = std::to_string(v);
        bagCoinsText->fontStyle = engine::FontStyle::Bold;
    }
}

}  // namespace gameplay
