// The account panel as a player meets it on the menu, by scripted touches only, against the
// real server: register with a guest's progress, sign out, sign in again; and every page of the
// panel (with an error shown) laid out inside its card on a phone and a desktop window, in two
// languages, saved as pictures in the build folder.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "accounts/auth_manager.h"
#include "accounts/logout_script.h"
#include "content/money_manager.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/platform/platform.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "scenes/account_panel.h"
#include "scenes/menu_scene.h"
#include "scenes/settings_scene.h"
#include "server/local_server.h"
#include "server/server_properties.h"
#include "services/social_signin.h"
#include "shell/language_parser.h"
#include "shell/modal_dialog.h"
#include "shell/panel_controller.h"
#include "shell/scene_loader.h"
#include "shell/theme.h"
#include "tests/accounts/auth_server_fixture.h"
#include "tests/gameserver/server_process.h"
#include "tests/support/base64url.h"
#include "tests/support/temp_data_dir.h"

namespace {

using namespace accounts_test;
using engine::Input;
using engine::Json;
using engine::Platform;
using engine::RectTransform;
using engine::Vector2;
using Server::ServerProperties;

// A window preset. `touch` is used twice: it goes into the platform options, and it decides
// whether TapAt sends touches or mouse events.
struct Device {
    const char* name;
    int w, h;
    float dpi;
    bool touch;
};
const Device kPhone{"phone", 1080, 2400, 400, true};
const Device kDesktop{"desktop", 1280, 720, 96, false};

// Drives the menu and the account panel through queued input, then checks both the game's state
// and the server's. Open starts a headless platform, Tap and Type turn objects into screen input,
// and Frames moves the world and the web requests on. The scene registry, history, theme
// properties and menu pages are static, so both SetUp and TearDown reset them. The ASSERT macros
// inside these helpers leave only the helper, and the calling test goes on after it.
class AccountPanelE2ETest : public AuthServerTest {
  protected:
    // The base fixture comes first, then the static state is emptied, and only then is the menu
    // registered. Registering earlier would be undone by the clearing, and Open could not load the
    // scene by name.
    void SetUp() override {
        AuthServerTest::SetUp();
        engine::SceneManager::ClearRegistry();
        shell::SceneLoader::ClearHistory();
        shell::ThemeAnimationProperties::Reset();
        scenes::ClearMenuPages();
        scenes::RegisterMenuScene();
    }
    // The platform goes down first, while the base fixture is still set up. A test that has
    // already called Shutdown itself reaches this call with no platform running.
    void TearDown() override {
        Platform::Shutdown();
        scenes::ClearMenuPages();
        AuthServerTest::TearDown();
        engine::SceneManager::ClearRegistry();
        shell::SceneLoader::ClearHistory();
        shell::ThemeAnimationProperties::Reset();
    }

