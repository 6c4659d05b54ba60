// What the account panel relies on from the sign-in services, played by the scripted doubles
// it is tested with: answers only from Update, each callback once, and the names its error
// texts are made of ("Error: NetworkError ...", "Error:Canceled").
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.h"
#include "services/social_signin.h"

namespace services {
namespace {

// Drives the scripted Google, Facebook and Apple sign-ins through the same cycle: set the next
// answer, start a login, check that nothing has been heard yet, then call Update and read what the
// callback received. Google is also tested with two overlapping sign-ins, and Facebook with its
// show and hide notices. The Apple double is reached through a process-wide factory, which the
// test sets and clears itself.
TEST(SocialDoubles, GoogleAnswersFromUpdateOnceAndASecondSignInCancelsTheFirst) {
    ScriptedGoogleSignIn google;
    google.SetConfiguration({"web-client", true, true, false});
    ASSERT_EQ(google.configurations.size(), 1u);
    EXPECT_EQ(google.configurations[0].webClientId, "web-client");

    const struct {
        const char* name;
        GoogleSignInResult result;
        GoogleSignInResult::Outcome outcome;
        std::string shown;  // status name + message as the panel joins them, for a fault
    } cases[] = {
        {"done", GoogleSignInResult::Signed("id-token-1"), GoogleSignInResult::Outcome::Done, ""},
        {"cancelled", GoogleSignInResult::Cancelled(), GoogleSignInResult::Outcome::Cancelled, ""},
        {"network", GoogleSignInResult::Failed(GoogleSignInStatusCode::NetworkError, "offline"),
         GoogleSignInResult::Outcome::Faulted, "NetworkError offline"},
        {"developer",
         GoogleSignInResult::Failed(GoogleSignInStatusCode::DeveloperError, "bad client"),
         GoogleSignInResult::Outcome::Faulted, "DeveloperError bad client"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is chosen before SignIn, and the double holds it until Update.
        google.nextResult = c.result;
        std::vector<GoogleSignInResult> got;
        google.SignIn([&](const GoogleSignInResult& r) { got.push_back(r); });
        EXPECT_TRUE(got.empty()) << "answered inside SignIn";
        google.Update();
        // The second Update has nothing left to deliver; a repeated callback would make the count
        // below 2.
        google.Update();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].outcome, c.outcome);
        if (c.outcome == GoogleSignInResult::Outcome::Faulted) {
            // Stops the test here if the list is empty, since the next check reads its first
            // element.
            ASSERT_FALSE(got[0].errors.empty());
            // For the network case this joins "NetworkError", a space and "offline".
            EXPECT_EQ(std::string(StatusCodeName(got[0].errors[0].status)) + " " +
                          got[0].errors[0].message,
                      c.shown);
        }
        if (c.outcome == GoogleSignInResult::Outcome::Done) {
            EXPECT_EQ(got[0].idToken, "id-token-1");
        }
    }

