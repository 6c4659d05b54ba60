/*
 * Keeps the installed sign-in services, names their status codes and plays the providers for
 * tests. One function-local slot stands behind each provider: Current() and Create() look there
 * first, Set() and SetFactory() replace what it holds. The scripted doubles work in two steps: the
 * starting call stores the callbacks and raises a flag, then a later Update() lowers the flag and
 * delivers the scripted outcome. Nothing here takes a lock, so calls on one service belong on one
 * thread.
 */
#include "services/social_signin.h"

#include <utility>

#include "engine/io/json.h"
#include "services/facebook_login.h"
#include "services/google_oauth.h"

namespace services {
namespace {

// Built on first use, so a Set() during another file's static initialisation still finds the slot
// ready. It is returned by reference because Set() assigns through it.
std::unique_ptr<GoogleSignIn>& installedGoogle() {
    static std::unique_ptr<GoogleSignIn> service;
    return service;
}

std::unique_ptr<FacebookLogin>& installedFacebook() {
    static std::unique_ptr<FacebookLogin> service;
    return service;
}

std::function<std::unique_ptr<AppleSignIn>()>& appleFactory() {
    static std::function<std::unique_ptr<AppleSignIn>()> factory;
    return factory;
}

}  // namespace

std::string_view StatusCodeName(GoogleSignInStatusCode code) {
    switch (code) {
        case GoogleSignInStatusCode::Success:
            return "Success";
        case GoogleSignInStatusCode::ApiNotConnected:
            return "ApiNotConnected";
        case GoogleSignInStatusCode::Canceled:
            return "Canceled";
        case GoogleSignInStatusCode::Interrupted:
            return "Interrupted";
        case GoogleSignInStatusCode::InvalidAccount:
            return "InvalidAccount";
        case GoogleSignInStatusCode::Timeout:
            return "Timeout";
        case GoogleSignInStatusCode::DeveloperError:
            return "DeveloperError";
        case GoogleSignInStatusCode::InternalError:
            return "InternalError";
        case GoogleSignInStatusCode::NetworkError:
            return "NetworkError";
        case GoogleSignInStatusCode::Error:
            return "Error";
    }
    // Reached only by a value outside the enumerators, such as a number cast to the enum; it then
    // reads as the general code.
    return "Error";
}

std::string_view ErrorCodeName(AppleAuthorizationErrorCode code) {
    switch (code) {
        case AppleAuthorizationErrorCode::Unknown:
            return "Unknown";
        case AppleAuthorizationErrorCode::Canceled:
            return "Canceled";
        case AppleAuthorizationErrorCode::InvalidResponse:
            return "InvalidResponse";
        case AppleAuthorizationErrorCode::NotHandled:
            return "NotHandled";
        case AppleAuthorizationErrorCode::Failed:
            return "Failed";
    }
    return "Unknown";
}

GoogleSignInResult GoogleSignInResult::Signed(std::string idToken, std::string email) {
    GoogleSignInResult r;
    r.outcome = Outcome::Done;
    r.idToken = std::move(idToken);
    r.email = std::move(email);
    return r;
}

GoogleSignInResult GoogleSignInResult::Cancelled() {
    GoogleSignInResult r;
    r.outcome = Outcome::Cancelled;
    return r;
}

GoogleSignInResult GoogleSignInResult::Failed(GoogleSignInStatusCode status, std::string message) {
    GoogleSignInResult r;
    r.outcome = Outcome::Faulted;
    // The message is copied here before the next line moves it away; swapping the two would leave
    // the error entry without its text. Failed(NetworkError, "offline") puts "offline" in both
    // places.
    r.errors.push_back({status, message});
    r.errorText = std::move(message);
    return r;
}

GoogleSignIn& GoogleSignIn::Current() {
    // The desktop service is constructed only when a call first finds the slot empty, so a test
    // that installs a double beforehand never builds it.
    if (installedGoogle()) return *installedGoogle();
    static DesktopGoogleSignIn desktop;
    return desktop;
}

void GoogleSignIn::Set(std::unique_ptr<GoogleSignIn> service) {
    // Destroys the service installed before, so a reference kept from an earlier Current() must
    // not be used afterwards.
    installedGoogle() = std::move(service);
}

FacebookLogin& FacebookLogin::Current() {
    if (installedFacebook()) return *installedFacebook();
    static DesktopFacebookLogin desktop;
    return desktop;
}

void FacebookLogin::Set(std::unique_ptr<FacebookLogin> service) {
    installedFacebook() = std::move(service);
}

std::unique_ptr<AppleSignIn> AppleSignIn::Create() {
    // The factory runs again on each call, and the object it makes belongs to the caller.
    if (appleFactory()) return appleFactory()();
    return nullptr;
}

void AppleSignIn::SetFactory(std::function<std::unique_ptr<AppleSignIn>()> factory) {
    appleFactory() = std::move(factory);
}

// ----- doubles ------------------------------------------------------------------------------

void ScriptedGoogleSignIn::SetConfiguration(const GoogleSignInConfiguration& configuration) {
    configurations.push_back(configuration);
}

void ScriptedGoogleSignIn::SignIn(Done done) {
    ++signIns;
    // The earlier sign-in hears it was cancelled, at the next Update and before the new answer.
    if (done_) cancelled_ = std::exchange(done_, {});
    done_ = std::move(done);
    ready_ = answerAtOnce;
    // The answer is copied now, so changing nextResult after SignIn affects only the following
    // sign-in.
    if (ready_) pending_ = nextResult;
}

void ScriptedGoogleSignIn::Cancel() {
    // Replaces an answer that is already waiting: a Cancel() between SignIn() and Update() still
    // ends as Cancelled.
    if (done_) Finish(GoogleSignInResult::Cancelled());
}

void ScriptedGoogleSignIn::Finish(GoogleSignInResult result) {
    pending_ = std::move(result);
    // Without a sign-in in flight the flag stays raised but delivers nothing, and the next
    // SignIn() overwrites it with answerAtOnce.
    ready_ = true;
}

void ScriptedGoogleSignIn::Update() {
    if (auto cancelled = std::exchange(cancelled_, {})) cancelled(GoogleSignInResult::Cancelled());
    if (!ready_ || !done_) return;
    ready_ = false;
    // Emptied before the call, so IsSigningIn() is already false when the handler runs.
    auto done = std::exchange(done_, {});
    done(pending_);
}

void ScriptedFacebookLogin::Init(InitDone onInit, Hide onHide) {
    ++inits;
    onInit_ = std::move(onInit);
    onHide_ = std::move(onHide);
    initPending_ = true;
}

void ScriptedFacebookLogin::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                                     LoginDone done) {
    ++logins;
    lastPermissions = permissions;
    done_ = std::move(done);
    loginReady_ = answerAtOnce;
    // Pairs with the true sent from Update() when the login ends. Without a hide callback,
    // hideCalls records neither.
    if (onHide_) {
        hideCalls.push_back(false);
        onHide_(false);
    }
}

