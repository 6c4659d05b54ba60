// Sign-in, registration, recovery, sign-out and account deletion against the real server, and
// what the panel shows for each answer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "accounts/logout_script.h"
#include "content/money_manager.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/prefs.h"
#include "engine/ui/selectable.h"
#include "server/local_server.h"
#include "server/server_properties.h"
#include "services/social_signin.h"
#include "tests/accounts/auth_server_fixture.h"

namespace {

using namespace accounts_test;
using accounts::LogoutScript;
using engine::Json;
using Server::ServerProperties;
using testing_support::RunFrames;
using testing_support::RunUntil;

// Runs the panel's flows and compares three views of the result: the widgets, the session held in
// ServerProperties, and the server's own answer when asked directly with Ask. Asking directly goes
// around the panel, so it can prepare accounts and check tokens without changing what the device
// believes.
class AuthFlowsTest : public AuthServerTest {
  protected:
    // The sign-in providers are static and outlive a test, so scripted ones must be removed here.
    // The Apple factory in the social test also captures a local variable by reference, and must
    // not be called once that test body has returned.
    void TearDown() override {
        services::GoogleSignIn::Set(nullptr);
        services::FacebookLogin::Set(nullptr);
        services::AppleSignIn::SetFactory({});
        AuthServerTest::TearDown();
    }

    // An account made straight on the server; the device stays a guest.
    std::string Account(const std::string& pass = "secret-12") {
        const std::string email = NewEmail("flows");
        const Json r = Ask("reg", Json{{"email", email}, {"password", pass}, {"languages", "en"}});
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. A missing
        // "result" flag counts as false, so an odd answer fails here, and the dump shows what it
        // was.
        EXPECT_TRUE(r["result"].value("result", false)) << r.dump();
        return email;
    }

    static bool Marked(const Ref<AuthorizationUIController>& f) { return f->isMarked(); }