    // Starts the platform at the device's size and loads the menu. The 30 frames that follow are
    // half a second of game time, so the scene has settled before the first tap. `device_` is
    // remembered because TapAt depends on it.
    void Open(const Device& d) {
        device_ = d;
        engine::PlatformOptions o;
        o.backend = engine::BackendKind::Headless;
        o.width = d.w;
        o.height = d.h;
        o.dpi = d.dpi;
        o.touchScreen = d.touch;
        std::string error;
        ASSERT_TRUE(Platform::Init(o, &error)) << error;
        engine::SceneManager::LoadSceneImmediate(scenes::kMenuSceneName);
        Frames(30);
    }
    // Each frame advances game time by exactly 1/60 s, however long it really takes. Web requests
    // are pumped after the world has run, so an answer that arrives there is seen by game code in
    // the next frame at the earliest.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine::World::RunFrame(1.0 / 60, engine::FrameHooks{[] { Input::BeginFrame(); }, {}});
            engine::WebRequest::PumpAll();
            // Gives servers real time to answer; without the pause, many frames could pass before
            // a reply arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Runs frames until `done` holds, and returns false on timeout. The limit is real time, not
    // game time, because the wait is for a server. The condition is tested before the clock, so
    // success on the last frame still counts, and no frame runs if it already holds.
    static bool FramesUntil(const std::function<bool()>& done, double seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frames(1);
        }
        return true;
    }
    // Press and release are queued in separate frames, so the interface sees the pointer down
    // before it goes up. With the two frames after the release, a tap takes three frames in all.
    void TapAt(Vector2 at) {
        if (device_.touch) {
            Input::QueueTouch(0, at, engine::TouchPhase::Began);
            Frames(1);
            Input::QueueTouch(0, at, engine::TouchPhase::Ended);
        } else {
            // A mouse button event carries no position here, so the pointer has to be moved first.
            // A touch brings its own.
            Input::QueueMouseMove(at);
            Input::QueueMouseButton(0, true);
            Frames(1);
            Input::QueueMouseButton(0, false);
        }
        Frames(2);
    }
    // Aims at the centre of the object's world rectangle. Only the point is sent, so the object
    // must be found, active and laid out on the screen by then.
    void Tap(engine::GameObject* go) {
        ASSERT_NE(go, nullptr);
        ASSERT_TRUE(go->activeInHierarchy()) << go->name();
        const engine::Rect r = RectTransform::Of(go)->worldRect();
        TapAt({r.x + r.width / 2, r.y + r.height / 2});
    }
    void Tap(const std::string& name) { Tap(engine::GameObject::Find(name)); }
    // Focuses the field by tapping it, then queues the text. The last check compares the whole
    // content, so the field has to be empty beforehand.
    void Type(const Ref<engine::InputField>& field, const std::string& text) {
        Tap(field->gameObject());
        ASSERT_TRUE(field->isFocused());
        Input::QueueText(text);
        Frames(2);
        ASSERT_EQ(field->text(), text);
    }
    // Finds the open panel afresh on each call. Null means that no panel is open, which the tests
    // use as the sign that a flow has finished.
    static AuthManager* Panel() {
        auto found = engine::GameObject::FindObjectsOfType<AuthManager>();
        return found.empty() ? nullptr : found.front();
    }
    // A missing object and an inactive one both count as not shown.
    static bool Shows(const char* name) {
        engine::GameObject* go = engine::GameObject::Find(name);
        return go && go->activeInHierarchy();
    }

    // Set by Open, or by a test that starts the platform itself.
    Device device_ = kPhone;
};

// Follows guest progress from the local cache into a new account. The balance and the purchase are
// asked from the server with the account's token, then the same account is used for a second
// sign-in.
TEST_F(AccountPanelE2ETest, RegisterFromTheMenuThenSignOutAndInAgain) {
    // A guest with 100 coins and one bought category.
    const Json list =
        Ask(ServerProperties::GetCategoriesAction, Json{{"language", "en"}, {"token", "token"}});
    // Ends up as the last category with a price above zero; free ones would prove nothing about a
    // purchase being carried over.
    std::string bought;
    for (const Json& c : list.value("result", Json::array()))
        if (c.value("price", 0) > 0) bought = c.value("id", "");
    ASSERT_FALSE(bought.empty());
    {
        // Writes the guest's progress into the game's data folder before the menu starts. The
        // inner scope ends this cache object before Open runs.
        Server::LocalServer cache(engine::Files::persistentDataPath());
        cache.LoadLocalData();
        cache.SetMoney(100);
        cache.BuyCategory({bought});
    }
    Open(kPhone);
    ASSERT_TRUE(Shows("SignInButton"));
    EXPECT_FALSE(Shows("SignOutButton"));

    Tap("SignInButton");
    AuthManager* a = Panel();
    ASSERT_NE(a, nullptr);
    Tap("CreateButton");
    const std::string email = NewEmail("e2e");
    Type(a->regEmailField, email);
    Type(a->regPassField, "secret-12");
    Type(a->regPassConfirmField, "secret-12");
    Tap("RegisterButton");
    // Both conditions are needed: the menu has switched to its signed-in look, and the panel has
    // closed. If the wait fails with the panel still open, its error text is printed.
    ASSERT_TRUE(FramesUntil([] { return Shows("SignOutButton") && !Panel(); }))
        << (Panel() ? Shown(Panel()->regErrorBox) : "");

    const std::string token = ServerProperties::authToken();
    EXPECT_EQ(ServerBalance(token), 100);
    const Json mine =
        Ask(ServerProperties::GetCategoriesAction, Json{{"language", "en"}, {"token", token}});
    bool owned = false;
    for (const Json& c : mine.value("result", Json::array()))
        if (c.value("id", "") == bought) owned = c.value("isBuy", false);
    EXPECT_TRUE(owned);
    // Once the account owns the category, the local guest cache must no longer list it.
    EXPECT_TRUE(Server::LocalServer::Categories().empty());
    EXPECT_FALSE(Shows("SignInButton"));

    Tap("SignOutButton");
    // Checked without waiting for a server: signing out has to take effect within the three frames
    // of the tap.
    EXPECT_TRUE(ServerProperties::isGuest());
    EXPECT_TRUE(Shows("SignInButton"));

    Tap("SignInButton");
    // The first panel has closed, so its pointer must not be used again.
    a = Panel();
    ASSERT_NE(a, nullptr);
    Type(a->loginEmailField, email);
    Type(a->loginPassField, "secret-12");
    Tap("LoginButton");
    ASSERT_TRUE(FramesUntil([] { return Shows("SignOutButton") && !Panel(); }));
    EXPECT_FALSE(ServerProperties::isGuest());
    EXPECT_EQ(content::MoneyManager::Money(), 100);
}

