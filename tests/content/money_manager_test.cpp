// Coins for a guest (content cache) and for a signed-in player (the server is the authority).
#include "content/money_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/coin_count_updater.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/scene/game_object.h"
#include "engine/ui/text.h"
#include "server/local_server.h"
#include "server/server_properties.h"
#include "tests/server/test_http_server.h"
#include "tests/server/test_support.h"
#include "tests/support/game_statics.h"

namespace {

using content::CoinCountUpdater;
using content::MoneyManager;
using engine::Json;
using Server::ServerProperties;
using testing_support::Frame;
using testing_support::RecordedRequest;
using testing_support::Reply;
using testing_support::RunFrames;
using testing_support::RunUntil;

// Exercises the two sources of a balance. Without an auth token it lives in velmor.css and changes
// at once; with a token each change goes to the HTTP server of this fixture, whose answer then
// replaces the locally computed sum. The balance is static and read through MoneyManager::Money(),
// while the label picks it up in a later frame, so tests check the two separately. Token, replies
// and stored money are prepared before MakeScreen, because loading starts in the frames that
// follow it.
class MoneyManagerTest : public testing_support::DataDirTest {
  protected:
    void SetUp() override {
        DataDirTest::SetUp();
        server = std::make_unique<testing_support::TestHttpServer>();
        // Each test has its own server, so request counts start at zero and a guest test can
        // demand that nothing was sent.
        ASSERT_TRUE(ServerProperties::SetAddress(server->url("/api/Api.php")));
    }
    void TearDown() override {
        DataDirTest::TearDown();
        server.reset();
    }

    // A screen with a MoneyManager and a coin label bound to it.
    MoneyManager* MakeScreen() {
        auto* go = engine::GameObject::Create("coins");
        auto* money = go->AddComponent<MoneyManager>();
        auto* updater = go->AddComponent<CoinCountUpdater>();
        // Both references are wired before any frame runs. Calling MakeScreen again repoints the
        // label member, so shown() reads the newest screen.
        updater->money = money;
        auto* labelGo = engine::GameObject::Create("label");
        label = labelGo->AddComponent<engine::Text>();
        updater->label = label;
        return money;
    }

    // The server of a signed-in player: a balance that "addMoney" changes.
    void ServeAccount() {
        // The handler captures the fixture and works on balance, so it must not outlive it;
        // TearDown drops the server while the members still exist.
        server->SetHandler([this](const RecordedRequest& r) {
            if (r.target.find("action=getInfoTokenGlobal") != std::string::npos)
                return Reply::Json(
                    Json{{"result", {{"money", balance.load()}, {"email", "p@x"}}}}.dump());
            if (r.target.find("action=addMoney") != std::string::npos) {
                const Json body = Json::parse(r.body);
                const int count = body["count"].get<int>();
                // Any action other than "add" subtracts. With 506 stored, a "remove" of 30 answers
                // 476 as a bare number, unlike the object that getInfoTokenGlobal returns.
                balance += body["action"] == "add" ? count : -count;
                return Reply::Json(Json{{"result", balance.load()}}.dump());
            }
            return Reply::Status(400, R"({"result":false})");
        });
    }

    // The trailing "&" keeps a name from matching a longer action that begins the same way; it
    // also means a request is found only if another parameter follows the action.
    std::vector<std::string> bodiesOf(const std::string& action) const {
        std::vector<std::string> out;
        for (const auto& r : server->requests())
            if (r.target.find("action=" + action + "&") != std::string::npos) out.push_back(r.body);
        return out;
    }

