// Push messages against the real reference server on loopback: the operator's push command
// (the admin function it calls) reaches the game while the settings' switch is on, and nothing
// of what is sent while it is off ever shows; the token announcement at start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "admin.h"
#include "config.h"
#include "content/primary_sync.h"
#include "content/push_init.h"
#include "content/push_notices.h"
#include "database.h"
#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "services/desktop_notify.h"
#include "services/push.h"
#include "services/push_client.h"
#include "tests/server/test_support.h"
#include "tests/support/embedded_server_suite.h"

namespace {

using content::InitPush;
using content::PushNotices;
using engine::GameObject;
using engine::Prefs;
using testing_support::RunUntil;

// What `tessellar-server push --topic pushEnabled TEXT` does, on the embedded server's data.
void OperatorPush(const std::string& text) {
    gs::Config config;
    config.dataDir = std::filesystem::path(testsupport::EmbeddedServerSuite::directory()).string();
    auto db = gs::openSqlite(config.databasePath(), 1);
    gs::Admin(config, *db).pushMessage("pushEnabled", text, 3600, std::time(nullptr));
}

std::string Joined(const engine::LogCapture& log) {
    std::string out;
    for (const auto& e : log.entries()) out += e.message + "\n";
    return out;
}

class PushAgainstServer : public testing_support::DataDirTest {
  protected:
    static void SetUpTestSuite() { testsupport::EmbeddedServerSuite::Start(); }
    static void TearDownTestSuite() { testsupport::EmbeddedServerSuite::Stop(); }

    void SetUp() override {
        DataDirTest::SetUp();
        ASSERT_TRUE(
            Server::ServerProperties::SetAddress(testsupport::EmbeddedServerSuite::address()));
        auto notifier = std::make_unique<services::ScriptedNotifier>();
        notifier_ = notifier.get();
        services::DesktopNotifier::Set(std::move(notifier));
    }
    void TearDown() override {
        DataDirTest::TearDown();
        services::PushService::Set(nullptr);  // joins the worker
        services::DesktopNotifier::Set(nullptr);
    }

    // The splash's start-up object: the server's push service comes with it.
    InitPush* StartGame() {
        auto* init = GameObject::Create("Startup")->AddComponent<InitPush>();
        EXPECT_TRUE(RunUntil([&] { return init->setUp; }));
        return init;
    }
    services::ServerPushService& Service() {
        return static_cast<services::ServerPushService&>(services::PushService::Current());
    }
    // Joined (or left) at the server, with the long poll waiting there again.
    bool Settled(bool joined) {
        return RunUntil([&] {
            return Service().confirmedTopics().count("pushEnabled") == (joined ? 1u : 0u) &&
                   (!joined || Service().polling());
        });
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        for (const auto& [title, body] : notifier_->shown) out.push_back(body);
        return out;
    }

    services::ScriptedNotifier* notifier_ = nullptr;
};

TEST_F(PushAgainstServer, MessagesReachTheGameOnlyWhileTheSwitchIsOn) {
    ASSERT_FALSE(Prefs::HasKey("PushEnabled"));
    engine::LogCapture everything;
    InitPush* init = StartGame();
    EXPECT_EQ(init->dependencyStatus, services::PushDependencyStatus::Available);
    // First start: the switch is decided as on, and the device joins the topic.
    EXPECT_EQ(Prefs::GetString("PushEnabled"), "True");
    ASSERT_TRUE(Settled(true));
    EXPECT_FALSE(Prefs::GetString(services::ServerPushService::kDevicePreference).empty());

    engine::LogCapture log;
    OperatorPush("New pictures: <b>Autumn</b> & more");
    ASSERT_TRUE(RunUntil([&] { return !notifier_->shown.empty(); }));
    EXPECT_EQ(Shown(), std::vector<std::string>{"New pictures: <b>Autumn</b> & more"});
    EXPECT_EQ(notifier_->shown[0].first, "Tessellar");
    EXPECT_TRUE(log.Contains("Received a new message from: /topics/pushEnabled"));
    // The window has the focus: the toast shows it too, as written.
    PushNotices* notices = PushNotices::Install();
    EXPECT_EQ(notices->toastText(), "New pictures: <b>Autumn</b> & more");

    // The settings' switch off: left at the server, so what is sent now never shows, not even
    // once the switch is on again.
    Prefs::SetBool("PushEnabled", false);
    content::PushEnabledManager::SetSubscription();
    ASSERT_TRUE(Settled(false));
    OperatorPush("sent while off");
    Prefs::SetBool("PushEnabled", true);
    content::PushEnabledManager::SetSubscription();
    ASSERT_TRUE(Settled(true));
    OperatorPush("sent while on again");
    ASSERT_TRUE(RunUntil([&] { return notifier_->shown.size() >= 2; }));
    testing_support::RunFrames(5);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"New pictures: <b>Autumn</b> & more",
                                                 "sent while on again"}));

    const std::string device = Prefs::GetString(services::ServerPushService::kDevicePreference);
    for (const auto& e : everything.entries()) {
        EXPECT_EQ(e.message.find(device), std::string::npos) << "logged: " << e.message;
    }
}

