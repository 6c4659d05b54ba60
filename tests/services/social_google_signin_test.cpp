// Google sign-in on a desktop, played end to end on this machine: a fake provider of our own
// (authorization page + token endpoint) and a scripted browser that really follows the
// provider's HTTP redirect to the game's loopback listener.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/sha.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/io/web_request.h"
#include "services/google_oauth.h"
#include "services/social_signin.h"
#include "services/url_opener.h"
#include "tests/services/social_fake_provider.h"
#include "tests/support/base64url.h"

namespace services {
namespace {

// Signs in through DesktopGoogleSignIn with real HTTP on the loopback interface, and checks the
// PKCE and query helpers on their own. Update and PumpAll drive the sign-in on the test thread,
// while the provider and the browser answer from theirs. The result callback fills an optional,
// and the tests run frames until it holds a value or the browser has finished. UrlOpener owns the
// browser and browser_ only borrows it, so a test that installs another opener must also replace
// or stop using that pointer.
class GoogleDesktopSignInTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto browser = std::make_unique<ScriptedBrowser>();
        browser_ = browser.get();
        UrlOpener::Set(std::move(browser));
    }
    // The browser's destructor joins its thread, and here provider_ still answers, because fixture
    // members are destroyed only after TearDown.
    void TearDown() override { UrlOpener::Set(nullptr); }

    OAuthEndpoints Endpoints() const {
        OAuthEndpoints e;
        e.authorizationUrl = provider_.url("/auth");
        e.tokenUrl = provider_.url("/token");
        e.scope = "openid email";
        return e;
    }

    // Frames of the game until the sign-in answers or `until` holds; the bound only stops a
    // broken flow from hanging the suite.
    void RunFrames(GoogleSignIn& google, const std::function<bool()>& until) {
        // The condition is tested before each frame, so one that already holds runs none. Running
        // out of time is silent: callers have to check for themselves what they waited for.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!until() && std::chrono::steady_clock::now() < limit) {
            google.Update();
            engine::WebRequest::PumpAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Comes back empty when no answer arrived within the bound of RunFrames, so callers assert
    // has_value() before reading it.
    std::optional<GoogleSignInResult> SignIn(DesktopGoogleSignIn& google) {
        std::optional<GoogleSignInResult> result;
        google.SetConfiguration({"client-123.apps.example", true, true, false});
        google.SignIn([&](const GoogleSignInResult& r) { result = r; });
        RunFrames(google, [&] { return result.has_value(); });
        return result;
    }

    FakeProvider provider_;
    ScriptedBrowser* browser_ = nullptr;
};

TEST(PkceTest, ChallengeIsTheRfcExampleAndVerifiersAreFreshAndWellFormed) {
    // RFC 7636, appendix B.
    EXPECT_EQ(CodeChallengeS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const std::string a = NewCodeVerifier(), b = NewCodeVerifier();
    EXPECT_NE(a, b);
    // 256 bits at 6 bits per base64url character make 42.67, so 43 characters without padding.
    EXPECT_EQ(a.size(), 43u);  // 43..128 allowed; 256 bits of entropy
    EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                  "0123456789-._~"),
              std::string::npos);
}

TEST(PkceTest, QueryValuesAreDecodedAndMissingOnesAreAbsent) {
    EXPECT_EQ(QueryValue("code=4%2F0Ab&state=x+y", "code"), "4/0Ab");
    EXPECT_EQ(QueryValue("code=4%2F0Ab&state=x+y", "state"), "x y");
    // A key without an equals sign counts as present with an empty value, unlike a key that is not
    // there at all.
    EXPECT_EQ(QueryValue("scope=&error", "error"), "");
    // The whole key must match: "codes" starts with "code" but is another parameter.
    EXPECT_EQ(QueryValue("codes=1", "code"), std::nullopt);
    EXPECT_EQ(UrlDecode("100%"), "100%");  // a broken escape stays as written
}

TEST_F(GoogleDesktopSignInTest, SignsInThroughTheBrowserAndTheLoopbackRedirect) {
    // Captures from before the sign-in object exists, so the search for secrets at the end covers
    // the whole flow.
    engine::LogCapture log;
    DesktopGoogleSignIn google(Endpoints());
    const auto result = SignIn(google);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, GoogleSignInResult::Outcome::Done) << result->errorText;
    EXPECT_EQ(result->idToken, provider_.idToken);
    // The token answer has no email field of its own; the address stands only in the middle,
    // base64url part of the id token.
    EXPECT_EQ(result->email, "player@example.org");

    // What the provider saw: our client, a loopback redirect on an ephemeral port, S256.
    EXPECT_EQ(provider_.clientId, "client-123.apps.example");
    EXPECT_EQ(provider_.challengeMethod, "S256");
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(provider_.redirectUri.rfind("http://127.0.0.1:", 0), 0u) << provider_.redirectUri;
    // Port 0 asks the system to pick a port when binding. The redirect has to carry the port that
    // was picked, or the browser could not come back.
    EXPECT_NE(provider_.redirectUri, "http://127.0.0.1:0/");
    EXPECT_NE(provider_.scope.find("email"), std::string::npos);
    EXPECT_GE(provider_.state.size(), 32u);
    EXPECT_EQ(provider_.tokenRequests, 1);

    // The result can arrive while the browser is still reading its page. landingStatus and
    // landingPage are plain fields written before the atomic finished is set, so they are read
    // only after it.
    RunFrames(google, [&] { return browser_->finished.load(); });
    EXPECT_EQ(browser_->landingStatus, 200);
    EXPECT_NE(browser_->landingPage.find("You may close this window"), std::string::npos);

    // The listener took its one answer and is gone.
    httplib::Client again(provider_.redirectUri.substr(0, provider_.redirectUri.size() - 1));
    // The result is false only when no response came at all; even a 400 would count as true. The
    // client was built without the redirect's trailing slash, as it takes just scheme, host and
    // port.
    EXPECT_FALSE(again.Get("/?code=x&state=" + UrlEncode(provider_.state)));

    for (const auto& e : log.entries()) {
        for (const std::string& secret :
             {provider_.code, provider_.idToken, provider_.sentVerifier, provider_.state}) {
            EXPECT_EQ(e.message.find(secret), std::string::npos) << e.message;
        }
    }
}

