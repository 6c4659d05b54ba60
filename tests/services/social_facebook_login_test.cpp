// Facebook Login on a desktop through the same browser flow, against the fake provider: the
// access token the game server checks, the read permissions asked for, and the game paused
// while the browser covers it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/io/web_request.h"
#include "services/facebook_login.h"
#include "tests/services/social_fake_provider.h"

namespace services {
namespace {

// Plays a desktop Facebook login from start to answer with a real HTTP exchange, where provider
// and browser run on their own threads and the test thread plays the game loop. LogIn pumps frames
// until the result callback fires, then the tests compare the login object's state with what the
// provider recorded. UrlOpener owns the installed browser, so browser_ is only borrowed. hides_
// gathers the shown flags in call order and carries over between logins of one test.
class FacebookDesktopLoginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto browser = std::make_unique<ScriptedBrowser>();
        browser_ = browser.get();
        UrlOpener::Set(std::move(browser));
    }
    void TearDown() override { UrlOpener::Set(nullptr); }

    // An empty appId plays a build with no Facebook app configured. The scope is left alone here:
    // the permissions come in with the login call.
    OAuthEndpoints Endpoints(std::string appId = "fb-app-77") const {
        OAuthEndpoints e;
        e.authorizationUrl = provider_.url("/auth");
        e.tokenUrl = provider_.url("/token");
        e.clientId = std::move(appId);
        return e;
    }
    // Logs in as AuthManager does; true once the login returned.
    bool LogIn(DesktopFacebookLogin& fb, std::optional<FacebookLoginResult>& result) {
        fb.Init([this](bool ok) { initialised_ = ok; },
                [this](bool shown) { hides_.push_back(shown); });
        fb.Update();
        fb.LogInWithReadPermissions({"public_profile", "email"},
                                    [&](const FacebookLoginResult& r) { result = r; });
        // Running out of time returns false, so the caller's ASSERT_TRUE fails instead of the
        // suite hanging.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!result && std::chrono::steady_clock::now() < limit) {
            fb.Update();
            engine::WebRequest::PumpAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return result.has_value();
    }

    FakeProvider provider_;
    ScriptedBrowser* browser_ = nullptr;
    std::optional<bool> initialised_;
    std::vector<bool> hides_;
};

TEST_F(FacebookDesktopLoginTest, LogsInWithTheReadPermissionsAndPausesTheGameMeanwhile) {
    DesktopFacebookLogin fb(Endpoints());
    std::optional<FacebookLoginResult> result;
    ASSERT_TRUE(LogIn(fb, result));
    EXPECT_EQ(initialised_, true);
    EXPECT_TRUE(fb.IsInitialized());
    EXPECT_FALSE(result->cancelled);
    EXPECT_EQ(result->error, "");
    EXPECT_TRUE(fb.IsLoggedIn());
    EXPECT_EQ(fb.AccessToken(), "at-1");
    EXPECT_EQ(provider_.scope, "public_profile,email");
    EXPECT_EQ(provider_.clientId, "fb-app-77");
    EXPECT_EQ(provider_.challengeMethod, "S256");
    // The flag says whether the game is shown: false when the browser covers it, true once it is
    // back.
    EXPECT_EQ(hides_, (std::vector<bool>{false, true}));
}

TEST_F(FacebookDesktopLoginTest, ClosedOrUnconfiguredLoginLeavesThePlayerLoggedOut) {
    {
        SCOPED_TRACE("the player declines in the browser");
        // The provider then redirects with error=access_denied and no code, so there is nothing to
        // exchange for a token.
        provider_.deny = true;
        DesktopFacebookLogin fb(Endpoints());
        std::optional<FacebookLoginResult> result;
        ASSERT_TRUE(LogIn(fb, result));
        EXPECT_TRUE(result->cancelled);
        EXPECT_FALSE(fb.IsLoggedIn());
        EXPECT_EQ(fb.AccessToken(), "");
        EXPECT_EQ(hides_, (std::vector<bool>{false, true}));  // the game runs again
    }
    {
        SCOPED_TRACE("no app id configured");
        // The first login left {false, true} here, which would defeat the emptiness check below.
        hides_.clear();
        DesktopFacebookLogin fb(Endpoints(""));
        std::optional<FacebookLoginResult> result;
        ASSERT_TRUE(LogIn(fb, result));
        EXPECT_EQ(initialised_, false);
        EXPECT_FALSE(fb.IsLoggedIn());
        EXPECT_NE(result->error, "");
        EXPECT_TRUE(hides_.empty());  // no browser, nothing covered the game
    }
}

}  // namespace
}  // namespace services
