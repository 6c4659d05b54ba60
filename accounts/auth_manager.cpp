/*
 * Turns presses on the account panel into server requests and moves a guest's progress into the
 * account after sign-in. A button method checks the typed input first and, if it passes, starts a
 * coroutine; the social providers reach the same stage through their callbacks. The sign-in
 * variants differ only in request body and SignIn record, and meet in SignInOnline, which stores
 * the token before SyncSettings uses it. Requests share one serverTalker, so Ask queues them and
 * the caller takes the answer out of resp. Awake must have run before GoogleLogin, which
 * dereferences the configuration filled there.
 */
#include "accounts/auth_manager.h"

#include <functional>
#include <utility>

#include "accounts/session.h"
#include "content/money_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "server/json_values.h"
#include "server/server_properties.h"

namespace accounts {
namespace {

using engine::Json;
using Server::ServerProperties;

constexpr const char* kSyncFailed = "Progress synchronization failed!";

// The language sent with requests falls back to "en" until a preference has been saved.
std::string language() {
    return engine::Prefs::HasKey("Language") ? engine::Prefs::GetString("Language") : "en";
}

// An unassigned or vanished input field reads as empty text, so the callers' checks for empty
// input cover that case too.
std::string textOf(const engine::Ref<engine::InputField>& f) {
    engine::InputField* field = f.get();
    return field ? field->text() : std::string();
}

bool plausibleEmail(const std::string& email) {
    return !email.empty() && email.find('.') != std::string::npos &&
           email.find('@') != std::string::npos;
}

void mark(const engine::Ref<AuthorizationUIController>& frame) {
    if (AuthorizationUIController* f = frame.get()) f->ErrorStatus();
}

// Writes a failure in the error colour; tell below is the counterpart for good news. Both do
// nothing when the page has no message line.
void say(const engine::Ref<AuthorizationText>& line, const std::string& text) {
    if (AuthorizationText* l = line.get()) l->ErrorStatus(text);
}

void tell(const engine::Ref<AuthorizationText>& line, const std::string& text) {
    if (AuthorizationText* l = line.get()) l->InfoStatus(text);
}

// The payload of an envelope ({"result": P}); null when there is none.
Json payloadOf(const Json& resp) {
    // For {"result": {"result": true, "value": "T"}} this returns the inner object, on which
    // succeeded and member then work. A null return is how the flows recognise that no usable
    // answer came.
    if (!resp.is_object()) return Json();
    const auto it = resp.find("result");
    return it == resp.end() ? Json() : *it;
}

// A missing member and one that is not a string both give an empty string, so callers can compare
// or display the value without checking its type.
std::string member(const Json& p, const char* name) {
    if (!p.is_object()) return {};
    const auto it = p.find(name);
    return it != p.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a real boolean true counts; 1 or "true" is a failure. It is applied to the inner payload in
// the account flows, but to the whole response in SyncSettings, where "result" itself holds the
// boolean.
bool succeeded(const Json& p) {
    if (!p.is_object()) return false;
    const auto it = p.find("result");
    return it != p.end() && it->is_boolean() && it->get<bool>();
}

// Works on text rather than a number so that leading zeros count: "0042" passes, "42" and "00421"
// do not.
bool isFourDigits(const std::string& s) {
    if (s.size() != 4) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// Locks the manager's buttons while one flow runs, however it ends (finished, or destroyed
// with the panel).
class FlowLock {
  public:
    explicit FlowLock(AuthManager* m) : manager_(m) {
        // Flows are counted, not flagged: the first one in locks the buttons (0 to 1) and the last
        // one out unlocks them (1 to 0), so an overlapping flow that ends early does not release
        // them for the other.
        if (m->flows_++ == 0) m->lockButtons(true);
    }
    FlowLock(const FlowLock&) = delete;
    FlowLock& operator=(const FlowLock&) = delete;
    ~FlowLock() {
        // The manager may be gone by the time a coroutine frame is torn down, so it is looked up
        // through the Ref and the count is left alone when there is none.
        AuthManager* m = manager_.get();
        if (m && --m->flows_ == 0) m->lockButtons(false);
    }

  private:
    engine::Ref<AuthManager> manager_;
};

// How one sign-in action differs from the others.
struct AuthManager::SignIn {
    // Server action name, sent through Ask and repeated in the log when a successful answer has no
    // token.
    std::string action;
    // Payload member that holds the token: "value" for e-mail and Apple, "token" for Google and
    // Facebook.
    std::string tokenMember;
    // Message line of the page the player started from, so a failure shows up where it can be
    // read.
    engine::Ref<AuthorizationText> line;
    // Marks the frames the failure names; the message is shown by the caller.
    std::function<void(const std::string& errorType)> onFailure;
};

void AuthManager::Awake() {
    services::FacebookLogin& fb = services::FacebookLogin::Current();
    // The SDK can already be initialised when another manager awakes; then only the activation is
    // repeated.
    if (fb.IsInitialized()) {
        fb.ActivateApp();
    } else {
        fb.Init(
            [](bool initialised) {
                if (initialised)
                    services::FacebookLogin::Current().ActivateApp();
                else
                    engine::Log::Warning("Failed to Initialize the Facebook SDK");
            },
            [](bool gameShown) { engine::Time::timeScale = gameShown ? 1.f : 0.f; });
    }
    // The configuration is static and shared by all managers, so only the first Awake fills it and
    // later ones keep what is there.
    if (!configuration) {
        services::GoogleSignInConfiguration c;
        c.webClientId = ServerProperties::googleClientID();
        c.requestEmail = true;
        c.requestIdToken = true;
        configuration = c;
    }
}

void AuthManager::Start() {
    // Replaces whatever local() may have created earlier with a fresh object loaded from the same
    // path.
    localServ.emplace(engine::Files::persistentDataPath());
    localServ->LoadLocalData();
    // Create can yield null, and that null is what hides the Apple buttons here and makes
    // AppleLogin return at once.
    appleAuthManager = services::AppleSignIn::Create();
    for (const engine::Ref<engine::GameObject>& b : appleButtons)
        if (engine::GameObject* go = b.get()) go->SetActive(appleAuthManager != nullptr);
}

void AuthManager::Update() {
    // The providers report only from their Update, so results arrive here, on the main thread.
    services::GoogleSignIn::Current().Update();
    services::FacebookLogin::Current().Update();
    if (appleAuthManager) appleAuthManager->Update();
}

// Creates and loads the guest's store on demand, so a synchronisation does not depend on Start
// having run first.
Server::LocalServer& AuthManager::local() {
    if (!localServ) {
        localServ.emplace(engine::Files::persistentDataPath());
        localServ->LoadLocalData();
    }
    return *localServ;
}

// The component is added on the first synchronisation and reused by later ones; it is added again
// only if the Ref has become empty.
content::MoneyManager& AuthManager::coins() {
    // A manager of the synchronisation's own: the scene's manager feeds a coin label, which
    // clears its "updated" flag every frame and would hide the confirmations waited for here.
    if (!syncMoney_)
        syncMoney_ =
            engine::Ref<content::MoneyManager>(gameObject()->AddComponent<content::MoneyManager>());
    return *syncMoney_;
}

// Raising the flag on the scene's manager is enough to refresh its label: the balance is static,
// so the value obtained by the synchronisation's own manager is the one it shows.
void AuthManager::showBalance() {
    if (content::MoneyManager* shown = money.get()) shown->moneyUpdated = true;
}

void AuthManager::lockButtons(bool locked) {
    for (const engine::Ref<engine::Selectable>& b : flowButtons)
        if (engine::Selectable* s = b.get()) s->setInteractable(!locked);
}

// ---- the buttons ----

void AuthManager::Login() {
    // Both texts are copied before the coroutine starts, so later typing cannot alter a request
    // under way.
    const std::string email = textOf(loginEmailField);
    const std::string pass = textOf(loginPassField);
    // Empty fields are only marked, without a message; the message line is used for an address
    // that is filled in but implausible.
    if (email.empty()) return mark(loginEmail);
    if (pass.empty()) return mark(loginPass);
    if (plausibleEmail(email)) {
        StartCoroutine(LoginOnline(email, pass));
    } else {
        mark(loginEmail);
        say(loginErrorBox, badEmailMessage);
    }
}

void AuthManager::Register() {
    const std::string email = textOf(regEmailField);
    const std::string pass = textOf(regPassField);
    if (email.empty()) return mark(regEmail);
    // An empty password and a mismatch mark the same two frames, but only the mismatch gets a
    // message. Comparing with the confirmation here matters because the confirmation is never sent
    // to the server.
    if (pass.empty() || pass != textOf(regPassConfirmField)) {
        mark(regPass);
        mark(regPassConfirm);
        if (!pass.empty()) say(regErrorBox, passwordsDifferMessage);
        return;
    }
    if (plausibleEmail(email)) {
        StartCoroutine(RegisterOnline(email, pass));
    } else {
        mark(regEmail);
        say(regErrorBox, badEmailMessage);
    }
}

void AuthManager::SendEmail() {
    const std::string email = textOf(forgotEmailField);
    if (plausibleEmail(email)) {
        StartCoroutine(SendEmailOnline(email));
    } else {
        mark(forgotEmail);
        // An empty address is marked without a message, as on the other pages.
        if (!email.empty()) say(forgotErrorBox, badEmailMessage);
    }
}

void AuthManager::VerifyCode() {
    ResetPasswordCodeField* field = resetCode.get();
    if (!field) return;
    // The text must be copied first, because ErrorStatus below empties the input field.
    const std::string typed = field->text();
    // Only the server knows the code; here it must at least be one, as typed.
    const bool accepted = isFourDigits(typed);
    // Called for good and bad codes alike, since it clears the cells. An accepted code then has
    // the marks taken off by DefaultStatus, while a refused one keeps them.
    field->ErrorStatus();
    if (accepted) {
        restoreCode = typed;
        field->DefaultStatus();
        OnSuccessfulCodeEnter.Invoke();
    } else {
        // A full row of cells deactivates the hidden input, so focus has to be given back before
        // the player can type again.
        field->Activate();
    }
}

void AuthManager::ChangePass() {
    // The two fields are checked one at a time so that only the empty one is marked; both are
    // marked when they differ.
    const std::string pass = textOf(changePassField);
    const std::string again = textOf(changePassConfirmField);
    if (pass.empty()) return mark(changePass);
    if (again.empty()) return mark(changePassConfirm);
    if (pass != again) {
        mark(changePass);
        mark(changePassConfirm);
        say(changeErrorBox, passwordsDifferMessage);
        return;
    }
    // The address is read from the recovery page's field, which must still hold what the player
    // entered there; the code travels separately in restoreCode.
    StartCoroutine(ChangePassOnline(textOf(forgotEmailField), pass));
}

void AuthManager::DeleteAccount() {
    // A guest has no account on the server, so there is nothing to request.
    if (ServerProperties::isGuest()) return;
    // An empty password is sent as it is, because accounts made through a social provider have
    // none to give; the server decides whether it was needed.
    StartCoroutine(DeleteAccountOnline(textOf(deletePassField)));
}

// ---- the request handshake ----

engine::Routine AuthManager::Ask(std::string action, Json body) {
    while (serverTalker.isBusy) co_await engine::NextFrame();
    // Nothing suspends between the wait above and this assignment, so of several flows waiting for
    // the talker only one can claim it; the others see it busy and keep waiting.
    serverTalker.isBusy = true;
    // PostJson runs as its own coroutine, and the loop below ends only when isBusy is cleared. The
    // caller then finds the answer in serverTalker.resp and should empty it before the next
    // request.
    StartCoroutine(serverTalker.PostJson(std::move(action), std::move(body), -1, true, false));
    while (serverTalker.isBusy) co_await engine::NextFrame();
}

// ---- signing in ----

engine::Routine AuthManager::SignInOnline(SignIn how, Json body) {
    // Lives in the coroutine's frame, so the buttons stay locked through the request and the
    // synchronisation and are released on each co_return.
    FlowLock lock(this);
    co_await Ask(how.action, std::move(body));
    const Json p = payloadOf(serverTalker.resp);
    // Emptied once copied, so a later request that ends without an answer cannot be mistaken for
    // having received this one.
    serverTalker.resp = Json();
    if (!p.is_object()) {
        say(how.line, offlineMessage);
        co_return;
    }
    if (!succeeded(p)) {
        // The callback is empty for the social sign-ins, which have no input frames to mark;
        // calling an empty std::function would throw.
        if (how.onFailure) how.onFailure(member(p, "errorType"));
        say(how.line, member(p, "message"));
        co_return;
    }
    const std::string token = member(p, how.tokenMember.c_str());
    // An empty or guest token names no account. Storing it would announce a sign-in while the
    // player stayed a guest, so it is treated like a missing answer.
    if (token.empty() || token == ServerProperties::kGuestToken) {
        engine::Log::Warning("The answer to \"" + how.action + "\" carries no token");
        say(how.line, offlineMessage);
        co_return;
    }
    // Stored before SyncSettings runs, because the requests made there read authToken() to say
    // whose progress is being updated.
    ServerProperties::setAuthToken(token);
    OnTokenStored.Invoke();

    co_await SyncSettings();
    // A failed synchronisation does not undo the sign-in: the token stays stored and
    // OnSuccessfulAuth is not raised.
    if (syncStatus)
        OnSuccessfulAuth.Invoke();
    else
        say(how.line, kSyncFailed);
}

engine::Routine AuthManager::LoginOnline(std::string login, std::string pass) {
    Json body = Json::object();
    body["email"] = login;
    body["password"] = pass;
    body["languages"] = language();
    // The failure callback runs after the server has answered, so it holds a Ref and checks it
    // rather than capturing a bare this.
    engine::Ref<AuthManager> self(this);
    SignIn how{ServerProperties::authLoginAction, "value", loginErrorBox,
               [self](const std::string& type) {
                   AuthManager* m = self.get();
                   if (!m) return;
                   // Error types not listed here mark no frame; SignInOnline still shows the
                   // server's message.
                   if (type == "mail_is_incorrect") mark(m->loginEmail);
                   // The server's one answer for an unknown e-mail and a wrong password.
                   if (type == "password_is_incorrect" || type == "wrong_credentials")
                       mark(m->loginPass);
               }};
    co_await SignInOnline(std::move(how), std::move(body));
}

engine::Routine AuthManager::RegisterOnline(std::string login, std::string pass) {
    Json body = Json::object();
    body["email"] = login;
    body["password"] = pass;
    body["languages"] = language();
    engine::Ref<AuthManager> self(this);
    SignIn how{ServerProperties::authRegAction, "value", regErrorBox,
               [self](const std::string& type) {
                   AuthManager* m = self.get();
                   if (!m) return;
                   if (type == "mail_is_already_taken" || type == "mail_is_incorrect")
                       mark(m->regEmail);
                   // The password was typed twice on this page, so both frames are marked, unlike
                   // on the login page.
                   if (type == "password_is_incorrect") {
                       mark(m->regPass);
                       mark(m->regPassConfirm);
                   }
               }};
    co_await SignInOnline(std::move(how), std::move(body));
}

engine::Routine AuthManager::googleSignIn(std::string IdToken, bool InvokeFromRegistration) {
    Json body = Json::object();
    body["id_token"] = IdToken;
    body["client_id"] = ServerProperties::googleClientID();
    body["languages"] = language();
    SignIn how{ServerProperties::authGoogleAction,
               "token",
               InvokeFromRegistration ? regErrorBox : loginErrorBox,
               {}};
    co_await SignInOnline(std::move(how), std::move(body));
}

engine::Routine AuthManager::AppleLoginOnline(std::string identityToken,
                                              bool InvokeFromRegistration) {
    Json body = Json::object();
    body["id_token"] = identityToken;
    SignIn how{ServerProperties::authAppleAction,
               "value",
               InvokeFromRegistration ? regErrorBox : loginErrorBox,
               {}};
    co_await SignInOnline(std::move(how), std::move(body));
}

engine::Routine AuthManager::FBLoginOnline(std::string TokenString, bool InvokeFromRegistration) {
    Json body = Json::object();
    body["token"] = TokenString;
    body["languages"] = language();
    SignIn how{ServerProperties::authFBAction,
               "token",
               InvokeFromRegistration ? regErrorBox : loginErrorBox,
               {}};
    co_await SignInOnline(std::move(how), std::move(body));
}

// ---- the social providers' results ----

void AuthManager::GoogleLogin(bool InvokeFromRegistration) {
    services::GoogleSignIn& google = services::GoogleSignIn::Current();
    // A copy is adjusted, which leaves the shared static configuration as Awake built it.
    services::GoogleSignInConfiguration c = *configuration;
    c.useGameSignIn = false;
    c.requestIdToken = true;
    google.SetConfiguration(c);
    engine::Log::Info("Calling SignIn");
    // The result handler receives only the task, so the page to report on is remembered here. The
    // Apple and Facebook callbacks capture it instead.
    LastInvokedFromRegistration = InvokeFromRegistration;
    engine::Ref<AuthManager> self(this);
    google.SignIn([self](const services::GoogleSignInResult& task) {
        if (AuthManager* m = self.get()) m->OnGoogleAuthenticationFinished(task);
    });
}

void AuthManager::OnGoogleAuthenticationFinished(const services::GoogleSignInResult& task) {
    const engine::Ref<AuthorizationText>& line =
        LastInvokedFromRegistration ? regErrorBox : loginErrorBox;
    using Outcome = services::GoogleSignInResult::Outcome;
    switch (task.outcome) {
        case Outcome::Faulted:
            // Only the first error is shown, with its status name; when the list is empty the
            // general error text takes its place.
            if (!task.errors.empty())
                say(line, "Error: " + std::string(services::StatusCodeName(task.errors[0].status)) +
                              " " + task.errors[0].message);
            else
                say(line, "Error: " + task.errorText);
            return;
        case Outcome::Cancelled:
            say(line, "Error: canceled");
            return;
        case Outcome::Done:
            StartCoroutine(googleSignIn(task.idToken, LastInvokedFromRegistration));
            return;
    }
}

void AuthManager::AppleLogin(bool InvokeFromRegistration) {
    if (!appleAuthManager) return;
    services::AppleLoginArgs args;
    args.requestEmail = true;
    args.requestFullName = true;
    engine::Ref<AuthManager> self(this);
    appleAuthManager->LoginWithAppleId(
        args,
        [self, InvokeFromRegistration](const std::string& credential) {
            if (AuthManager* m = self.get())
                m->OnAppleCredential(credential, InvokeFromRegistration);
        },
        [self, InvokeFromRegistration](services::AppleAuthorizationErrorCode code) {
            if (AuthManager* m = self.get())
                say(InvokeFromRegistration ? m->regErrorBox : m->loginErrorBox,
                    "Error:" + std::string(services::ErrorCodeName(code)));
        });
}

void AuthManager::OnAppleCredential(const std::string& credential, bool InvokeFromRegistration) {
    // With exceptions turned off, malformed text gives a value that is not an object. Identity
    // then stays empty and ends in the same message as a credential that lacks the token.
    const Json c = Json::parse(credential, nullptr, false);
    std::string identity;
    if (c.is_object())
        if (auto outer = c.find("_appleIdCredential"); outer != c.end() && outer->is_object())
            if (auto it = outer->find("_base64IdentityToken");
                it != outer->end() && it->is_string())
                identity = it->get<std::string>();
    if (identity.empty()) {
        say(InvokeFromRegistration ? regErrorBox : loginErrorBox, "Apple parse failed");
        return;
    }
    // Sent as the platform gave it: the server reads it as the JWT or base64-encoded.
    StartCoroutine(AppleLoginOnline(identity, InvokeFromRegistration));
}

void AuthManager::FBLogin(bool InvokeFromRegistration) {
    engine::Ref<AuthManager> self(this);
    services::FacebookLogin::Current().LogInWithReadPermissions(
        {"public_profile", "email"},
        [self, InvokeFromRegistration](const services::FacebookLoginResult&) {
            AuthManager* m = self.get();
            if (!m) return;
            services::FacebookLogin& fb = services::FacebookLogin::Current();
            // The login state decides, not the result passed in: without a logged-in session the
            // attempt is reported as cancelled and no request is sent.
            if (fb.IsLoggedIn()) {
                m->StartCoroutine(m->FBLoginOnline(fb.AccessToken(), InvokeFromRegistration));
                return;
            }
            engine::Log::Info("User cancelled login");
            say(InvokeFromRegistration ? m->regErrorBox : m->loginErrorBox, "Error: cancelled");
        });
}

// ---- recovery ----

engine::Routine AuthManager::SendEmailOnline(std::string login) {
    FlowLock lock(this);
    Json body = Json::object();
    body["email"] = login;
    body["languages"] = language();
    co_await Ask(ServerProperties::authForgotEmailAction, std::move(body));
    const Json p = payloadOf(serverTalker.resp);
    serverTalker.resp = Json();
    // Only a null payload counts as no connection here, so an answer of another type is not
    // reported as being offline.
    if (p.is_null()) {
        say(forgotErrorBox, offlineMessage);
        co_return;
    }
    // Anything but an object (an old server that answered with the code itself) is no
    // answer this game can act on: the code must come by mail.
    if (!p.is_object()) co_return;
    if (succeeded(p)) {
        // Listeners run first and the message is written afterwards, on the code page's line
        // rather than on the page the request came from.
        OnSuccessfulMailRequest.Invoke();
        tell(resetErrorBox, member(p, "message"));
        co_return;
    }
    if (member(p, "errorType") == "no_such_mail") mark(forgotEmail);
    say(forgotErrorBox, member(p, "message"));
}

engine::Routine AuthManager::ChangePassOnline(std::string login, std::string pass) {
    FlowLock lock(this);
    Json body = Json::object();
    body["email"] = login;
    body["password"] = pass;
    body["languages"] = language();
    // The code VerifyCode accepted, sent as a string so that "0042" does not become 42.
    body["code"] = restoreCode;
    co_await Ask(ServerProperties::authChangePassAction, std::move(body));
    const Json p = payloadOf(serverTalker.resp);
    serverTalker.resp = Json();
    if (!p.is_object()) {
        say(changeErrorBox, offlineMessage);
        co_return;
    }
    if (succeeded(p)) {
        // Forgotten only after success. After any other answer it is kept, so a retry with another
        // password can send the same code without typing it again.
        restoreCode.clear();
        LoadLoginPage.Invoke();
        tell(loginErrorBox, member(p, "message"));
        co_return;
    }
    const std::string type = member(p, "errorType");
    // The player is taken back to the page where the mistake can be corrected: the address page
    // for an unknown address, the code page for a refused code. Other errors stay on this page.
    if (type == "no_such_mail") {
        ForgotPassPage.Invoke();
        mark(forgotEmail);
        say(forgotErrorBox, member(p, "message"));
    } else if (type == "code_is_incorrect") {
        ResetCodePage.Invoke();
        if (ResetPasswordCodeField* f = resetCode.get()) {
            // Empties and marks the cells, after which Activate returns focus for a new attempt.
            f->ErrorStatus();
            f->Activate();
        }
        say(resetErrorBox, member(p, "message"));
    } else {
        if (type == "password_is_incorrect") {
            mark(changePass);
            mark(changePassConfirm);
        }
        say(changeErrorBox, member(p, "message"));
    }
}

// ---- deleting the account ----

engine::Routine AuthManager::DeleteAccountOnline(std::string pass) {
    FlowLock lock(this);
    Json body = Json::object();
    body["token"] = ServerProperties::authToken();
    body["password"] = pass;
    body["languages"] = language();
    co_await Ask("deleteAccount", std::move(body));
    // The whole response is kept, not just its payload, because SaysTokenUnknown below examines
    // it.
    const Json resp = std::move(serverTalker.resp);
    serverTalker.resp = Json();
    const Json p = payloadOf(resp);
    if (!p.is_object()) {
        say(deleteErrorBox, offlineMessage);
        co_return;
    }
    // An account the server no longer knows is as gone for this device as a deleted one.
    if (succeeded(p) || SaysTokenUnknown(resp)) {
        SignOutLocally();
        OnAccountDeleted.Invoke();
        co_return;
    }
    if (member(p, "errorType") == "wrong_credentials") {
        // Uses the page's own wording for a wrong password; other refusals show the server's
        // message.
        mark(deletePass);
        say(deleteErrorBox, wrongPasswordMessage);
        co_return;
    }
    say(deleteErrorBox, member(p, "message"));
}

// ---- the progress synchronisation ----

engine::Routine AuthManager::AwaitMoneyUpdate(content::MoneyManager& m, engine::Coroutine step) {
    // Until the manager has a balance, its routine ended without one, or the bound passed.
    const engine::Ref<content::MoneyManager> watched(&m);
    // Measured in real time because the Facebook callback in Awake can set timeScale to 0, which
    // would stall a limit based on scaled time.
    const double end = engine::Time::realtimeSinceStartup() + kSyncStepSeconds;
    // Does not report which condition ended the wait. Callers must check that the manager still
    // exists and that moneyUpdated is set; anything else is a failed step.
    while (watched && !watched->moneyUpdated && step.running() &&
           engine::Time::realtimeSinceStartup() < end)
        co_await engine::NextFrame();
}

// Moves the guest's coins, then the categories, then the pictures into the account. syncStatus
// becomes true only at the very end, so any early return reads as failure, while syncDone is set
// on each way out.
engine::Routine AuthManager::SyncSettings() {
    syncDone = false;
    syncStatus = false;
    content::MoneyManager& m = coins();
    const engine::Ref<content::MoneyManager> moneyRef(&m);
    Server::LocalServer& cache = local();

    // Must be cleared before the request starts; a flag left over from an earlier update would end
    // the wait at once and pass off an old balance as the account's.
    m.moneyUpdated = false;
    co_await AwaitMoneyUpdate(m, m.StartCoroutine(m.GetMoney()));
    if (!moneyRef || !moneyRef->moneyUpdated) {
        engine::Log::Warning("Sign-in: the account's balance did not load");
        showBalance();
        syncDone = true;
        co_return;
    }
    // Remembered so that the displayed balance can be put back if the coin move is not confirmed.
    const int accountBalance = content::MoneyManager::Money();

    // The guest's coins leave the device only once the server has counted them: a move the
    // server never confirmed would lose them.
    const int guestCoins = cache.Money();
    if (guestCoins > 0) {
        moneyRef->moneyUpdated = false;
        // What SetMoney(balance + guest coins) sends, with a handle on the change to wait for;
        // the server's answer sets the balance.
        co_await AwaitMoneyUpdate(*moneyRef,
                                  moneyRef->StartCoroutine(moneyRef->AddMoney(guestCoins)));
        if (!moneyRef || !moneyRef->moneyUpdated) {
            engine::Log::Warning("Sign-in: the server did not confirm the guest's coins");
            // With 120 coins in the account and 30 on the device, an unconfirmed move puts the
            // balance back to 120 and leaves the 30 in the cache, where the next sign-in finds
            // them.
            content::MoneyManager::_money = accountBalance;
            showBalance();
            syncDone = true;
            co_return;
        }
        cache.SetMoney(0);
    }
    showBalance();

    const std::vector<std::string> categories = Server::LocalServer::Categories();
    if (!categories.empty()) {
        Json body = Json::object();
        body["token"] = ServerProperties::authToken();
        body["catalog_id_array"] = categories;
        body["catalog_price"] = 0;
        co_await Ask(ServerProperties::BuyCatalogAction, std::move(body));
        // The whole response is tested, since this action answers with the boolean directly under
        // "result".
        const bool ok = succeeded(serverTalker.resp);
        serverTalker.resp = Json();
        // The categories stay in the local store on failure, so the next sign-in sends them again;
        // the pictures are not attempted.
        if (!ok) {
            syncDone = true;
            co_return;
        }
    }

    const std::vector<int> pictures = Server::LocalServer::Pictures();
    // Starts as true so that a guest without pictures still reaches the final clearing and counts
    // as synchronised.
    bool picturesOk = true;
    if (!pictures.empty()) {
        Json body = Json::object();
        body["token"] = ServerProperties::authToken();
        body["picture_id_array"] = pictures;
        co_await Ask(ServerProperties::UnlockPictureAction, std::move(body));
        picturesOk = succeeded(serverTalker.resp);
        serverTalker.resp = Json();
    }

    // Local categories and pictures are cleared together, and only after both steps succeeded. If
    // the pictures fail, both lists remain and are sent again at the next sign-in.
    if (picturesOk) {
        Json catalogue = Json::object();
        catalogue["language"] = language();
        catalogue["token"] = ServerProperties::authToken();
        Server::ServerTalker::invalidateRequest(ServerProperties::GetCategoriesAction, catalogue);
        cache.ClearCategory();
        Server::ServerTalker::invalidateAll();
        cache.ClearPictures();
        syncStatus = true;
    }
    syncDone = true;
}

}  // namespace accounts
