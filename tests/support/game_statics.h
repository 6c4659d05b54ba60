#pragma once
// The game's statics that outlive a scene (and so a test): the coin balance, read once a run,
// and the guest's content held in memory. Including this header adds their reset to
// testsupport::ResetEngine, so each test of the game starts as a new run of it does.
#include "content/money_manager.h"
#include "server/local_server.h"
#include "tests/support/engine_reset.h"

namespace testsupport {

inline void ForgetGameStatics() {
    content::MoneyManager::_money = -1;
    Server::LocalServer::ResetMemory();
}

inline const bool kGameStaticsResetWithTheEngine = (AddResetStep(ForgetGameStatics), true);

}  // namespace testsupport