    // The result comes back as JSON text, so a string keeps its quotes: a live session reads
    // "registered" with the quotation marks included, and an answer without a result reads null.
    // Comparisons must escape the quotes.
    std::string SessionState(const std::string& token) {
        return Ask(ServerProperties::SetTokenAction, Json{{"token", token}})
            .value("result", Json())
            .dump();
    }
};

// One panel is taken through a refused sign-in and then an accepted one, so the second half also
// shows that a refusal does not block the next attempt.
TEST_F(AuthFlowsTest, LoginAnswersMarkTheirFrames) {
    const std::string email = Account();
    AuthManager* a = MakePanel();
    RunFrames(1);

    // The sign-in buttons stay locked while the flow runs.
    auto* button = GameObject::Create("LoginButton")->AddComponent<engine::Button>();
    a->flowButtons.emplace_back(button);
    a->loginEmailField->setText(email);
    a->loginPassField->setText("wrong-pass");
    a->Login();
    // Checked before Finish, while the answer is still outstanding: the lock has to be set within
    // Login itself, or a second press could start another flow.
    EXPECT_FALSE(button->interactable());
    Finish(a);
    EXPECT_TRUE(button->interactable());
    EXPECT_TRUE(ServerProperties::isGuest());
    EXPECT_TRUE(Marked(a->loginPass)) << "wrong_credentials names the password";
    EXPECT_FALSE(Marked(a->loginEmail));
    EXPECT_FALSE(Shown(a->loginErrorBox).empty());
    // The hint also counts as non-empty text, so the line must differ from it to prove that a
    // message was shown.
    EXPECT_NE(Shown(a->loginErrorBox), "Sign in");

    // The listener is added after the refused attempt, so it counts the accepted sign-in alone.
    int authed = 0;
    a->OnSuccessfulAuth.AddListener([&] { ++authed; });
    LoginThrough(a, email, "secret-12");
    EXPECT_EQ(authed, 1) << Shown(a->loginErrorBox);
    EXPECT_FALSE(ServerProperties::isGuest());

    // No account answer is kept in the response cache: it would hold the token.
    const std::string responses = engine::Files::persistentDataPath() + "/Responses";
    for (const std::string& name : engine::Files::ListFiles(responses)) {
        // The search needs a non-empty token: finding an empty string gives position 0 rather than
        // npos, and the check would fail for every file.
        const auto text = engine::Files::ReadAllText(responses + "/" + name);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->find(ServerProperties::authToken()), std::string::npos) << name;
    }
    // The preferences, which hold the token, are the player's alone.
    struct stat st {};
    ASSERT_EQ(::stat((engine::Files::persistentDataPath() + "/prefs.json").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions; 0600 is read and
    // write for the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Two refusals with different causes, each on its own panel, so that marks left by the first
// cannot be mistaken for the second's.
TEST_F(AuthFlowsTest, RegistrationOfATakenEMailMarksIt) {
    const std::string email = Account();
    AuthManager* a = MakePanel();
    RunFrames(1);
    RegisterThrough(a, email, "secret-12");
    EXPECT_TRUE(ServerProperties::isGuest());
    EXPECT_TRUE(Marked(a->regEmail));
    EXPECT_FALSE(Marked(a->regPass));
    EXPECT_FALSE(Shown(a->regErrorBox).empty());

    // A password the server refuses marks both password frames.
    AuthManager* b = MakePanel();
    RunFrames(1);
    // The address is newly made and the password is 257 characters long, so the password is the
    // part left to refuse.
    RegisterThrough(b, NewEmail("long"), std::string(257, 'x'));
    EXPECT_TRUE(ServerProperties::isGuest());
    EXPECT_TRUE(Marked(b->regPass));
    EXPECT_FALSE(Marked(b->regEmail));
}

TEST_F(AuthFlowsTest, OfflineTheFlowsSaySoAndStoreNothing) {
    // Set before the panel exists, so that everything it does, from its first frame on, happens
    // offline.
    engine::WebRequest::SetReachability(engine::NetworkReachability::NotReachable);
    AuthManager* a = MakePanel();
    // The test supplies its own wording, so the checks below do not depend on the default message.
    a->offlineMessage = "No connection";
    RunFrames(1);
    LoginThrough(a, "a@b.c", "pw");
    EXPECT_EQ(Shown(a->loginErrorBox), "No connection");
    a->forgotEmailField->setText("a@b.c");
    a->SendEmail();
    Finish(a);
    EXPECT_EQ(Shown(a->forgotErrorBox), "No connection");
    EXPECT_TRUE(ServerProperties::isGuest());
    // Two outcomes count as storing nothing: no Responses directory, or an empty one. The && keeps
    // ListFiles from being called on a directory that is not there.
    EXPECT_FALSE(
        engine::Files::DirectoryExists(engine::Files::persistentDataPath() + "/Responses") &&
        !engine::Files::ListFiles(engine::Files::persistentDataPath() + "/Responses").empty());
}

// Follows recovery through its failures. The counters record which page each answer leads to, and
// the fields keep their contents between steps, so the later steps build on what the earlier ones
// entered.
TEST_F(AuthFlowsTest, RecoveryWithoutMailAndAWrongCodeGoBackWithTheMessage) {
    const std::string email = Account();
    AuthManager* a = MakePanel();
    int mailed = 0, forgot = 0, codePage = 0, loginPage = 0;
    a->OnSuccessfulMailRequest.AddListener([&] { ++mailed; });
    a->ForgotPassPage.AddListener([&] { ++forgot; });
    a->ResetCodePage.AddListener([&] { ++codePage; });
    a->LoadLoginPage.AddListener([&] { ++loginPage; });
    RunFrames(1);

    // The server inside the game cannot mail: it says so, and no code page opens.
    a->forgotEmailField->setText(email);
    a->SendEmail();
    Finish(a);
    EXPECT_EQ(mailed, 0);
    EXPECT_FALSE(Shown(a->forgotErrorBox).empty());
    // The address was a proper one and the mail failed for another reason, so the frame must stay
    // unmarked although the line has a message.
    EXPECT_FALSE(Marked(a->forgotEmail));

    // A code the server never sent is refused by the server, not here.
    a->resetCode->hiddenInputField->setText("0007");
    // VerifyCode checks the form of the code and keeps it in restoreCode; the server does not see
    // it until ChangePass. The code stays text, since 0007 as a number would lose its zeros.
    a->VerifyCode();
    EXPECT_EQ(a->restoreCode, "0007");
    a->changePassField->setText("new-secret-1");
    a->changePassConfirmField->setText("new-secret-1");
    a->ChangePass();
    Finish(a);
    // The refusal arrives while the password page is being sent, but the fault lies with the code,
    // so the player is led back to the code page and not on to the login page.
    EXPECT_EQ(codePage, 1);
    EXPECT_EQ(loginPage, 0);
    EXPECT_FALSE(Shown(a->resetErrorBox).empty());
    for (auto& cell : a->resetCode->fields) EXPECT_TRUE(cell.statusManager->isMarked());

    // An e-mail without an account goes back to the forgot-password page.
    a->forgotEmailField->setText(NewEmail("nobody"));
    a->ChangePass();
    Finish(a);
    EXPECT_EQ(forgot, 1);
    EXPECT_TRUE(Marked(a->forgotEmail));
    EXPECT_FALSE(Shown(a->forgotErrorBox).empty());
}

// Follows 37 coins through a session: they start with the guest, belong to the account after
// sign-in, and stay there on sign-out, which leaves the guest with 0.
TEST_F(AuthFlowsTest, SignOutEndsTheSessionAndShowsTheGuestsBalance) {
    const std::string email = Account();
    // Opened on the device's own data directory, so the balance set here is the one the game finds
    // for the guest. This must come before the sign-in that moves it.
    Server::LocalServer guest(engine::Files::persistentDataPath());
    guest.LoadLocalData();
    guest.SetMoney(37);

    GameObject* menu = GameObject::Create("menu");
    GameObject* in = GameObject::Create("Login", menu->transform());
    GameObject* out = GameObject::Create("Logout", menu->transform());
    auto* money = menu->AddComponent<content::MoneyManager>();
    auto* buttons = menu->AddComponent<LogoutScript>();
    buttons->login = Ref<GameObject>(in);
    buttons->logout = Ref<GameObject>(out);
    buttons->moneyManager = Ref<content::MoneyManager>(money);
    // Login gets its panel from this callback, so the test decides what is built; the parent
    // passed in is ignored and the panel stands on its own.
    buttons->loginPanel = [](GameObject*) { return MakePanel(); };
    RunFrames(1);
    EXPECT_TRUE(in->activeSelf());
    EXPECT_FALSE(out->activeSelf());

    AuthManager* a = buttons->Login();
    ASSERT_NE(a, nullptr);
    RunFrames(1);
    LoginThrough(a, email, "secret-12");
    ASSERT_FALSE(ServerProperties::isGuest());
    EXPECT_FALSE(in->activeSelf());
    EXPECT_TRUE(out->activeSelf());
    // Copied now because signing out removes the token from ServerProperties, and the test still
    // needs it to ask the server about the old session.
    const std::string token = ServerProperties::authToken();
    EXPECT_EQ(SessionState(token), "\"registered\"");
    EXPECT_EQ(ServerBalance(token), 37);

    buttons->Logout();
    // At once: the buttons and the guest's balance (0 now: the guest's coins moved in).
    EXPECT_TRUE(ServerProperties::isGuest());
    EXPECT_TRUE(in->activeSelf());
    EXPECT_FALSE(out->activeSelf());
    EXPECT_EQ(content::MoneyManager::Money(), 0);
    EXPECT_TRUE(money->moneyUpdated);
    // The device signs out at once, but the server hears of it through a request, so its side is
    // polled until the token is unknown.
    ASSERT_TRUE(RunUntil([&] { return SessionState(token) == "\"unknown token\""; }, 30));
}

// Covers a device that still holds a token after the server has dropped the session, and then the
// opposite case, a token that is still good.
TEST_F(AuthFlowsTest, ATokenTheServerForgotSignsOutWithAMessage) {
    const std::string email = Account();
    const Json login =
        Ask("login", Json{{"email", email}, {"password", "secret-12"}, {"languages", "en"}});
    const std::string token = login["result"].value("value", "");
    ASSERT_FALSE(token.empty());
    // The token is stored directly, without the panel, so the device counts as signed in before
    // any menu exists.
    ServerProperties::setAuthToken(token);
    // Signed out on another device.
    Ask("logout", Json{{"token", token}});

    GameObject* menu = GameObject::Create("menu");
    GameObject* in = GameObject::Create("Login", menu->transform());
    GameObject* out = GameObject::Create("Logout", menu->transform());
    auto* buttons = menu->AddComponent<LogoutScript>();
    buttons->login = Ref<GameObject>(in);
    buttons->logout = Ref<GameObject>(out);
    int told = 0;
    buttons->OnSignedOutByServer.AddListener([&] { ++told; });
    RunFrames(1);
    // The stored token decides the first display; the buttons change once the server has rejected
    // it.
    EXPECT_TRUE(out->activeSelf()) << "until the server has answered";
    ASSERT_TRUE(RunUntil([&] { return told > 0; }, 30));
    EXPECT_TRUE(ServerProperties::isGuest());
    EXPECT_TRUE(in->activeSelf());

    // A live token is left alone.
    const Json again =
        Ask("login", Json{{"email", email}, {"password", "secret-12"}, {"languages", "en"}});
    // The first token is gone for good, so the second half needs a fresh sign-in to have a live
    // one.
    ServerProperties::setAuthToken(again["result"].value("value", ""));
    auto* second = GameObject::Create("menu2")->AddComponent<LogoutScript>();
    int toldAgain = 0;
    second->OnSignedOutByServer.AddListener([&] { ++toldAgain; });
    // There is no event to wait for when nothing should happen, so a fixed 30 frames gives a wrong
    // sign-out time to show itself.
    RunFrames(30);
    EXPECT_EQ(toldAgain, 0);
    EXPECT_FALSE(ServerProperties::isGuest());
}

// A wrong password must leave both account and session alone; the right one ends both. The panel
// is the same throughout, so the second attempt also starts from a marked frame.
TEST_F(AuthFlowsTest, DeleteAccountNeedsThePasswordThenSignsOut) {
    const std::string email = Account();
    AuthManager* a = MakePanel();
    int deleted = 0;
    a->OnAccountDeleted.AddListener([&] { ++deleted; });
    RunFrames(1);
    LoginThrough(a, email, "secret-12");
    // Kept for the check after deletion, when the device no longer has it.
    const std::string token = ServerProperties::authToken();
    ASSERT_FALSE(ServerProperties::isGuest());

    a->deletePassField->setText("not-it");
    a->DeleteAccount();
    Finish(a);
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(Marked(a->deletePass));
    // The page asks for no e-mail: the line speaks of the password alone.
    EXPECT_EQ(Shown(a->deleteErrorBox), a->wrongPasswordMessage);
    EXPECT_FALSE(ServerProperties::isGuest());

    a->deletePassField->setText("secret-12");
    a->DeleteAccount();
    Finish(a);
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(ServerProperties::isGuest());
    EXPECT_EQ(SessionState(token), "\"unknown token\"");
    const Json relogin =
        Ask("login", Json{{"email", email}, {"password", "secret-12"}, {"languages", "en"}});
    // The default is true, so an answer without the flag fails the test instead of passing for a
    // refusal.
    EXPECT_FALSE(relogin["result"].value("result", true));
}

// Scripted providers stand in for the real ones, so each failure can be produced at will. The
// texts are compared in full, which makes their exact spacing and wording part of the check.
TEST_F(AuthFlowsTest, SocialSignInErrorTexts) {
    auto google = std::make_unique<services::ScriptedGoogleSignIn>();
    // The raw pointer is taken before the move, because ownership goes to GoogleSignIn. It stays
    // usable until TearDown replaces the provider; the Facebook one below works the same way.
    services::ScriptedGoogleSignIn* g = google.get();
    services::GoogleSignIn::Set(std::move(google));
    auto fb = std::make_unique<services::ScriptedFacebookLogin>();
    services::ScriptedFacebookLogin* f = fb.get();
    services::FacebookLogin::Set(std::move(fb));
    services::ScriptedAppleSignIn* apple = nullptr;
    // Apple sign-in is made through a factory, so the instance does not exist yet. The lambda
    // notes its address when the factory is called, and the test must not use it before the check
    // for null below.
    services::AppleSignIn::SetFactory([&apple] {
        auto s = std::make_unique<services::ScriptedAppleSignIn>();
        apple = s.get();
        return s;
    });

    AuthManager* a = MakePanel();
    RunFrames(2);
    ASSERT_NE(apple, nullptr);

    // The registration flag must match the argument that start passes to the sign-in call: it
    // selects which of the two message lines should carry the text and which should stay empty.
    struct Case {
        const char* name;
        std::function<void()> start;
        bool registration;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"google cancelled from registration",
         [&] {
             g->nextResult = services::GoogleSignInResult::Cancelled();
             a->GoogleLogin(true);
         },
         true, "Error: canceled"},
        {"google network error",
         [&] {
             // The status name and the provider's own message are joined after the prefix:
             // NetworkError and "no route" become "Error: NetworkError no route".
             g->nextResult = services::GoogleSignInResult::Failed(
                 services::GoogleSignInStatusCode::NetworkError, "no route");
             a->GoogleLogin(false);
         },
         false, "Error: NetworkError no route"},
        {"facebook closed",
         [&] {
             // With no access token to hand over, the scripted login reports that the player
             // closed the dialog.
             f->nextAccessToken.clear();
             a->FBLogin(false);
         },
         false, "Error: cancelled"},
        {"apple credential without the token",
         [&] {
             // The credential parses as JSON but holds only an e-mail, so it fails for want of the
             // identity token, not for bad syntax.
             apple->nextCredential = R"({"_appleIdCredential": {"_email": "x"}})";
             a->AppleLogin(true);
         },
         true, "Apple parse failed"},
        {"apple cancelled",
         [&] {
             // The case before left a credential in the same instance; it has to be cleared for
             // the error to be what comes back.
             apple->nextCredential.clear();
             apple->nextError = services::AppleAuthorizationErrorCode::Canceled;
             a->AppleLogin(false);
         },
         false, "Error:Canceled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lines are emptied first, hints included. Otherwise the unused line would still show
        // its hint or the text of an earlier case, and the check for an empty string would fail.
        a->loginErrorBox->NullStatus();
        a->regErrorBox->NullStatus();
        c.start();
        RunFrames(3);
        EXPECT_EQ(Shown(c.registration ? a->regErrorBox : a->loginErrorBox), c.expected);
        EXPECT_EQ(Shown(c.registration ? a->loginErrorBox : a->regErrorBox), "");
    }
    EXPECT_EQ(f->lastPermissions, (std::vector<std::string>{"public_profile", "email"}));
    ASSERT_FALSE(g->configurations.empty());
    // The ID token is what the server is given, so the last configuration must have asked for one.
    EXPECT_TRUE(g->configurations.back().requestIdToken);
    EXPECT_FALSE(g->configurations.back().useGameSignIn);

    // A token from the provider goes to the server unchanged; this server has no Google set up
    // and refuses it with a message, shown in the chosen line.
    g->nextResult = services::GoogleSignInResult::Signed("header.payload.signature");
    a->GoogleLogin(false);
    // A few frames let the provider's answer come in and start the server part, which Finish then
    // waits for.
    RunFrames(3);
    Finish(a);
    EXPECT_TRUE(ServerProperties::isGuest());
    EXPECT_FALSE(Shown(a->loginErrorBox).empty());
}

}  // namespace