void ScriptedFacebookLogin::Finish() {
    loginReady_ = true;
}

void ScriptedFacebookLogin::Update() {
    // Init is answered ahead of a login, so when both are waiting one Update() delivers them in
    // that order.
    if (initPending_) {
        initPending_ = false;
        initialised_ = initSucceeds;
        if (onInit_) onInit_(initialised_);
    }
    if (!loginReady_ || !done_) return;
    loginReady_ = false;
    // An error outranks the token: with nextError "denied" the default token is ignored, and a
    // token from an earlier login is cleared. It is set before the callbacks so that they already
    // see the new IsLoggedIn() and AccessToken().
    token_ = nextError.empty() ? nextAccessToken : std::string{};
    if (onHide_) {
        hideCalls.push_back(true);
        onHide_(true);
    }
    auto done = std::exchange(done_, {});
    FacebookLoginResult result;
    // Cancelled means neither token nor error: both empty gives true, while "denied" gives false
    // with the error filled in.
    result.cancelled = token_.empty() && nextError.empty();
    result.error = nextError;
    done(result);
}

void ScriptedAppleSignIn::LoginWithAppleId(const AppleLoginArgs& args, Success onSuccess,
                                           Failure onFailure) {
    ++logins;
    lastArgs = args;
    onSuccess_ = std::move(onSuccess);
    onFailure_ = std::move(onFailure);
    pending_ = true;
}

void ScriptedAppleSignIn::Update() {
    ++updates;
    if (!pending_) return;
    // The flag and both callbacks are cleared before either runs, so a login started from a
    // handler is kept for the next Update(). nextCredential and nextError are read here, not at
    // login, and may be set in between.
    pending_ = false;
    auto ok = std::exchange(onSuccess_, {});
    auto fail = std::exchange(onFailure_, {});
    if (!nextCredential.empty()) {
        if (ok) ok(nextCredential);
    } else if (fail) {
        fail(nextError);
    }
}

std::string ScriptedAppleSignIn::CredentialJson(const std::string& identityToken) {
    engine::Json credential;
    // The token is stored as given; nothing here encodes it.
    credential["_appleIdCredential"]["_base64IdentityToken"] = identityToken;
    credential["_appleIdCredential"]["_user"] = "scripted.apple.user";
    return credential.dump();
}

}  // namespace services
