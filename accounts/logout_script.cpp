#include "accounts/logout_script.h"

#include <utility>

#include "accounts/session.h"
#include "engine/core/log.h"
#include "engine/io/json.h"
#include "server/server_properties.h"

namespace accounts {

using Server::ServerProperties;

void LogoutScript::Start() {
    UpdateButtons();
    if (!ServerProperties::isGuest()) StartCoroutine(CheckSession());
}

void LogoutScript::UpdateButtons() {
    const bool signedIn = !ServerProperties::isGuest();
    if (engine::GameObject* o = logout.get()) o->SetActive(signedIn);
    if (engine::GameObject* o = login.get()) o->SetActive(!signedIn);
}

AuthManager* LogoutScript::Login() {
    if (AuthManager* open = panel_.get()) return open;
    if (!loginPanel) return nullptr;
    AuthManager* auth = loginPanel(parent.get());
    if (!auth) return nullptr;
    panel_ = engine::Ref<AuthManager>(auth);
    if (moneyManager) auth->money = moneyManager;
    engine::Ref<LogoutScript> self(this);
    auto refresh = [self] {
        if (LogoutScript* s = self.get()) s->DestroyPanels();
    };
    auth->OnSuccessfulAuth.AddListener(refresh);
    auth->OnTokenStored.AddListener(refresh);
    return auth;
}

void LogoutScript::shownBalanceChanged() {
    // The label shows what its manager reports; the balance itself is shared.
    if (content::MoneyManager* m = moneyManager.get()) m->moneyUpdated = true;
}

void LogoutScript::Logout() {
    const std::string token = ServerProperties::authToken();
    SignOutLocally();
    shownBalanceChanged();
    UpdateButtons();
    // The session ends on the server too, so the token is worth nothing to whoever finds it.
    // Best effort: offline, the device is signed out all the same.
    if (token != ServerProperties::kGuestToken) StartCoroutine(EndSession(token));
}

engine::Routine LogoutScript::EndSession(std::string token) {
    engine::Json body = engine::Json::object();
    body["token"] = std::move(token);
    while (talker_.isBusy) co_await engine::NextFrame();
    talker_.isBusy = true;
    StartCoroutine(talker_.PostJson("logout", std::move(body), -1, true, false));
    while (talker_.isBusy) co_await engine::NextFrame();
    if (talker_.resp.is_null()) engine::Log::Warning("Sign-out: the server could not be told");
    talker_.resp = engine::Json();
}

engine::Routine LogoutScript::CheckSession() {
    const std::string token = ServerProperties::authToken();
    engine::Json body = engine::Json::object();
    body["token"] = token;
    while (talker_.isBusy) co_await engine::NextFrame();
    talker_.isBusy = true;
    StartCoroutine(
        talker_.PostJson(ServerProperties::SetTokenAction, std::move(body), -1, true, false));
    while (talker_.isBusy) co_await engine::NextFrame();
    const engine::Json resp = std::move(talker_.resp);
    talker_.resp = engine::Json();
    // Only a fresh answer about this very token counts: offline, or signed in again meanwhile,
    // nothing changes.
    if (!SaysTokenUnknown(resp) || ServerProperties::authToken() != token) co_return;
    engine::Log::Info("The server no longer knows this device's sign-in; signing out");
    SignOutLocally();
    shownBalanceChanged();
    UpdateButtons();
    OnSignedOutByServer.Invoke();
}

}  // namespace accounts
