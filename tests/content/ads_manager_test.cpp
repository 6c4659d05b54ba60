// The rewarded-video placements on a scripted ad network: who gets paid, when, and how often.
#include "content/ads_manager.h"

#include <gtest/gtest.h>

#include <memory>

#include "content/money_manager.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "tests/server/test_support.h"
#include "tests/support/game_statics.h"

namespace {

using content::AdManager;
using content::MoneyManager;
using content::RewardedAdManager;
using content::ShowAdWithCallback;
using content::VideoReward;
using engine::GameObject;
using engine::Prefs;
using services::ScriptedAdNetwork;
using testing_support::RunFrames;
using testing_support::RunUntil;

// Plays rewarded videos on a scripted ad network and checks that a reward is paid only for a video
// watched to its end, and only while its receiver still exists. SetUp installs the network in
// AdManager and adds an UnrewardedAd object. Tests then ask for a video through AdManager,
// ShowAdWithCallback or VideoReward, and Watch plays the viewer's part on the ad most recently
// created. AdManager, the offer's callback and the player instance are static, so they are cleared
// around each test.
class AdsTest : public testing_support::DataDirTest {
  protected:
    void SetUp() override {
        DataDirTest::SetUp();
        AdManager::Reset();
        ShowAdWithCallback::callback = nullptr;
        auto owned = std::make_unique<ScriptedAdNetwork>();
        net = owned.get();
        AdManager::network = std::move(owned);
        GameObject::Create("ads")->AddComponent<content::UnrewardedAd>();
        // Frames have to pass before an ad is ready to show.
        RunFrames(2);
    }
    void TearDown() override {
        AdManager::Reset();
        content::UnrewardedAd::playerInstance.reset();
        DataDirTest::TearDown();
    }
    // The viewer watches to the end (earn, then close) or closes early.
    void Watch(bool toTheEnd) {
        // Taken before closing, because a closed ad is replaced by a fresh one and lastAd would
        // then name that one.
        ScriptedAdNetwork::Ad* ad = net->lastAd;
        ASSERT_TRUE(ad->IsShowing());
        if (toTheEnd) {
            ad->Earn();
            // The reward gets a frame of its own before the ad closes.
            RunFrames(1);
        }
        ad->Close();
        RunFrames(2);
    }
    // Not owned: AdManager::network holds the object, so this must be set again whenever that
    // network is replaced.
    ScriptedAdNetwork* net = nullptr;
};

TEST_F(AdsTest, OneRunnerStartsTheNetworkOnceAndEachClosedAdMakesAFreshOne) {
    GameObject::Create("second")->AddComponent<content::UnrewardedAd>();
    RunFrames(2);
    EXPECT_EQ(net->initCalls, 1);
    EXPECT_EQ(net->created, 1);
    ASSERT_TRUE(AdManager::rewardedAds->IsLoaded());

    int paid = 0;
    for (bool toTheEnd : {true, false, true}) {
        AdManager::ShowRewarded([&] { ++paid; });
        Watch(toTheEnd);
        EXPECT_TRUE(AdManager::rewardedAds->IsLoaded());
    }
    EXPECT_EQ(paid, 2) << "closing early pays nothing; each watched video pays once";
    // One ad from the start plus a replacement for each of the three closed ones.
    EXPECT_EQ(net->created, 4);
}

TEST_F(AdsTest, NoLoadedAdShowsNothingAndAFailedLoadIsRetriedWithAGrowingPause) {
    // The network from SetUp fills its ads, so it is swapped for one that doesn't before the
    // manager is created. From here the manager is driven by hand through Update, which gives the
    // test exact control of the time.
    AdManager::Reset();
    auto owned = std::make_unique<ScriptedAdNetwork>();
    net = owned.get();
    net->fillAds = false;
    AdManager::network = std::move(owned);
    AdManager::createClasses();
    RewardedAdManager& m = *AdManager::rewardedAds;

    int paid = 0;
    m.Update(0);
    // This request is dropped, not queued: its callback has still not run when an ad finally loads
    // below.
    m.Show([&] { ++paid; });
    EXPECT_EQ(net->shows, 0);
    EXPECT_EQ(m.failures, 1);
    EXPECT_DOUBLE_EQ(m.retryIn, RewardedAdManager::kFirstRetrySeconds);

    // Each failure waits twice as long, up to the cap; nothing is asked before its time.
    double expected = RewardedAdManager::kFirstRetrySeconds;
    for (int i = 0; i < 10; ++i) {
        const int loads = net->loads;
        // Stops half a second short of the pause, and the next half second completes it and
        // triggers exactly one load.
        m.Update(expected - 0.5);
        EXPECT_EQ(net->loads, loads);
        m.Update(0.5);
        EXPECT_EQ(net->loads, loads + 1);
        // With no time passing, this lets the manager notice the failed load and set the next,
        // doubled pause.
        m.Update(0);
        expected = std::min(expected * 2, RewardedAdManager::kMaxRetrySeconds);
        EXPECT_DOUBLE_EQ(m.retryIn, expected);
    }
    net->fillAds = true;
    // The first call runs out the pause and asks again; the second picks up the filled ad, which
    // also clears the failure count.
    m.Update(m.retryIn);
    m.Update(0);
    EXPECT_TRUE(m.IsLoaded());
    EXPECT_EQ(m.failures, 0);
    EXPECT_EQ(paid, 0);
}

TEST_F(AdsTest, OfferWithoutActionHidesItselfAndARewardForAGoneScreenRunsNothing) {
    auto* offer = GameObject::Create("offer")->AddComponent<ShowAdWithCallback>();
    // SetUp cleared the callback, so there is nothing to pay for and no video is started.
    offer->Show();
    EXPECT_EQ(net->shows, 0);
    EXPECT_FALSE(offer->gameObject()->activeSelf());

    int unlocked = 0;
    GameObject* screen = GameObject::Create("screen");
    // The callback is tied to the screen object, whose life decides whether the reward may run.
    ShowAdWithCallback::SetCallback(screen, [&] { ++unlocked; });
    auto* again = GameObject::Create("offer2")->AddComponent<ShowAdWithCallback>();
    again->Show();
    ASSERT_EQ(net->shows, 1);
    engine::Destroy(screen);
    // Destroy takes effect at the end of the frame, so one must pass before the video is watched.
    RunFrames(1);
    Watch(true);
    EXPECT_EQ(unlocked, 0);

    // The same offer on a screen still there pays.
    GameObject* live = GameObject::Create("live");
    ShowAdWithCallback::SetCallback(live, [&] { ++unlocked; });
    GameObject::Create("offer3")->AddComponent<ShowAdWithCallback>()->Show();
    Watch(true);
    EXPECT_EQ(unlocked, 1);
}

TEST_F(AdsTest, CoinsVideoPaysTenOneFrameLaterAndFinishesOnce) {
    auto* money = GameObject::Create("coins")->AddComponent<MoneyManager>();
    // The balance reads negative until it is ready, and taking it earlier would spoil the
    // comparison below.
    ASSERT_TRUE(RunUntil([] { return MoneyManager::Money() >= 0; }, 30));
    const int before = MoneyManager::Money();
    auto* reward = GameObject::Create("reward")->AddComponent<VideoReward>();
    reward->money = money;
    int finished = 0;
    reward->finish.AddListener([&] { ++finished; });

    reward->WatchClickEvent();
    net->lastAd->Earn();
    // The frame that delivers the reward raises the flag; the balance changes in the next one.
    net->lastAd->Update(0);
    EXPECT_TRUE(reward->isCallbackedMoney);
    EXPECT_EQ(MoneyManager::Money(), before);
    RunFrames(1);
    EXPECT_EQ(MoneyManager::Money(), before + VideoReward::kCoins);
    // Closing after the payment must neither pay again nor raise finish a second time.
    net->lastAd->Close();
    RunFrames(3);
    EXPECT_EQ(MoneyManager::Money(), before + VideoReward::kCoins);
    EXPECT_EQ(finished, 1);
}

TEST_F(AdsTest, HintsVideoAddsFiveToTheStoredOrDefaultStock) {
    struct Case {
        // False means the key is missing, which counts as a stock of 3; a stored 0 is a real stock
        // and stays 0 before the hints are added.
        bool stored;
        int stock, expected;
    } cases[] = {{false, 0, 3 + VideoReward::kHints},
                 {true, 0, VideoReward::kHints},
                 {true, 7, 7 + VideoReward::kHints}};
    for (const Case& c : cases) {
        // The case before left its own total under this key.
        Prefs::DeleteKey("Hints");
        if (c.stored) Prefs::SetInt("Hints", c.stock);
        auto* reward = GameObject::Create("reward")->AddComponent<VideoReward>();
        int finished = 0;
        reward->finish.AddListener([&] { ++finished; });
        reward->WatchClickEventHints();
        Watch(true);
        // The fallback of -1 matches no expected total, so a stock that was never written fails
        // the check.
        EXPECT_EQ(Prefs::GetInt("Hints", -1), c.expected) << c.stored << " " << c.stock;
        EXPECT_EQ(finished, 1);
        engine::Destroy(reward->gameObject());
        RunFrames(1);
    }
}

TEST_F(AdsTest, VideoRewardGoneBeforeTheRewardIsNeverTouched) {
    auto* reward = GameObject::Create("reward")->AddComponent<VideoReward>();
    reward->WatchClickEvent();
    // The video is already on screen when its receiver goes, so the earned reward arrives with
    // nobody to take it.
    engine::Destroy(reward->gameObject());
    RunFrames(1);
    const int before = MoneyManager::Money();
    Watch(true);
    EXPECT_EQ(MoneyManager::Money(), before);
}

}  // namespace
