#pragma once
// The social sign-in services the account panel talks to: Google Sign-In, Facebook Login and
// Sign in with Apple. Each reports only from Update(), pumped by its owner once a frame on the
// main thread, so a handler never runs inside the call that started it and never on a worker.
//
// Google and Facebook are process-wide (Current/Set, like UrlOpener); Sign in with Apple is an
// object its owner creates and may be absent (Create gives nullptr where the platform lacks it,
// which is every desktop).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace services {

// ----- Google Sign-In -------------------------------------------------------------------------

enum class GoogleSignInStatusCode {
    Success,
    ApiNotConnected,
    Canceled,
    Interrupted,
    InvalidAccount,
    Timeout,
    DeveloperError,  // the sign-in is set up wrongly (no client id, a refused client)
    InternalError,
    NetworkError,
    Error,
};
// The code's name as the player sees it in "Error: <name> <message>", e.g. "NetworkError".
std::string_view StatusCodeName(GoogleSignInStatusCode code);

struct GoogleSignInConfiguration {
    std::string webClientId;
    bool requestEmail = true;
    bool requestIdToken = true;
    bool useGameSignIn = false;
};

struct GoogleSignInError {
    GoogleSignInStatusCode status = GoogleSignInStatusCode::Error;
    std::string message;
};

struct GoogleSignInResult {
    enum class Outcome { Done, Cancelled, Faulted };
    Outcome outcome = Outcome::Faulted;
    // Faulted: the sign-in errors, the first naming the cause; may be empty, and then
    // `errorText` is the text of the failure as a whole.
    std::vector<GoogleSignInError> errors;
    std::string errorText;
    // Done: the signed-in user's id token (a JWT) and e-mail when the provider gave one.
    std::string idToken;
    std::string email;

    static GoogleSignInResult Signed(std::string idToken, std::string email = {});
    static GoogleSignInResult Cancelled();
    static GoogleSignInResult Failed(GoogleSignInStatusCode status, std::string message);
};

class GoogleSignIn {
  public:
    using Done = std::function<void(const GoogleSignInResult&)>;
    virtual ~GoogleSignIn() = default;

    // Applies to every later SignIn.
    virtual void SetConfiguration(const GoogleSignInConfiguration& configuration) = 0;
    // Starts a sign-in; `done` runs exactly once, from a later Update. A SignIn while another
    // runs ends the earlier one as Cancelled first.
    virtual void SignIn(Done done) = 0;
    // Gives up a sign-in in flight: its `done` runs with Cancelled at the next Update.
    virtual void Cancel() = 0;
    virtual bool IsSigningIn() const = 0;
    virtual void Update() = 0;

    // The desktop flow (system browser, loopback redirect) unless another was installed.
    static GoogleSignIn& Current();
    // Installs `service` for every later Current(); nullptr goes back to the desktop one.
    static void Set(std::unique_ptr<GoogleSignIn> service);
};

// Plays the provider for tests: each SignIn ends, at the next Update, with `nextResult`.
class ScriptedGoogleSignIn : public GoogleSignIn {
  public:
    GoogleSignInResult nextResult = GoogleSignInResult::Signed("scripted-id-token");
    // false: a SignIn waits until Finish() (or Cancel), to play a player still in the browser.
    bool answerAtOnce = true;
    std::vector<GoogleSignInConfiguration> configurations;  // every SetConfiguration, in order
    int signIns = 0;

    void SetConfiguration(const GoogleSignInConfiguration& configuration) override;
    void SignIn(Done done) override;
    void Cancel() override;
    bool IsSigningIn() const override { return static_cast<bool>(done_); }
    void Update() override;
    // Ends the sign-in in flight with `result` at the next Update.
    void Finish(GoogleSignInResult result);

  private:
    Done done_, cancelled_;
    GoogleSignInResult pending_;
    bool ready_ = false;
};

// ----- Facebook Login ---------------------------------------------------------------------------

struct FacebookLoginResult {
    bool cancelled = false;
    std::string error;  // empty unless the login failed (not merely closed by the player)
};

