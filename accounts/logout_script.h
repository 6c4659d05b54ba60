#pragma once
// The menu's pair of account buttons: sign in (opens the account panel) and sign out.
//
// When it starts for a signed-in player it asks the server whether the stored token is still
// an account's ("setTokenGlobal", never from the response cache): a token the server no longer
// knows (the password was changed on another device, the operator revoked it, the account was
// deleted) signs the player out here too, and `OnSignedOutByServer` lets the scene say so.
#include <functional>

#include "accounts/auth_manager.h"
#include "content/money_manager.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "server/server_talker.h"

namespace accounts {

class LogoutScript : public engine::Component {
  public:
    engine::Ref<engine::GameObject> logout;
    engine::Ref<engine::GameObject> login;
    // Makes the account panel under `parent` and returns its AuthManager (the scene's template).
    std::function<AuthManager*(engine::GameObject* parent)> loginPanel;
    engine::Ref<engine::GameObject> parent;
    engine::Ref<content::MoneyManager> moneyManager;

    engine::Event<> OnSignedOutByServer;

    void UpdateButtons();
    // Opens the account panel; nothing when one is open already.
    AuthManager* Login();
    void Logout();
    void DestroyPanels() { UpdateButtons(); }

    void Start() override;

  private:
    engine::Routine EndSession(std::string token);
    engine::Routine CheckSession();
    void shownBalanceChanged();

    Server::ServerTalker talker_;
    engine::Ref<AuthManager> panel_;
};

}  // namespace accounts
