/*
 * Polls the manager on each update; the flag is lowered even when no label was found, so that
 * change is then not shown.
 */
#include "content/coin_count_updater.h"

#include <string>

#include "engine/scene/game_object.h"
#include "engine/ui/text.h"

namespace content {

void CoinCountUpdater::Update() {
    MoneyManager* manager = money.get();
    if (!manager || !manager->moneyUpdated) return;
    engine::Text* text = label ? label.get() : GetComponent<engine::Text>();
    if (text) text->text = std::to_string(MoneyManager::Money());
    manager->moneyUpdated = false;
}

}  // namespace content