class FacebookLogin {
  public:
    using InitDone = std::function<void(bool initialised)>;
    // Called with false when the service covers the game (its login window), true when the game
    // shows again: the owner pauses and resumes game time on it.
    using Hide = std::function<void(bool gameShown)>;
    using LoginDone = std::function<void(const FacebookLoginResult&)>;
    virtual ~FacebookLogin() = default;

    virtual bool IsInitialized() const = 0;
    // `onInit` runs once from a later Update.
    virtual void Init(InitDone onInit, Hide onHide) = 0;
    virtual void ActivateApp() = 0;
    // Starts a login asking for `permissions` (read permissions, e.g. "public_profile", "email");
    // `done` runs once from a later Update, after which IsLoggedIn and AccessToken tell the
    // outcome.
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                          LoginDone done) = 0;
    virtual bool IsLoggedIn() const = 0;
    // The current access token's string; empty when not logged in.
    virtual std::string AccessToken() const = 0;
    virtual void LogOut() = 0;
    virtual void Update() = 0;

    static FacebookLogin& Current();
    static void Set(std::unique_ptr<FacebookLogin> service);
};

class ScriptedFacebookLogin : public FacebookLogin {
  public:
    bool initSucceeds = true;
    // The next login's outcome: a token logs the player in; empty plays a closed login window.
    std::string nextAccessToken = "scripted-access-token";
    std::string nextError;
    bool answerAtOnce = true;  // false: the login waits for Finish()
    int inits = 0, activations = 0, logins = 0;
    std::vector<std::string> lastPermissions;
    std::vector<bool> hideCalls;  // every `gameShown` passed to the hide callback

    bool IsInitialized() const override { return initialised_; }
    void Init(InitDone onInit, Hide onHide) override;
    void ActivateApp() override { ++activations; }
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  LoginDone done) override;
    bool IsLoggedIn() const override { return !token_.empty(); }
    std::string AccessToken() const override { return token_; }
    void LogOut() override { token_.clear(); }
    void Update() override;
    void Finish();

  private:
    InitDone onInit_;
    Hide onHide_;
    LoginDone done_;
    bool initialised_ = false, initPending_ = false, loginReady_ = false;
    std::string token_;
};

// ----- Sign in with Apple -----------------------------------------------------------------------

enum class AppleAuthorizationErrorCode { Unknown, Canceled, InvalidResponse, NotHandled, Failed };
// "Unknown", "Canceled", ...: shown as "Error:" + name.
std::string_view ErrorCodeName(AppleAuthorizationErrorCode code);

struct AppleLoginArgs {
    bool requestEmail = true;
    bool requestFullName = true;
    std::string nonce;  // empty: none
    std::string state;  // empty: none
};

class AppleSignIn {
  public:
    // The credential as JSON text; its identity token is at
    // ["_appleIdCredential"]["_base64IdentityToken"].
    using Success = std::function<void(const std::string& credentialJson)>;
    using Failure = std::function<void(AppleAuthorizationErrorCode code)>;
    virtual ~AppleSignIn() = default;

    // Exactly one of the two runs, from a later Update.
    virtual void LoginWithAppleId(const AppleLoginArgs& args, Success onSuccess,
                                  Failure onFailure) = 0;
    // Processes the pending callbacks; the owner calls it once a frame.
    virtual void Update() = 0;

    // The platform's service, or nullptr where there is none (every desktop) unless a factory
    // was installed.
    static std::unique_ptr<AppleSignIn> Create();
    // Tests install a factory (e.g. one making ScriptedAppleSignIn); an empty one goes back to
    // the platform's.
    static void SetFactory(std::function<std::unique_ptr<AppleSignIn>()> factory);
};

class ScriptedAppleSignIn : public AppleSignIn {
  public:
    // Empty: the login fails with `nextError`.
    std::string nextCredential;
    AppleAuthorizationErrorCode nextError = AppleAuthorizationErrorCode::Canceled;
    int logins = 0, updates = 0;
    AppleLoginArgs lastArgs;

    void LoginWithAppleId(const AppleLoginArgs& args, Success onSuccess,
                          Failure onFailure) override;
    void Update() override;

    // A credential text in the shape the platform gives, holding `identityToken`.
    static std::string CredentialJson(const std::string& identityToken);

  private:
    Success onSuccess_;
    Failure onFailure_;
    bool pending_ = false;
};

}  // namespace services
