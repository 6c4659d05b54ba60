/*
 * Resets the stored token, cached answers and shared balance to the guest state, and recognises
 * the two reply shapes that mean an unknown token, reading any other shape as no.
 */
#include "accounts/session.h"

#include "content/money_manager.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "server/local_server.h"
#include "server/server_talker.h"

namespace accounts {

void SignOutLocally() {
    engine::Prefs::DeleteKey("authToken");
    engine::Prefs::Save();
    Server::ServerTalker::invalidateAll();
    Server::LocalServer guest(engine::Files::persistentDataPath());
    guest.LoadLocalData();
    // Read only after LoadLocalData, so the total is the one just loaded from the guest's local
    // data.
    content::MoneyManager::_money = guest.Money();
}

bool SaysTokenUnknown(const engine::Json& resp) {
    if (!resp.is_object()) return false;
    const auto result = resp.find("result");
    if (result == resp.end()) return false;
    if (result->is_string()) return result->get<std::string>() == "unknown token";
    if (!result->is_object()) return false;
    const auto type = result->find("errorType");
    return type != result->end() && type->is_string() &&
           type->get<std::string>() == "token_is_incorrect";
}

}  // namespace accounts