// Recovery as a player does it against a standalone server without mail: the operator reads the
// code with "tessellar-server outbox" and hands it on; the new password signs in, the old not.
TEST_F(AccountPanelE2ETest, RecoveryWithTheCodeFromTheOperator) {
    // Declared before the server process, so it is destroyed after it: the process has ended
    // before its data folder goes.
    testsupport::TempDir serverDir;
    gstest::ServerProcess server({"--data-dir", serverDir.path()});
    // Has to come before the registration, because the code is later read from this server's data
    // folder.
    ASSERT_TRUE(ServerProperties::SetAddress("http://127.0.0.1:" + std::to_string(server.port()) +
                                             "/api/Api.php"));
    const std::string email = NewEmail("recover");
    const Json reg =
        Ask("reg", Json{{"email", email}, {"password", "old-secret"}, {"languages", "en"}});
    ASSERT_TRUE(reg["result"].value("result", false)) << reg.dump();

    Open(kPhone);
    Tap("SignInButton");
    AuthManager* a = Panel();
    ASSERT_NE(a, nullptr);
    Tap("ForgotButton");
    Type(a->forgotEmailField, email);
    Tap("SendCodeButton");
    // Waits for the request to end whether it succeeded or failed; the text checked next tells
    // which answer came.
    ASSERT_TRUE(FramesUntil([&] { return !a->flowRunning(); }));
    EXPECT_NE(Shown(a->forgotErrorBox).find("tessellar-server outbox"), std::string::npos)
        << Shown(a->forgotErrorBox);

    const auto [rc, out] =
        gstest::runCommand("outbox " + email + " --data-dir " + serverDir.path());
    ASSERT_EQ(rc, 0) << out;
    const auto at = out.find("code is ");
    ASSERT_NE(at, std::string::npos) << out;
    // The marker "code is " is 8 characters long, and the code is the 4 after it. If the output
    // held "code is 1234" with the marker at position 20, `at + 8` would be 28 and the result
    // "1234".
    const std::string code = out.substr(at + 8, 4);

    Tap("HaveCodeButton");
    // Type is not used here because the object tapped and the object holding the text differ: the
    // tap goes to CodeInput, and the text is read from `resetCode`.
    Tap("CodeInput");
    Input::QueueText(code);
    Frames(2);
    EXPECT_EQ(a->resetCode->text(), code);
    Tap("ContinueButton");
    Type(a->changePassField, "new-secret");
    Type(a->changePassConfirmField, "new-secret");
    Tap("SaveButton");
    ASSERT_TRUE(FramesUntil([&] { return !a->flowRunning(); }));
    // A successful change returns to the login page, so a visible email field is the sign of
    // success. Otherwise the page's own error is printed.
    ASSERT_TRUE(a->loginEmailField->gameObject()->activeInHierarchy()) << Shown(a->changeErrorBox);

    Type(a->loginEmailField, email);
    Type(a->loginPassField, "old-secret");
    Tap("LoginButton");
    ASSERT_TRUE(FramesUntil([&] { return !a->flowRunning(); }));
    EXPECT_TRUE(ServerProperties::isGuest()) << "the old password still works";
    EXPECT_TRUE(a->loginPass->isMarked());

    // The rejected password is still in the field, and Type expects to find exactly the text it
    // entered.
    a->loginPassField->setText("");
    Type(a->loginPassField, "new-secret");
    Tap("LoginButton");
    ASSERT_TRUE(FramesUntil([] { return Shows("SignOutButton") && !Panel(); }));
    EXPECT_FALSE(ServerProperties::isGuest());
}