    std::unique_ptr<testing_support::TestHttpServer> server;
    std::atomic<int> balance{250};
    engine::Ref<engine::Text> label;
    std::string shown() const { return label ? label->text : "<no label>"; }
};

TEST_F(MoneyManagerTest, NewGuestSeesHundredCoinsAndTheFileComesWithTheFirstChange) {
    // No screen has loaded a balance, so even a price of 1 is refused.
    EXPECT_FALSE(MoneyManager::CanAfford(1));  // nothing loaded yet
    MoneyManager* money = MakeScreen();
    Frame();
    EXPECT_EQ(MoneyManager::Money(), 100);
    EXPECT_EQ(shown(), "100");
    EXPECT_FALSE(money->moneyUpdated);  // the label took it
    // Merely showing the default 100 writes nothing; the file appears with the first change.
    EXPECT_FALSE(engine::Files::Exists(dataDir + "/velmor.css"));

    money->IncrementMoney(6);
    EXPECT_EQ(MoneyManager::Money(), 106);
    Frame();
    EXPECT_EQ(shown(), "106");
    EXPECT_EQ(Json::parse(engine::Files::ReadAllText(dataDir + "/velmor.css").value())["money"],
              106);
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(MoneyManagerTest, GuestChangesGoThroughTheContentCacheAtOnce) {
    // Seeding the store before the screen exists makes it load 95 instead of the default 100.
    Server::LocalServer(dataDir).SetMoney(95);
    MoneyManager* money = MakeScreen();
    Frame();
    ASSERT_EQ(MoneyManager::Money(), 95);

    // Buying a hint: the balance and the file change before any frame passes.
    ASSERT_TRUE(MoneyManager::CanAfford(ServerProperties::HintPrice));
    // SetMoney takes the new total, not a difference. The expected 5 left out of 95 pins HintPrice
    // to 90, and so a second hint is refused below.
    money->SetMoney(MoneyManager::Money() - ServerProperties::HintPrice);
    EXPECT_EQ(MoneyManager::Money(), 5);
    EXPECT_EQ(Server::LocalServer(dataDir).Money(), 5);
    EXPECT_EQ(Json::parse(engine::Files::ReadAllText(dataDir + "/velmor.css").value())["money"], 5);
    EXPECT_FALSE(MoneyManager::CanAfford(ServerProperties::HintPrice));

    // Random coins: 5, 10, ..., 25.
    std::set<int> seen;
    // Sixty draws make it very likely that all five gains turn up: if they are equally likely, one
    // is missing in about 8 of a million runs.
    for (int i = 0; i < 60; ++i) {
        const int before = MoneyManager::Money();
        money->AddRandomCoins();
        const int gain = MoneyManager::Money() - before;
        EXPECT_TRUE(gain % 5 == 0 && gain >= 5 && gain <= 25) << gain;
        seen.insert(gain);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(Server::LocalServer(dataDir).Money(), MoneyManager::Money());

    // A second screen's manager reloads the stored balance.
    testsupport::ForgetGameStatics();
    // The statics were forgotten just before, so the balance can only come back from the file.
    MakeScreen();
    Frame();
    EXPECT_EQ(MoneyManager::Money(), Server::LocalServer(dataDir).Money());
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(MoneyManagerTest, SignedInChangesSendAddMoneyAndTheLabelShowsTheServersBalance) {
    ServerProperties::setAuthToken("player-7");
    ServeAccount();
    MoneyManager* money = MakeScreen();
    ASSERT_TRUE(RunUntil([&] { return shown() == "250"; }));
    EXPECT_EQ(bodiesOf("getInfoTokenGlobal"), std::vector<std::string>{R"({"token":"player-7"})"});

    // Another device spent coins meanwhile: the server's answer wins over the local sum.
    balance = 500;
    // The expected numbers pin this prize to 6: the local sum 250 + 6 = 256 shows at once, then
    // the server's 500 + 6 = 506 replaces it.
    money->IncrementMoney(ServerProperties::WinPrice.at(24));
    EXPECT_EQ(MoneyManager::Money(), 256);
    ASSERT_TRUE(RunUntil([&] { return shown() == "506"; }));
    EXPECT_EQ(MoneyManager::Money(), 506);

    // The new total is sent as a difference: 476 - 506 = -30 becomes "remove" with a count of 30.
    money->SetMoney(MoneyManager::Money() - 30);  // a category for 30
    ASSERT_TRUE(RunUntil([&] { return shown() == "476"; }));

    money->SetMoney(MoneyManager::Money());  // a change of 0
    // A change of 0 leaves the label at 476, so the wait counts requests instead. Zero is sent as
    // "remove", which means only a positive difference is an "add".
    ASSERT_TRUE(RunUntil([&] { return bodiesOf("addMoney").size() == 3; }));
    // A request is counted when it reaches the server, so the manager must also finish with the
    // answer before the balance is read.
    RunUntil([&] { return !money->serv.isBusy; });

    EXPECT_EQ(bodiesOf("addMoney"),
              (std::vector<std::string>{R"({"token":"player-7","action":"add","count":6})",
                                        R"({"token":"player-7","action":"remove","count":30})",
                                        R"({"token":"player-7","action":"remove","count":0})"}));
    EXPECT_EQ(MoneyManager::Money(), 476);
    EXPECT_FALSE(engine::Files::Exists(dataDir + "/velmor.css"));
}

TEST_F(MoneyManagerTest, TwoChangesInARowAreSentOneAfterTheOther) {
    ServerProperties::setAuthToken("player-7");
    ServeAccount();
    MoneyManager* money = MakeScreen();
    ASSERT_TRUE(RunUntil([&] { return shown() == "250"; }));
    money->IncrementMoney(10);
    // No frame passes between the two calls, so the second is made before the first can be
    // answered. Locally 250 becomes 260 and then 240, and the bodies must arrive in that same
    // order.
    money->IncrementMoney(-20);
    // Both conditions are needed, since the manager could be idle for a moment between the first
    // answer and the second request.
    ASSERT_TRUE(RunUntil([&] { return bodiesOf("addMoney").size() == 2 && !money->serv.isBusy; }));
    EXPECT_EQ(bodiesOf("addMoney")[0], R"({"token":"player-7","action":"add","count":10})");
    EXPECT_EQ(bodiesOf("addMoney")[1], R"({"token":"player-7","action":"remove","count":20})");
    EXPECT_EQ(MoneyManager::Money(), 240);
}

TEST_F(MoneyManagerTest, NoPurchaseBeforeTheBalanceHasLoaded) {
    ServerProperties::setAuthToken("player-7");
    // The half-second delay outlasts the three frames below, which leaves the manager observable
    // while it is still waiting.
    server->SetReply(Reply::Slow(0.5, R"({"result":{"money":250}})"));
    MakeScreen();
    RunFrames(3);
    // -1 stands for a balance that has not loaded. It must block every purchase and must not reach
    // the label.
    EXPECT_EQ(MoneyManager::Money(), -1);
    EXPECT_FALSE(MoneyManager::CanAfford(ServerProperties::HintPrice));
    EXPECT_FALSE(MoneyManager::CanAfford(1));
    EXPECT_EQ(shown(), "");
    ASSERT_TRUE(RunUntil([&] { return MoneyManager::Money() == 250; }));
    EXPECT_TRUE(MoneyManager::CanAfford(ServerProperties::HintPrice));
}

TEST_F(MoneyManagerTest, BalanceAnswersThatEndTheLoadWithoutRetrying) {
    struct Case {
        const char* name;
        Reply reply;
    };
    // The first case carries a readable balance of 1 under status 500, so the -1 expected below
    // shows that the status alone rules the answer out.
    const Case cases[] = {
        {"no answer", Reply::Status(500, R"({"result":{"money":1}})")},
        {"result is not an object", Reply::Json(R"({"result":false})")},
        {"garbage", Reply::Json("<html>")},
    };
    ServerProperties::setAuthToken("player-7");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ForgetGameStatics();
        // Clearing the log lets requestCount() count this case alone.
        server->ClearRequests();
        server->SetReply(c.reply);
        MoneyManager* money = MakeScreen();
        // The manager may also be idle before it has sent anything, so the count has to reach 1 as
        // well.
        ASSERT_TRUE(RunUntil([&] { return server->requestCount() == 1 && !money->serv.isBusy; }));
        RunFrames(90);  // 1.5 s: no second try
        EXPECT_EQ(server->requestCount(), 1u);
        EXPECT_EQ(MoneyManager::Money(), -1);
        // The screen goes before the next case, and a frame runs, so that its manager cannot add
        // to the next count.
        engine::Destroy(money->gameObject());
        Frame();
    }
}

TEST_F(MoneyManagerTest, BalanceWithoutReadableMoneyIsAskedAgainSlowlyAndNotForEver) {
    ServerProperties::setAuthToken("player-7");
    // The result is an object but its money is text. Unlike the answers in the test above, this
    // one is asked for again.
    server->SetReply(Reply::Json(R"({"result":{"money":"lots","email":"p@x"}})"));
    engine::LogCapture log;
    MakeScreen();
    std::vector<double> sentAt;
    ASSERT_TRUE(RunUntil(
        [&] {
            // Runs at each poll and stamps every newly seen request with the current time. A
            // request may be noticed about a frame late, hence the 0.02 allowed in the spacing
            // check.
            while (sentAt.size() < server->requestCount())
                sentAt.push_back(engine::Time::unscaledTime);
            return log.Contains("Giving up");
        },
        30));
    // Two more seconds of frames after giving up would reveal a further attempt.
    RunFrames(120);
    EXPECT_EQ(server->requestCount(), static_cast<size_t>(MoneyManager::kMaxBalanceAttempts));
    for (size_t i = 1; i < sentAt.size(); ++i)
        EXPECT_GE(sentAt[i] - sentAt[i - 1], MoneyManager::kBalanceRetryDelay - 0.02);
    EXPECT_EQ(MoneyManager::Money(), -1);
    EXPECT_EQ(shown(), "");

    // A later answer with a balance loads it.
    server->SetReply(Reply::Json(R"({"result":{"money":70}})"));
    // Giving up binds only the manager that gave up: a new screen asks again, without the statics
    // being reset.
    MakeScreen();
    ASSERT_TRUE(RunUntil([&] { return shown() == "70"; }));
}

TEST_F(MoneyManagerTest, AChangeTheServerDidNotAnswerIsUndoneAndNeverTakenFromTheCache) {
    ServerProperties::setAuthToken("player-7");
    ServeAccount();
    MoneyManager* money = MakeScreen();
    ASSERT_TRUE(RunUntil([&] { return shown() == "250"; }));
    money->IncrementMoney(6);  // this body's answer, 256, is what a cache would hold
    ASSERT_TRUE(RunUntil([&] { return shown() == "256"; }));
    money->IncrementMoney(10);
    ASSERT_TRUE(RunUntil([&] { return shown() == "266"; }));

    NewRun();
    server->SetReply(Reply::Status(503, "{}"));
    for (const int change : {6, 8}) {  // one with an older answer to the same body, one without
        SCOPED_TRACE(change);
        // Earlier requests are still counted, so the wait looks for growth over this number.
        const size_t before = server->requestCount();
        money->IncrementMoney(change);
        // The change shows at once, as 272 or 274, and falls back to 266 when the 503 arrives. An
        // old answer reused for the change of 6 would give 256 instead.
        EXPECT_EQ(MoneyManager::Money(), 266 + change);
        ASSERT_TRUE(
            RunUntil([&] { return server->requestCount() > before && !money->serv.isBusy; }));
        RunFrames(2);  // the change's routine resumes, then the label follows
        EXPECT_EQ(MoneyManager::Money(), 266);
        EXPECT_EQ(shown(), "266");
    }
    // The fixed 503 reply never touches the account, so the undone local balance and the server's
    // agree.
    EXPECT_EQ(balance.load(), 266);
}

}  // namespace
