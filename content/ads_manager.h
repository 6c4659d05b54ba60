#pragma once
// The rewarded-video placements: one ad network for the whole run (UnrewardedAd starts it),
// one RewardedAdManager holding at most one ad, and the screens' offers (ShowAdWithCallback,
// VideoReward) that show it.
//
// A load that fails is tried again after a growing pause, so one failure (the server down for
// a moment) does not leave the run without videos until the next start.
//
// A reward action is held weakly against the component that set it: a reward earned after its
// screen has gone runs nothing.
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/object.h"
#include "services/ad_network.h"

namespace engine {
class Button;
}

namespace content {

class MoneyManager;

// What the house ad network posts with "getAd": the player's language and auth token.
std::string HouseAdRequestBody();

class RewardedAdManager {
  public:
    static constexpr double kFirstRetrySeconds = 2;
    static constexpr double kMaxRetrySeconds = 120;

    RewardedAdManager(services::AdNetwork& network, std::string unitId);

    // The action the next earned reward runs.
    std::function<void()> callback;

    // Shows the loaded ad with f as its reward; without one nothing happens.
    void Show(std::function<void()> f);
    bool IsLoaded() const { return rewardedAd && rewardedAd->IsLoaded(); }
    bool IsShowing() const { return rewardedAd && rewardedAd->IsShowing(); }
    // Pumps the ad and the retry clock (seconds of wall time since the last call).
    void Update(double dt);
    // A player asking for a video does not wait out the back-off: the next load starts now.
    void LoadNow();

    std::unique_ptr<services::RewardedAd> rewardedAd;
    int failures = 0;
    // Every failed load of the run; a placement waiting for a video compares it.
    int failedLoads = 0;
    // Seconds until the next load after a failure; 0 while none is pending.
    double retryIn = 0;

  private:
    void create();

    services::AdNetwork& network_;
    std::string unitId_;
    bool pendingRecreate_ = false;
};

class AdManager {
  public:
    static inline std::unique_ptr<services::AdNetwork> network;
    static inline std::unique_ptr<RewardedAdManager> rewardedAds;

    static void createClasses();
    static void ShowRewarded(std::function<void()> callback);
    static void Update(double dt);
    // Drops the manager and the network (tests, a new run).
    static void Reset();
};

// Lives for the whole run; a second instance removes itself.
class UnrewardedAd : public engine::Component {
  public:
    static inline engine::Ref<UnrewardedAd> playerInstance;
    void Awake() override;
    void Start() override;
    void Update() override;
};

// The video offer of a screen: its reward action is set with SetCallback by the screen that
// made the offer.
class ShowAdWithCallback : public engine::Component {
  public:
    static inline std::function<void()> callback;
    // The action runs only while owner still exists.
    static void SetCallback(engine::Object* owner, std::function<void()> action);
    void Show();
};

// The button of a video offer. A tap shows the loaded video; when none is loaded yet it waits a
// little for one (the button off meanwhile) and says so through onUnavailable when none comes,
// with the button on again. The button stays off while the video plays, and afterwards unless
// the reward was earned and stayOffAfterReward is set (an offer that pays once).
//
//   state    | tap          | Update
//   Idle     | show / wait  | -
//   Waiting  | -            | loaded: show; a load failed or kWaitSeconds passed: unavailable
//   Showing  | -            | closed: Idle, button back unless paid once
class VideoButton : public engine::Component {
  public:
    static constexpr double kWaitSeconds = 6;

    engine::Ref<engine::Button> button;
    // Run when the viewer has earned the reward, and only while this button exists.
    std::function<void()> reward;
    engine::Event<> onUnavailable;
    // Raised when the video goes on screen.
    engine::Event<> onShow;
    bool stayOffAfterReward = false;

    void Click();
    void Update() override;
    bool waiting() const { return state_ == State::Waiting; }
    bool showing() const { return state_ == State::Showing; }

  private:
    enum class State { Idle, Waiting, Showing };
    void show();
    void unavailable();
    void setButton(bool on);

    State state_ = State::Idle;
    double waited_ = 0;
    int failedAtClick_ = 0;
    bool earned_ = false;
};

class VideoReward : public engine::Component {
  public:
    static constexpr int kCoins = 10;
    static constexpr int kHints = 5;

    engine::Ref<MoneyManager> money;
    engine::Event<> finish;
    bool isCallbackedMoney = false;
    bool isCallbackedHints = false;
    // The stock a player has before "Hints" was ever stored (the game scene's hint limit).
    int defaultHints = 3;

    void WatchClickEvent();
    void WatchClickEventHints();
    void Update() override;
};

}  // namespace content
