#pragma once
// Sign-in, registration, password recovery and account deletion for the account panel, and the
// move of a guest's progress into the account after every sign-in.
//
// Every account request goes to the server itself, never through the response cache: a cached
// answer to "login" would keep the token in a file named by a hash of the password, and a
// sign-in offline would "succeed" from it. Without an answer the page's message line says that
// the server cannot be reached (`offlineMessage`).
//
// Recovery: the server mails a four-digit code and never tells it to the client, so the code
// page only checks that four digits were typed; the server checks them with "changepassword"
// (member "code"), and a wrong code comes back as "code_is_incorrect".
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/auth_widgets.h"
#include "content/money_manager.h"
#include "engine/io/json.h"
#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "server/local_server.h"
#include "server/server_talker.h"
#include "services/social_signin.h"

namespace accounts {

class AuthManager : public engine::Component {
  public:
    // How long the synchronisation waits for each server step (the balance load, the coin
    // move, each replay), in real seconds, before it gives up as failed.
    static constexpr double kSyncStepSeconds = 20;

    engine::Ref<AuthorizationUIController> loginEmail, loginPass;
    engine::Ref<AuthorizationText> loginErrorBox;
    engine::Ref<engine::InputField> loginEmailField, loginPassField;

    engine::Ref<AuthorizationUIController> regEmail, regPass, regPassConfirm;
    engine::Ref<AuthorizationText> regErrorBox;
    engine::Ref<engine::InputField> regEmailField, regPassField, regPassConfirmField;

    engine::Ref<AuthorizationUIController> forgotEmail;
    engine::Ref<AuthorizationText> forgotErrorBox;
    engine::Ref<engine::InputField> forgotEmailField;

    engine::Ref<ResetPasswordCodeField> resetCode;
    engine::Ref<AuthorizationText> resetErrorBox;

    engine::Ref<AuthorizationUIController> changePass, changePassConfirm;
    engine::Ref<AuthorizationText> changeErrorBox;
    engine::Ref<engine::InputField> changePassField, changePassConfirmField;

    // The delete-account page: the password (an e-mail account needs it; a Google, Apple or
    // Facebook account does not) and its message line.
    engine::Ref<AuthorizationUIController> deletePass;
    engine::Ref<AuthorizationText> deleteErrorBox;
    engine::Ref<engine::InputField> deletePassField;

    engine::Event<> OnSuccessfulAuth;
    engine::Event<> OnSuccessfulMailRequest;
    engine::Event<> OnSuccessfulCodeEnter;
    engine::Event<> LoadLoginPage;
    engine::Event<> ForgotPassPage;
    // The server refused the code: back to the code page, its cells marked.
    engine::Event<> ResetCodePage;
    // A token was stored, whether the synchronisation then succeeds or not: the account
    // buttons must show the player as signed in either way.
    engine::Event<> OnTokenStored;
    // The account is gone and the player a guest again.
    engine::Event<> OnAccountDeleted;

    // The screen's coin manager: its label shows the account's balance once the synchronisation
    // has it (the synchronisation itself runs on a manager of its own).
    engine::Ref<content::MoneyManager> money;
    // Only where the platform has Sign in with Apple (never on a desktop): the scene hides the
    // Apple button without it, and AppleLogin does nothing.
    std::unique_ptr<services::AppleSignIn> appleAuthManager;
    static inline std::optional<services::GoogleSignInConfiguration> configuration;
    // The Apple buttons of the pages: hidden where appleAuthManager is absent.
    std::vector<engine::Ref<engine::GameObject>> appleButtons;
    // Shown in the page's message line when the server cannot be reached; the scene gives it
    // in the player's language.
    std::string offlineMessage = "No connection to the server";
    // The page's message line for what the checks before sending find, and for a wrong password
    // on the deletion page (the server's own words there speak of an e-mail the page has not).
    std::string badEmailMessage = "This is not an e-mail address";
    std::string passwordsDifferMessage = "The passwords do not match";
    std::string wrongPasswordMessage = "Wrong password";
    // The sign-in and send buttons, locked while a flow runs so a second press cannot start a
    // second sign-in (or a second synchronisation) behind the first.
    std::vector<engine::Ref<engine::Selectable>> flowButtons;

    Server::ServerTalker serverTalker;
    std::optional<Server::LocalServer> localServ;
    // The code as typed on the code page, leading zeros kept; sent with "changepassword".
    std::string restoreCode;
    bool LastInvokedFromRegistration = false;
    bool syncDone = false;
    bool syncStatus = false;

    void Login();
    void Register();
    void SendEmail();
    void VerifyCode();
    void ChangePass();
    void DeleteAccount();

    void GoogleLogin(bool InvokeFromRegistration);
    void AppleLogin(bool InvokeFromRegistration);
    void FBLogin(bool InvokeFromRegistration);
    void OnGoogleAuthenticationFinished(const services::GoogleSignInResult& task);
    // Whether this platform can show the Apple button (the service object exists).
    bool hasApple() const { return appleAuthManager != nullptr; }

    bool flowRunning() const { return flows_ > 0; }

    engine::Routine LoginOnline(std::string login, std::string pass);
    engine::Routine RegisterOnline(std::string login, std::string pass);
    engine::Routine SendEmailOnline(std::string login);
    engine::Routine ChangePassOnline(std::string login, std::string pass);
    engine::Routine DeleteAccountOnline(std::string pass);
    engine::Routine googleSignIn(std::string IdToken, bool InvokeFromRegistration);
    engine::Routine AppleLoginOnline(std::string identityToken, bool InvokeFromRegistration);
    engine::Routine FBLoginOnline(std::string TokenString, bool InvokeFromRegistration);
    engine::Routine SyncSettings();

    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    void OnAppleCredential(const std::string& credential, bool InvokeFromRegistration);
    friend class FlowLock;
    struct SignIn;
    engine::Routine Ask(std::string action, engine::Json body);
    engine::Routine SignInOnline(SignIn how, engine::Json body);
    engine::Routine AwaitMoneyUpdate(content::MoneyManager& m, engine::Coroutine step);
    Server::LocalServer& local();
    content::MoneyManager& coins();
    void showBalance();
    void lockButtons(bool locked);

    int flows_ = 0;
    engine::Ref<content::MoneyManager> syncMoney_;
};

}  // namespace accounts