// A key pair of the test's own stands in for Google's: the server takes its public half as the
// key set, and the scripted provider hands the game an id token signed with it.
struct TestKey {
    // A new 2048-bit pair for each object, owned by it and freed in the destructor. Copying is
    // deleted because two copies would free the same key.
    EVP_PKEY* pkey = EVP_RSA_gen(2048);
    // Has to be declared, since the deleted copy constructor suppresses the implicit default one.
    TestKey() = default;
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;
    ~TestKey() { EVP_PKEY_free(pkey); }
    // Returns one of the key's numbers as big-endian bytes without leading zeros. For example, an
    // exponent of 65537 gives the three bytes 01 00 01, which are "AQAB" in base64url.
    std::string number(const char* name) const {
        // Starting from null makes OpenSSL allocate the number, which is why it is freed here.
        BIGNUM* bn = nullptr;
        EVP_PKEY_get_bn_param(pkey, name, &bn);
        std::string s(static_cast<size_t>(BN_num_bytes(bn)), '\0');
        BN_bn2bin(bn, reinterpret_cast<unsigned char*>(s.data()));
        BN_free(bn);
        return s;
    }
    // Holds just the modulus and the exponent, so the private half never reaches the server's
    // file. The `kid` must equal the one in the header that jwt writes, as it ties a token to its
    // key.
    Json jwks() const {
        return {{"keys",
                 {{{"kty", "RSA"},
                   {"kid", "k1"},
                   {"alg", "RS256"},
                   {"use", "sig"},
                   {"n", testsupport::Base64Url(number(OSSL_PKEY_PARAM_RSA_N))},
                   {"e", testsupport::Base64Url(number(OSSL_PKEY_PARAM_RSA_E))}}}}};
    }
    // Builds header.claims.signature, each part in base64url. The signature covers the encoded
    // text of the first two parts, so that exact string is returned; dumping the JSON again could
    // change the bytes.
    std::string jwt(const Json& claims) const {
        const Json header = {{"alg", "RS256"}, {"kid", "k1"}, {"typ", "JWT"}};
        const std::string part =
            testsupport::Base64Url(header.dump()) + "." + testsupport::Base64Url(claims.dump());
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t len = 0;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, pkey);
        // With a null buffer this call only reports the largest signature size, 256 bytes for a
        // 2048-bit key. The second call signs.
        EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(part.data()),
                       part.size());
        std::string sig(len, '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(part.data()), part.size());
        EVP_MD_CTX_free(ctx);
        // The second call sets `len` to the bytes really written, which may be fewer than first
        // reported.
        sig.resize(len);
        return part + "." + testsupport::Base64Url(sig);
    }
};

TEST_F(AccountPanelE2ETest, GoogleSignInThroughTheScriptedProvider) {
    testsupport::TempDir serverDir;
    TestKey key;
    // The server option and the token's `aud` claim must carry the same value, so both are taken
    // from here.
    const std::string clientId = "tessellar-test.apps.googleusercontent.com";
    // Written before the server starts, because its path is given on the command line.
    ASSERT_TRUE(engine::Files::WriteAllText(serverDir / "google.json", key.jwks().dump()));
    gstest::ServerProcess server({"--data-dir", serverDir.path(), "--google-jwks",
                                  serverDir / "google.json", "--google-client-id", clientId});
    ASSERT_TRUE(ServerProperties::SetAddress("http://127.0.0.1:" + std::to_string(server.port()) +
                                             "/api/Api.php"));
    // Token times are seconds of wall-clock time, hence the system clock instead of the steady one
    // used for timeouts. The token is valid for 600 seconds from here.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    auto google = std::make_unique<services::ScriptedGoogleSignIn>();
    google->nextResult =
        services::GoogleSignInResult::Signed(key.jwt({{"iss", "https://accounts.google.com"},
                                                      {"aud", clientId},
                                                      {"sub", "google-player-1"},
                                                      {"email", "player@gmail.example"},
                                                      {"iat", now},
                                                      {"exp", now + 600}}));
    // Hands the provider over, leaving `google` empty, so its result has to be filled in before
    // this.
    services::GoogleSignIn::Set(std::move(google));

    Open(kDesktop);
    Tap("SignInButton");
    ASSERT_NE(Panel(), nullptr);
    Tap("GoogleButton");
    // Kept in a variable so that the provider is removed before the assertion can end the test; a
    // failure would otherwise leave it set for later tests.
    const bool signedIn = FramesUntil([] { return Shows("SignOutButton") && !Panel(); });
    services::GoogleSignIn::Set(nullptr);
    ASSERT_TRUE(signedIn) << (Panel() ? Shown(Panel()->loginErrorBox) : "");
    EXPECT_FALSE(ServerProperties::isGuest());
    EXPECT_GE(ServerBalance(ServerProperties::authToken()), 0);
}