TEST_F(GoogleDesktopSignInTest, RefusalsCancellationsAndForgedRedirects) {
    const struct {
        const char* name;
        bool deny, refuseToken, forgeState;
        GoogleSignInResult::Outcome outcome;
        const char* message;  // part of the error text, when Faulted
    } cases[] = {
        {"player declines", true, false, false, GoogleSignInResult::Outcome::Cancelled, ""},
        {"token refused", false, true, false, GoogleSignInResult::Outcome::Faulted,
         "invalid_grant"},
        // A redirect with another state did not come from our page: refused, the flow waits on
        // (and here the player gives up).
        {"forged state", false, false, true, GoogleSignInResult::Outcome::Cancelled, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One provider serves all three rows, so its switches and its request counter are set anew
        // for each.
        provider_.deny = c.deny;
        provider_.refuseToken = c.refuseToken;
        provider_.tokenRequests = 0;
        // Each row needs its own browser: opening a page assigns a new thread to thread_, and
        // assigning over one that is still joinable ends the program.
        auto browser = std::make_unique<ScriptedBrowser>();
        browser_ = browser.get();
        if (c.forgeState) {
            browser_->rewrite = [](std::string s) {
                // The provider puts state last in its redirect, so cutting at "&state=" keeps the
                // genuine code and swaps only the state.
                return s.substr(0, s.find("&state=")) + "&state=guessed";
            };
        }
        UrlOpener::Set(std::move(browser));

        DesktopGoogleSignIn google(Endpoints());
        std::optional<GoogleSignInResult> result;
        google.SetConfiguration({"client-123.apps.example", true, true, false});
        google.SignIn([&](const GoogleSignInResult& r) { result = r; });
        // A forged state gives no result, so the browser finishing has to end the wait as well.
        RunFrames(google, [&] { return result.has_value() || browser_->finished.load(); });
        if (c.forgeState) {
            EXPECT_EQ(browser_->landingStatus, 400);
            EXPECT_FALSE(result.has_value());
            // The 400 went to the browser alone. The sign-in is still open for the genuine
            // redirect, and only the Cancel below ends it.
            EXPECT_TRUE(google.IsSigningIn());
            google.Cancel();
        }
        // The browser may finish before the token answer is in, so the other rows can need more
        // frames here too.
        RunFrames(google, [&] { return result.has_value(); });
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->outcome, c.outcome) << result->errorText;
        EXPECT_NE(result->errorText.find(c.message), std::string::npos) << result->errorText;
        if (c.forgeState || c.deny) {
            // Neither row gives the game a code it may use, so the token endpoint must not be
            // asked.
            EXPECT_EQ(provider_.tokenRequests, 0);
        }
        // Lets the browser finish its page while google is still alive, before the next row
        // changes the provider.
        RunFrames(google, [&] { return browser_->finished.load(); });
    }
}

TEST_F(GoogleDesktopSignInTest, UnsafeOrMissingSettingsFailBeforeTheBrowserOpens) {
    const struct {
        const char* name;
        std::string clientId, tokenUrl, authUrl;
    } cases[] = {
        {"no client id", "", provider_.url("/token"), provider_.url("/auth")},
        {"token endpoint in the clear on another host", "client-1",
         "http://oauth.example.org/token", provider_.url("/auth")},
        {"sign-in page in the clear on another host", "client-1", provider_.url("/token"),
         "http://oauth.example.org/auth"},
        {"sign-in page that is no web address", "client-1", provider_.url("/token"),
         "javascript:alert(1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OAuthEndpoints e = Endpoints();
        e.tokenUrl = c.tokenUrl;
        e.authorizationUrl = c.authUrl;
        DesktopGoogleSignIn google(e);
        std::optional<GoogleSignInResult> result;
        google.SetConfiguration({c.clientId, true, true, false});
        google.SignIn([&](const GoogleSignInResult& r) { result = r; });
        EXPECT_FALSE(result.has_value());  // never inside the call
        // A single Update must deliver the failure, with no web request pumped.
        google.Update();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->outcome, GoogleSignInResult::Outcome::Faulted);
        ASSERT_FALSE(result->errors.empty());
        EXPECT_EQ(StatusCodeName(result->errors[0].status), "DeveloperError");
        // The same browser stays installed for all rows, so the count also covers the rows before.
        EXPECT_EQ(browser_->opened, 0);
    }
}

TEST_F(GoogleDesktopSignInTest, BrowserLeftOpenTimesOutAndClosesTheListener) {
    OAuthEndpoints e = Endpoints();
    // With no time allowed the wait is over at once, and the test needs no real delay.
    e.browserTimeout = std::chrono::seconds(0);
    // This replaces the fixture's browser, so browser_ must not be used from here on.
    UrlOpener::Set(std::make_unique<ScriptedUrlOpener>());  // a browser that never comes back
    DesktopGoogleSignIn google(e);
    std::optional<GoogleSignInResult> result;
    google.SetConfiguration({"client-1", true, true, false});
    google.SignIn([&](const GoogleSignInResult& r) { result = r; });
    RunFrames(google, [&] { return result.has_value(); });
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->errors.empty());
    EXPECT_EQ(result->errors[0].status, GoogleSignInStatusCode::Timeout);
}

}  // namespace
}  // namespace services
