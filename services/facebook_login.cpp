/*
 * Logs in to Facebook through the browser, using an OAuthBrowserFlow. Init and
 * LogInWithReadPermissions store their callbacks, and Update later reports the outcome, so the
 * owner must keep calling it. onHide_ is told false when the browser covers the game and true once
 * the flow has finished, just before the login callback runs.
 */
#include "services/facebook_login.h"

#include <cstdlib>
#include <utility>

#include "engine/core/log.h"

namespace services {
namespace {

constexpr const char* kAuthUrl = "https://www.facebook.com/v19.0/dialog/oauth";
constexpr const char* kTokenUrl = "https://graph.facebook.com/v19.0/oauth/access_token";

std::string Env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset and gives the fallback.
    return v && *v ? v : fallback;
}

}  // namespace

OAuthEndpoints DesktopFacebookLogin::EndpointsFromEnvironment() {
    OAuthEndpoints e;
    e.authorizationUrl = Env("TESSELLAR_FACEBOOK_AUTH_URL", kAuthUrl);
    e.tokenUrl = Env("TESSELLAR_FACEBOOK_TOKEN_URL", kTokenUrl);
    e.clientId = Env("TESSELLAR_FACEBOOK_APP_ID", "");
    return e;
}

DesktopFacebookLogin::DesktopFacebookLogin(OAuthEndpoints endpoints)
    : endpoints_(std::move(endpoints)) {}

DesktopFacebookLogin::~DesktopFacebookLogin() = default;

void DesktopFacebookLogin::Init(InitDone onInit, Hide onHide) {
    onInit_ = std::move(onInit);
    onHide_ = std::move(onHide);
    initPending_ = true;
}

void DesktopFacebookLogin::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                                    LoginDone done) {
    if (done_) {
        // One login at a time: the earlier one hears it was given up.
        flow_.reset();
        // The earlier callback is kept for the next Update, so it does not run inside this call.
        givenUp_ = std::exchange(done_, {});
    }
    done_ = std::move(done);
    token_.clear();
    OAuthEndpoints e = endpoints_;
    e.scope.clear();
    // The permissions "email" and "public_profile" become "email,public_profile".
    for (const auto& p : permissions) e.scope += (e.scope.empty() ? "" : ",") + p;
    flow_ = std::make_unique<OAuthBrowserFlow>(std::move(e));
    flow_->Start();
    // The browser covers the game until the login returns; an earlier login's pause carries on.
    if (!covered_ && !flow_->finished()) {
        covered_ = true;
        if (onHide_) onHide_(false);
    }
}

void DesktopFacebookLogin::Update() {
    if (initPending_) {
        initPending_ = false;
        initialised_ = !endpoints_.clientId.empty();
        if (!initialised_) engine::Log::Warning("Facebook login is off: no app id is configured");
        if (onInit_) onInit_(initialised_);
    }
    // Emptied before the call, so the earlier caller hears of its cancellation once, even if its
    // handler starts another login.
    if (auto earlier = std::exchange(givenUp_, {})) earlier({true, {}});
    if (!flow_) return;
    flow_->Update();
    if (!flow_->finished()) return;
    // This refers into the flow, so everything needed from it is copied to the result before flow_
    // is reset.
    const auto& o = flow_->outcome();
    FacebookLoginResult result;
    if (o.kind == GoogleSignInResult::Outcome::Done) {
        const auto it = o.tokenResponse.find("access_token");
        if (it != o.tokenResponse.end() && it->is_string()) token_ = it->get<std::string>();
        if (token_.empty()) result.error = "the token endpoint sent no access token";
    } else if (o.kind == GoogleSignInResult::Outcome::Cancelled) {
        result.cancelled = true;
    } else {
        result.error = o.message;
        engine::Log::Warning("Facebook login failed: " + o.message);
    }
    flow_.reset();
    if (std::exchange(covered_, false) && onHide_) onHide_(true);
    // done_ is already empty when the handler runs, so a login started from it is not taken for a
    // second one that replaces this one.
    if (auto done = std::exchange(done_, {})) done(result);
}

}  // namespace services