// The settings offer "Delete account" only to a signed-in player; it opens the panel's delete
// page, and the row goes once the account is gone.
TEST_F(AccountPanelE2ETest, SettingsDeleteAccountRowOnlyWhenSignedIn) {
    // SetUp registers the menu alone.
    scenes::RegisterSettingsScene();
    // Used in place of Open because it has to end in Settings. It runs once as a guest and once
    // signed in, with a shutdown between the two.
    auto open = [this] {
        engine::PlatformOptions o;
        o.backend = engine::BackendKind::Headless;
        // A phone's screen shows the whole list, the last row included.
        o.width = kPhone.w;
        o.height = kPhone.h;
        o.dpi = kPhone.dpi;
        o.touchScreen = true;
        std::string error;
        ASSERT_TRUE(Platform::Init(o, &error)) << error;
        device_ = kPhone;
        // Opened from the menu, as a player does: the back key has a screen to go back to.
        engine::SceneManager::LoadSceneImmediate(scenes::kMenuSceneName);
        Frames(2);
        engine::SceneManager::LoadSceneImmediate(scenes::kSettingsSceneName);
        Frames(30);
    };
    const std::string email = NewEmail("settings");
    const Json reg =
        Ask("reg", Json{{"email", email}, {"password", "secret-12"}, {"languages", "en"}});
    open();
    EXPECT_EQ(engine::GameObject::Find("DeleteAccountRow"), nullptr);
    Platform::Shutdown();

    // Signs in by storing the token from the registration, without going through the panel. This
    // is done before the second start, so Settings is built for a signed-in player.
    ServerProperties::setAuthToken(reg["result"].value("value", ""));
    open();
    engine::GameObject* row = engine::GameObject::Find("DeleteAccountRow");
    ASSERT_NE(row, nullptr);
    Tap(row);
    AuthManager* a = Panel();
    ASSERT_NE(a, nullptr);
    // Frames runs the world directly, so the platform itself is stepped once before the picture is
    // taken.
    Platform::Step();
    EXPECT_TRUE(
        Platform::Screenshot(std::string(TESSELLAR_BINARY_DIR) + "/account-settings-delete.png"));
    // The back key on the confirmation closes it alone: the panel and Settings stay.
    Type(a->deletePassField, "secret-12");
    Tap("DeleteButton");
    // The button does not delete at once; it opens one confirmation dialog over the panel.
    ASSERT_EQ(shell::ModalDialog::openCount(), 1);
    auto backKey = [] {
        Input::QueueKey(engine::KeyCode::Escape, true);
        Frames(1);
        Input::QueueKey(engine::KeyCode::Escape, false);
        Frames(60);  // past a scene change's cover
    };
    backKey();
    EXPECT_EQ(shell::ModalDialog::openCount(), 0);
    // Compares with the earlier pointer, so a panel that was closed and opened again would be
    // noticed.
    EXPECT_EQ(Panel(), a) << "the panel under the dialog closed with it";
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), scenes::kSettingsSceneName);
    // The next press closes the panel, and Settings still stays.
    backKey();
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), scenes::kSettingsSceneName);
    // The same row object still serves, because the checks above showed that Settings was never
    // left.
    Tap(row);
    a = Panel();
    ASSERT_NE(a, nullptr);
    Type(a->deletePassField, "secret-12");
    a->DeleteAccount();  // what the confirmation's "Delete account" answers
    ASSERT_TRUE(FramesUntil([] { return !Panel(); }));
    EXPECT_TRUE(ServerProperties::isGuest());
    // After a deletion the row still exists but is switched off, while a guest's Settings never
    // had one to find.
    EXPECT_FALSE(row->activeSelf());
}

// Every text and control of the page shown lies inside the panel's card.
void ExpectInsideCard(AuthManager* a, const std::string& page) {
    engine::GameObject* card = a->gameObject()->transform()->Find("Card")->gameObject();
    // World rectangles put the card and the texts in the same coordinates, however deeply the
    // texts are nested.
    const engine::Rect c = RectTransform::Of(card)->worldRect();
    for (auto* t : a->gameObject()->GetComponentsInChildren<engine::Text>()) {
        // An empty text draws nothing, so its place does not matter.
        if (t->text.empty()) continue;
        const engine::Rect r = RectTransform::Of(t->gameObject())->worldRect();
        // One unit of slack on each side absorbs rounding. With the card's left edge at 100, a
        // text starting at 99.2 passes and one at 98.5 fails.
        EXPECT_TRUE(r.x >= c.x - 1 && r.xMax() <= c.xMax() + 1 && r.y >= c.y - 1 &&
                    r.yMax() <= c.yMax() + 1)
            << page << ": \"" << t->text << "\" leaves the card";
        // A rectangle can lie inside the card while its words run past it, so the width the text
        // needs is compared with its own local width too.
        EXPECT_LE(t->preferredWidth(), RectTransform::Of(t->gameObject())->rect().width + 1)
            << page << ": \"" << t->text << "\" is wider than its place";
    }
}

