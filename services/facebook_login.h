#pragma once
// Facebook Login on a desktop: the same browser flow as Google's (authorization code with PKCE,
// loopback redirect), yielding the user access token the game server checks. The app id and the
// endpoints are settings (TESSELLAR_FACEBOOK_APP_ID, TESSELLAR_FACEBOOK_AUTH_URL,
// TESSELLAR_FACEBOOK_TOKEN_URL); the app secret never comes near the game.
#include <memory>
#include <string>
#include <vector>

#include "services/google_oauth.h"
#include "services/social_signin.h"

namespace services {

class DesktopFacebookLogin : public FacebookLogin {
  public:
    static OAuthEndpoints EndpointsFromEnvironment();
    explicit DesktopFacebookLogin(OAuthEndpoints endpoints = EndpointsFromEnvironment());
    ~DesktopFacebookLogin() override;

    bool IsInitialized() const override { return initialised_; }
    // Initialised when an app id is configured; the init callback hears which.
    void Init(InitDone onInit, Hide onHide) override;
    void ActivateApp() override {}  // app events are a mobile SDK's; nothing to report here
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  LoginDone done) override;
    bool IsLoggedIn() const override { return !token_.empty(); }
    std::string AccessToken() const override { return token_; }
    void LogOut() override { token_.clear(); }
    void Update() override;

  private:
    OAuthEndpoints endpoints_;
    std::unique_ptr<OAuthBrowserFlow> flow_;
    InitDone onInit_;
    Hide onHide_;
    LoginDone done_, givenUp_;
    bool initialised_ = false, initPending_ = false, covered_ = false;
    std::string token_;
};

}  // namespace services