    // A player still in the browser presses the button again: the first hears Cancelled.
    google.answerAtOnce = false;
    // Both callbacks write to one list, so the order of the answers is checked along with their
    // content.
    std::vector<std::string> heard;
    google.SignIn([&](const GoogleSignInResult& r) {
        heard.push_back(r.outcome == GoogleSignInResult::Outcome::Cancelled ? "first cancelled"
                                                                            : "first other");
    });
    google.SignIn([&](const GoogleSignInResult& r) { heard.push_back("second " + r.idToken); });
    // This Update delivers only the first player's cancellation; the second sign-in stays open
    // until Finish supplies its result.
    google.Update();
    EXPECT_EQ(heard, std::vector<std::string>{"first cancelled"});
    google.Finish(GoogleSignInResult::Signed("late"));
    google.Update();
    EXPECT_EQ(heard, (std::vector<std::string>{"first cancelled", "second late"}));
    EXPECT_FALSE(google.IsSigningIn());
}

TEST(SocialDoubles, FacebookLoginTellsLoggedInFromClosedAndHidesTheGameMeanwhile) {
    ScriptedFacebookLogin fb;
    // Left without a value until the callback runs, so "not answered yet" can be told from
    // "answered false".
    std::optional<bool> init;
    std::vector<bool> hides;
    fb.Init([&](bool ok) { init = ok; }, [&](bool shown) { hides.push_back(shown); });
    EXPECT_FALSE(init.has_value());
    fb.Update();
    EXPECT_EQ(init, true);

    // The closed case runs second on the same object, so it also shows that the earlier login's
    // token does not linger.
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "logged in");
        fb.nextAccessToken = closed ? "" : "fb-token";
        std::optional<FacebookLoginResult> result;
        fb.LogInWithReadPermissions({"public_profile", "email"},
                                    [&](const FacebookLoginResult& r) { result = r; });
        EXPECT_FALSE(result.has_value());
        fb.Update();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(fb.IsLoggedIn(), !closed);
        EXPECT_EQ(fb.AccessToken(), closed ? "" : "fb-token");
        EXPECT_EQ(result->cancelled, closed);
    }
    EXPECT_EQ(fb.lastPermissions, (std::vector<std::string>{"public_profile", "email"}));
    // Each login gives one pair, false as the game is hidden and true as it returns, whether or
    // not the player logged in.
    EXPECT_EQ(hides, (std::vector<bool>{false, true, false, true}));
}

TEST(SocialDoubles, AppleIsAbsentOnTheDesktopAndItsDoubleGivesTheCredentialOrTheCode) {
    // With no factory set, Create returns null, which is how callers learn that Apple sign-in is
    // absent.
    AppleSignIn::SetFactory({});
    EXPECT_EQ(AppleSignIn::Create(), nullptr);

    AppleSignIn::SetFactory([] { return std::make_unique<ScriptedAppleSignIn>(); });
    auto apple = AppleSignIn::Create();
    ASSERT_NE(apple, nullptr);
    // The cast holds because the factory set just above makes exactly this type.
    auto* scripted = static_cast<ScriptedAppleSignIn*>(apple.get());
    scripted->nextCredential = ScriptedAppleSignIn::CredentialJson("eyJ.apple.jwt");
    std::string credential;
    std::optional<AppleAuthorizationErrorCode> error;
    apple->LoginWithAppleId(
        {}, [&](const std::string& c) { credential = c; },
        [&](AppleAuthorizationErrorCode e) { error = e; });
    EXPECT_TRUE(credential.empty());
    apple->Update();
    // The credential arrives as JSON text, with the identity token nested one object down.
    const auto parsed = engine::ParseJson(credential);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ((*parsed)["_appleIdCredential"]["_base64IdentityToken"], "eyJ.apple.jwt");
    EXPECT_FALSE(error.has_value());
    // The login was called with default arguments, so these are the defaults: email and full name
    // requested, nonce and state empty.
    EXPECT_TRUE(scripted->lastArgs.requestEmail && scripted->lastArgs.requestFullName);
    EXPECT_TRUE(scripted->lastArgs.nonce.empty() && scripted->lastArgs.state.empty());

    // With no credential to give, the double answers through the error callback instead.
    scripted->nextCredential.clear();
    scripted->nextError = AppleAuthorizationErrorCode::Canceled;
    // Clears the first login's text, which would otherwise fail the emptiness check at the end.
    credential.clear();
    apple->LoginWithAppleId(
        {}, [&](const std::string& c) { credential = c; },
        [&](AppleAuthorizationErrorCode e) { error = e; });
    apple->Update();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ("Error:" + std::string(ErrorCodeName(*error)), "Error:Canceled");
    EXPECT_TRUE(credential.empty());
    // The factory outlives this test, so it is cleared for the tests that run later in the same
    // process.
    AppleSignIn::SetFactory({});
}

}  // namespace
}  // namespace services