// Two devices and two languages give four runs. Each takes five signed-out pages and the delete
// page, so 24 pictures are saved under different names.
TEST_F(AccountPanelE2ETest, EveryPageFitsItsCardWithAnErrorShown) {
    for (const Device& d : {kPhone, kDesktop}) {
        for (const char* lang : {"en", "ru"}) {
            SCOPED_TRACE(std::string(d.name) + " " + lang);
            // Language and theme are set before Open, so the menu and the panel are built with
            // them.
            engine::Prefs::SetString("Language", lang);
            // English in the dark look, Russian in the light one.
            engine::Prefs::SetString("Theme", std::string(lang) == "en" ? "True" : "False");
            engine::Text::defaultLanguage = lang;
            Open(d);
            for (const char* page :
                 {scenes::kLoginPage, scenes::kRegistrationPage, scenes::kForgotPage,
                  scenes::kResetCodePage, scenes::kChangePasswordPage}) {
                // A new panel for each page, so errors and texts from the previous page cannot
                // carry over.
                AuthManager* a = scenes::OpenAccountPanel(page);
                Frames(2);
                const std::string p = page;
                if (p == scenes::kLoginPage) {
                    a->loginEmailField->setText("player@example.com");
                    a->loginPassField->setText("wrong");
                    a->loginPass->ErrorStatus();
                    a->loginErrorBox->ErrorStatus(shell::Say("AccountOffline"));
                } else if (p == scenes::kRegistrationPage) {
                    a->regEmailField->setText("player@example");
                    // Here the message comes from the panel's own handling of the input, not from
                    // a text set by the test; the forgotten-password and new-password pages work
                    // the same way.
                    a->Register();
                } else if (p == scenes::kForgotPage) {
                    a->SendEmail();
                } else if (p == scenes::kResetCodePage) {
                    // Two characters, where the recovery test enters a code of four.
                    a->resetCode->hiddenInputField->setText("12");
                    a->VerifyCode();
                    a->resetErrorBox->ErrorStatus(shell::Say("AccountOffline"));
                } else {
                    a->changePassField->setText("one");
                    a->changePassConfirmField->setText("two");
                    a->ChangePass();
                }
                Frames(3);
                ExpectInsideCard(a, p);
                std::string error;
                Platform::Step();
                EXPECT_TRUE(Platform::Screenshot(std::string(TESSELLAR_BINARY_DIR) + "/account-" +
                                                     p + "-" + lang + "-" + d.name + ".png",
                                                 &error))
                    << error;
                // The frame after this lets the old panel go before the next page opens, so that
                // the two do not overlap.
                engine::Destroy(a->gameObject());
                Frames(1);
            }
            // Signed in, the panel has the one page for deleting the account.
            ServerProperties::setAuthToken("a-token-of-this-test");
            AuthManager* a = scenes::OpenAccountPanel(scenes::kLoginPage);
            Frames(2);
            ASSERT_TRUE(a->deletePassField);
            // The fields of pages that were not built stay empty references.
            EXPECT_FALSE(a->loginEmailField);
            a->deletePass->ErrorStatus();
            a->deleteErrorBox->ErrorStatus(shell::Say("AccountOffline"));
            Frames(3);
            ExpectInsideCard(a, scenes::kDeleteAccountPage);
            Platform::Step();
            EXPECT_TRUE(Platform::Screenshot(std::string(TESSELLAR_BINARY_DIR) + "/account-" +
                                             scenes::kDeleteAccountPage + "-" + lang + "-" +
                                             d.name + ".png"));
            // Without this, the next language or device would start signed in, and the login
            // fields used at the top of the loop would not exist.
            engine::Prefs::DeleteKey("authToken");
            // Ends this run's platform so that the next Open can start one with another size or
            // language.
            Platform::Shutdown();
        }
    }
    // The default language is static, so it is put back for the tests that follow.
    engine::Text::defaultLanguage = "en";
}

}  // namespace