TEST_F(PushAgainstServer, SwitchOffAtStartLeavesTheTopicAndWithoutADaemonTheToastShows) {
    // A device that joined on an earlier run, then the player turned the switch off.
    engine::LogCapture log;
    InitPush* first = StartGame();
    ASSERT_TRUE(first->setUp);
    ASSERT_TRUE(Settled(true));
    services::PushService::Set(nullptr);
    Prefs::SetBool("PushEnabled", false);

    StartGame();
    ASSERT_TRUE(Settled(false));
    OperatorPush("not for this device");
    Prefs::SetBool("PushEnabled", true);
    content::PushEnabledManager::SetSubscription();
    ASSERT_TRUE(Settled(true));

    // The window in the background and no notification daemon: the game still shows it.
    notifier_->daemonAnswers = false;
    PushNotices* notices = PushNotices::Install();
    engine::World::BroadcastApplicationFocus(false);
    OperatorPush("shown in the game");
    ASSERT_TRUE(RunUntil([&] { return !notices->toastText().empty(); })) << Joined(log);
    EXPECT_EQ(notices->toastText(), "shown in the game");
    EXPECT_TRUE(notifier_->shown.empty());
    // It goes again by itself.
    ASSERT_TRUE(RunUntil([&] { return notices->toastText().empty(); }));
}

TEST_F(PushAgainstServer, GuestStartAnnouncesTheGuestTokenWithoutCachingTheAnswer) {
    engine::LogCapture log;
    GameObject::Create("Startup")->AddComponent<content::PrimarySync>();
    ASSERT_TRUE(RunUntil([&] { return log.Contains("Authorize:") || log.Contains("Already"); }));
    EXPECT_TRUE(log.Contains("Authorize:guest"));

    // A signed-in player's announcement carries the auth token; the response cache would keep
    // it in a file.
    Server::ServerProperties::setAuthToken("not-a-live-token-but-secret-enough");
    log.Clear();
    GameObject::Create("Startup")->AddComponent<content::PrimarySync>();
    ASSERT_TRUE(RunUntil([&] { return log.Contains("Authorize:") || log.Contains("Already"); }));
    EXPECT_TRUE(log.Contains("Authorize:unknown token"));
    const std::filesystem::path responses = std::filesystem::path(dataDir) / "Responses";
    if (std::filesystem::exists(responses)) {
        for (const auto& f : std::filesystem::directory_iterator(responses)) {
            ADD_FAILURE() << "an answer was cached: " << f.path();
        }
    }
}

TEST(PushUnavailable, NoServiceLeavesEverythingAsItWas) {
    testsupport::ResetEngine();
    services::PushService::Set(nullptr);
    auto scripted = std::make_unique<services::ScriptedPushService>();
    scripted->status = services::PushDependencyStatus::UnavailableMissing;
    services::ScriptedPushService* push = scripted.get();
    services::PushService::Set(std::move(scripted));
    engine::LogCapture log;
    auto* init = GameObject::Create("Startup")->AddComponent<InitPush>();
    testing_support::RunFrames(3);
    EXPECT_FALSE(init->setUp);
    EXPECT_TRUE(push->topicChanges.empty());
    EXPECT_FALSE(push->onMessageReceived);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
    services::PushService::Set(nullptr);
    testsupport::ResetEngine();
}

}  // namespace
