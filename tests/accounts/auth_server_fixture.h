#pragma once
// The account flows against the reference server run inside the test process: a fresh data
// directory per test, one server per suite, and a direct client that never uses the response
// cache to look at what the server holds.
#include <gtest/gtest.h>

#include <string>

#include "accounts/auth_manager.h"
#include "engine/io/json.h"
#include "engine/scene/game_object.h"
#include "server/server_properties.h"
#include "server/server_talker.h"
#include "tests/accounts/account_panel_fixture.h"
#include "tests/server/test_support.h"
#include "tests/support/embedded_server_suite.h"
#include "tests/support/game_statics.h"

namespace accounts_test {

class Asker : public engine::Component {
  public:
    Server::ServerTalker talker;
    int answers = 0;
    engine::Routine Ask(std::string action, engine::Json body) {
        while (talker.isBusy) co_await engine::NextFrame{};
        talker.isBusy = true;
        StartCoroutine(talker.PostJson(action, body, -1, true, false));
        while (talker.isBusy) co_await engine::NextFrame{};
        ++answers;
    }
};

class AuthServerTest : public testing_support::DataDirTest {
  protected:
    static void SetUpTestSuite() { testsupport::EmbeddedServerSuite::Start(); }
    static void TearDownTestSuite() { testsupport::EmbeddedServerSuite::Stop(); }

    void SetUp() override {
        DataDirTest::SetUp();
        ASSERT_TRUE(
            Server::ServerProperties::SetAddress(testsupport::EmbeddedServerSuite::address()));
    }

    engine::Json Ask(const std::string& action, const engine::Json& body) {
        // A scene load takes the asker with the scene's other objects: one for each scene.
        if (!asker)
            asker = engine::Ref<Asker>(engine::GameObject::Create("asker")->AddComponent<Asker>());
        const int before = asker->answers;
        asker->StartCoroutine(asker->Ask(action, body));
        EXPECT_TRUE(testing_support::RunUntil([&] { return asker->answers > before; }, 60))
            << action;
        return asker->talker.resp;
    }

    // A new e-mail each call, for the whole run of the suite's server.
    static std::string NewEmail(const std::string& what) {
        static int n = 0;
        return what + "-" + std::to_string(++n) + "@accounts.test";
    }

    // Runs frames until the panel's flow has ended.
    static void Finish(AuthManager* a) {
        ASSERT_TRUE(testing_support::RunUntil(
            [&] { return !a->flowRunning() && !a->serverTalker.isBusy; }, 120));
    }

    // Registers through the panel's registration page.
    static void RegisterThrough(AuthManager* a, const std::string& email, const std::string& pass) {
        a->regEmailField->setText(email);
        a->regPassField->setText(pass);
        a->regPassConfirmField->setText(pass);
        a->Register();
        Finish(a);
    }

    static void LoginThrough(AuthManager* a, const std::string& email, const std::string& pass) {
        a->loginEmailField->setText(email);
        a->loginPassField->setText(pass);
        a->Login();
        Finish(a);
    }

    // The account's balance on the server; -1 when the token is not an account's.
    int ServerBalance(const std::string& token) {
        const engine::Json info =
            Ask(Server::ServerProperties::GetTokenInfoAction, engine::Json{{"token", token}});
        const engine::Json r = info.value("result", engine::Json());
        return r.is_object() ? r.value("money", -1) : -1;
    }

    engine::Ref<Asker> asker;
};

}  // namespace accounts_test
