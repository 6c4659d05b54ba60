// The house ad against the real reference server: its creative, its cover, and the close button
// that pays only once the countdown has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "content/ads_manager.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/platform/platform.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "server/server_properties.h"
#include "server/server_talker.h"
#include "services/house_ads.h"
#include "shell/house_ad_overlay.h"
#include "tests/server/test_support.h"
#include "tests/support/embedded_server_suite.h"
#include "tests/support/game_statics.h"
#include "tests/support/temp_data_dir.h"

namespace {

using content::AdManager;
using services::HouseAd;
using testing_support::RunFrames;
using testing_support::RunUntil;

// AdManager keeps its state in statics, so each test resets it before and after. SetUp() installs
// a network and starts the first ad; a test that needs another request body or starts offline
// resets again and repeats those steps. The server is started once for the whole suite.
class HouseAdTest : public testing_support::DataDirTest {
  protected:
    static void SetUpTestSuite() { testsupport::EmbeddedServerSuite::Start(); }
    static void TearDownTestSuite() { testsupport::EmbeddedServerSuite::Stop(); }
    void SetUp() override {
        DataDirTest::SetUp();
        ASSERT_TRUE(
            Server::ServerProperties::SetAddress(testsupport::EmbeddedServerSuite::address()));
        AdManager::Reset();
        // The network has to be in place before createClasses(), which starts loading an ad from
        // it.
        AdManager::network = std::make_unique<services::HouseAdNetwork>(
            Server::ServerTalker::RequestUrl("getAd"), R"({"language":"en"})");
        AdManager::createClasses();
    }
    void TearDown() override {
        // Reachability is global too; without this, a test that went offline would leave the
        // following ones offline.
        engine::WebRequest::SetReachability(engine::NetworkReachability::ViaLocalAreaNetwork);
        AdManager::Reset();
        DataDirTest::TearDown();
    }
    // The cast holds because every network these tests install is a HouseAdNetwork. Ask again
    // after an ad has closed, since a fresh one takes its place.
    static HouseAd* Ad() { return static_cast<HouseAd*>(AdManager::rewardedAds->rewardedAd.get()); }
    // Runs one engine frame, then moves the ad clock by `dt` seconds, so a countdown passes
    // without waiting in real time.
    static void Pump(double dt) {
        RunFrames(1);
        AdManager::Update(dt);
    }
    static bool Loaded() {
        return RunUntil(
            [] {
                // A step of zero lets the manager take in a finished load without using up any
                // countdown.
                AdManager::Update(0);
                return AdManager::rewardedAds->IsLoaded();
            },
            60);
    }
};

TEST_F(HouseAdTest, LoadsACategoryCoverAndPaysOnlyAfterTheCountdown) {
    ASSERT_TRUE(Loaded());
    // Copied, because the ad that holds it is replaced after the first round.
    const services::HouseCreative first = Ad()->creative();
    EXPECT_FALSE(first.name.empty());
    EXPECT_GE(first.cols * first.rows, 6);
    EXPECT_GT(first.minWatchSeconds, 0);
    ASSERT_TRUE(Ad()->cover());
    EXPECT_GT(Ad()->cover()->width(), 0);

    // The two sides of the limit: with a minimum of 5 seconds, closing after 4 pays nothing and
    // closing after 5 pays once. Both rounds use the first creative's minimum, so the next
    // category must have the same one.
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
        // The close and its reward are handled in later frames. Two steps of zero length let them
        // through without adding watched time.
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

// Each new ad asks in the player's language of the moment: a name in Russian once "Language"
// turned to "ru" during the run.
TEST_F(HouseAdTest, EachNewAdAsksInThePlayersLanguageOfTheMoment) {
    AdManager::Reset();
    // The body is passed as a function here, not as fixed text, so it can be built anew for each
    // request and follow a change of language.
    AdManager::network = std::make_unique<services::HouseAdNetwork>(
        Server::ServerTalker::RequestUrl("getAd"), &content::HouseAdRequestBody);
    // In UTF-8 the letters of the Russian alphabet begin with the byte 0xD0 or 0xD1. The cast
    // matters because a plain char may be signed, and such a byte would then be negative and never
    // match.
    const auto cyrillic = [](const std::string& s) {
        return std::any_of(s.begin(), s.end(), [](char c) {
            return static_cast<unsigned char>(c) == 0xD0 || static_cast<unsigned char>(c) == 0xD1;
        });
    };
    struct Case {
        const char* language;
        bool russian;
    } cases[] = {{"en", false}, {"ru", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before createClasses(), because the request it starts already carries the language.
        engine::Prefs::SetString("Language", c.language);
        AdManager::createClasses();
        ASSERT_TRUE(Loaded());
        EXPECT_EQ(cyrillic(Ad()->creative().name), c.russian) << Ad()->creative().name;
    }
}

TEST_F(HouseAdTest, AFailedLoadIsTriedAgainOnceTheNetworkIsBack) {
    // The first ad of the fixture may already be on its way; this one starts offline.
    AdManager::Reset();
    AdManager::network =
        std::make_unique<services::HouseAdNetwork>(Server::ServerTalker::RequestUrl("getAd"), "{}");
    // The network goes away before the first request is made, so that request is sure to fail.
    engine::WebRequest::SetReachability(engine::NetworkReachability::NotReachable);
    AdManager::createClasses();
    ASSERT_TRUE(RunUntil(
        [] {
            AdManager::Update(0);
            return AdManager::rewardedAds->failures > 0;
        },
        60));
    int paid = 0;
    // With no ad loaded the offer must show nothing, and the reward must not be paid then or after
    // the later load.
    AdManager::ShowRewarded([&] { ++paid; });
    EXPECT_EQ(HouseAd::Showing(), nullptr);
    ASSERT_GT(AdManager::rewardedAds->retryIn, 0);

    engine::WebRequest::SetReachability(engine::NetworkReachability::ViaLocalAreaNetwork);
    // Moves the clock by exactly the wait that is left, so the retry is due at once.
    AdManager::Update(AdManager::rewardedAds->retryIn);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(AdManager::rewardedAds->failures, 0);
    EXPECT_EQ(paid, 0);
}

// As the player sees it: the tiles fly in and end on their places, the countdown runs down,
// and the close button pays once it has ended.
TEST_F(HouseAdTest, OverlayAssemblesTheCoverAndItsCloseButtonPaysAfterTheCountdown) {
    engine::PlatformOptions o;
    o.backend = engine::BackendKind::Headless;
    o.width = 540;
    o.height = 1200;
    // Every frame counts as a quarter of a second however fast it runs, which lets the test turn
    // seconds into frame counts.
    o.fixedStep = 0.25;
    o.drawOnlyForCaptures = true;
    ASSERT_TRUE(engine::Platform::Init(o));
    shell::HouseAdOverlay::Install();
    // The test no longer calls AdManager::Update itself; from here on the ads advance within the
    // platform's own frames.
    engine::GameObject::Create("ads")->AddComponent<content::UnrewardedAd>();
    // The limit is in real time because the server answers in real time, while the simulated clock
    // runs far ahead. The short sleep in the loop leaves the server room to work.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!AdManager::rewardedAds->IsLoaded() && std::chrono::steady_clock::now() < giveUp) {
        engine::Platform::Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(AdManager::rewardedAds->IsLoaded());
    int paid = 0;
    AdManager::ShowRewarded([&] { ++paid; });
    HouseAd* ad = HouseAd::Showing();
    ASSERT_NE(ad, nullptr);
    const services::HouseCreative c = ad->creative();
    engine::Platform::RunFrames(8);  // two seconds: tiles on their way
    // Pictures are written only when the environment variable names a directory; an ordinary run
    // leaves none.
    if (const char* dir = std::getenv("HOUSE_AD_SHOTS"))
        engine::Platform::Screenshot(std::string(dir) + "/house_ad_flying.png");

    // Watched to the end: every tile sits on its own cell of the board, in reading order.
    const int frames = static_cast<int>(std::max(c.seconds, c.minWatchSeconds) / o.fixedStep) + 2;
    engine::Platform::RunFrames(frames);
    if (const char* dir = std::getenv("HOUSE_AD_SHOTS"))
        engine::Platform::Screenshot(std::string(dir) + "/house_ad_whole.png");
    engine::GameObject* board = engine::GameObject::Find("HouseAdOverlay/HouseAd/Board");
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->transform()->childCount(), c.cols * c.rows);
    const engine::Vector2 size = engine::RectTransform::Of(board)->sizeDelta();
    for (int k = 0; k < c.cols * c.rows; ++k) {
        // Positions are measured from the board's centre with y pointing up, so row 0 is at the
        // top. On a 400x300 board of 4 by 3 cells, tile 5 is in column 1 of row 1: x = -200 + 1.5
        // * 100 = -50 and y = 150 - 1.5 * 100 = 0.
        const engine::Vector2 at =
            engine::RectTransform::Of(board->transform()->GetChild(k)->gameObject())
                ->anchoredPosition();
        EXPECT_NEAR(at.x, -size.x / 2 + (k % c.cols + 0.5f) * size.x / c.cols, 0.5f) << k;
        EXPECT_NEAR(at.y, size.y / 2 - (k / c.cols + 0.5f) * size.y / c.rows, 0.5f) << k;
    }
    EXPECT_EQ(ad->secondsLeft(), 0);

    engine::GameObject* close = engine::GameObject::Find("HouseAdOverlay/HouseAd/Close");
    ASSERT_NE(close, nullptr);
    // Pressed through the button itself, so its link to the ad is tested along with the payment.
    close->GetComponent<engine::Button>()->Press();
    engine::Platform::RunFrames(3);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(HouseAd::Showing(), nullptr);
    EXPECT_EQ(engine::GameObject::Find("HouseAdOverlay/HouseAd"), nullptr);
    engine::Platform::Shutdown();
}

}  // namespace
