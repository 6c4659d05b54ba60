// The house ad against the real reference server: its creative, its cover, and the close button
// that pays only once the countdown has ended.
#include <gtest/gtest.h>

#include <memory>

#include "app/embedded_server.h"
#include "content/ads_manager.h"
#include "engine/io/web_request.h"
#include "engine/render/texture2d.h"
#include "server/server_properties.h"
#include "server/server_talker.h"
#include "services/house_ads.h"
#include "tests/server/test_support.h"
#include "tests/support/game_statics.h"
#include "tests/support/temp_data_dir.h"

namespace {

using content::AdManager;
using services::HouseAd;
using testing_support::RunFrames;
using testing_support::RunUntil;

class HouseAdTest : public testing_support::DataDirTest {
  protected:
    static void SetUpTestSuite() {
        serverData = new testsupport::TempDataDir();
        std::string error;
        server = app::EmbeddedServer::Start(serverData->path(), &error).release();
        ASSERT_NE(server, nullptr) << error;
        ASSERT_EQ(server->WaitUntilSettled(std::chrono::seconds(60)),
                  app::EmbeddedServer::State::Serving);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
        delete serverData;
        serverData = nullptr;
    }
    void SetUp() override {
        DataDirTest::SetUp();
        ASSERT_TRUE(Server::ServerProperties::SetAddress(server->address()));
        AdManager::Reset();
        AdManager::network = std::make_unique<services::HouseAdNetwork>(
            Server::ServerTalker::RequestUrl("getAd"), R"({"language":"en"})");
        AdManager::createClasses();
    }
    void TearDown() override {
        engine::WebRequest::SetReachability(engine::NetworkReachability::ViaLocalAreaNetwork);
        AdManager::Reset();
        DataDirTest::TearDown();
    }
    static HouseAd* Ad() { return static_cast<HouseAd*>(AdManager::rewardedAds->rewardedAd.get()); }
    static void Pump(double dt) {
        RunFrames(1);
        AdManager::Update(dt);
    }
    static bool Loaded() {
        return RunUntil(
            [] {
                AdManager::Update(0);
                return AdManager::rewardedAds->IsLoaded();
            },
            60);
    }
    static inline testsupport::TempDataDir* serverData = nullptr;
    static inline app::EmbeddedServer* server = nullptr;
};

TEST_F(HouseAdTest, LoadsACategoryCoverAndPaysOnlyAfterTheCountdown) {
    ASSERT_TRUE(Loaded());
    const services::HouseCreative first = Ad()->creative();
    EXPECT_FALSE(first.name.empty());
    EXPECT_GE(first.cols * first.rows, 6);
    EXPECT_GT(first.minWatchSeconds, 0);
    ASSERT_TRUE(Ad()->cover());
    EXPECT_GT(Ad()->cover()->width(), 0);

    struct Case {
        double watched;
        int paid;
    } cases[] = {{first.minWatchSeconds - 1, 0}, {first.minWatchSeconds, 1}};
    std::string previous = first.id;
    for (const Case& c : cases) {
        int paid = 0;
        AdManager::ShowRewarded([&] { ++paid; });
        ASSERT_EQ(HouseAd::Showing(), Ad());
        Pump(c.watched);
        EXPECT_EQ(Ad()->secondsLeft(), static_cast<int>(first.minWatchSeconds - c.watched));
        Ad()->Close();
        Pump(0);
        Pump(0);
        EXPECT_EQ(paid, c.paid) << c.watched;
        EXPECT_EQ(HouseAd::Showing(), nullptr);
        // A fresh ad loads for the next offer, the next category in the server's order.
        ASSERT_TRUE(Loaded());
        EXPECT_NE(Ad()->creative().id, previous);
        previous = Ad()->creative().id;
    }
}

TEST_F(HouseAdTest, AFailedLoadIsTriedAgainOnceTheNetworkIsBack) {
    // The first ad of the fixture may already be on its way; this one starts offline.
    AdManager::Reset();
    AdManager::network =
        std::make_unique<services::HouseAdNetwork>(Server::ServerTalker::RequestUrl("getAd"), "{}");
    engine::WebRequest::SetReachability(engine::NetworkReachability::NotReachable);
    AdManager::createClasses();
    ASSERT_TRUE(RunUntil(
        [] {
            AdManager::Update(0);
            return AdManager::rewardedAds->failures > 0;
        },
        60));
    int paid = 0;
    AdManager::ShowRewarded([&] { ++paid; });
    EXPECT_EQ(HouseAd::Showing(), nullptr);
    ASSERT_GT(AdManager::rewardedAds->retryIn, 0);

    engine::WebRequest::SetReachability(engine::NetworkReachability::ViaLocalAreaNetwork);
    AdManager::Update(AdManager::rewardedAds->retryIn);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(AdManager::rewardedAds->failures, 0);
    EXPECT_EQ(paid, 0);
}

}  // namespace
