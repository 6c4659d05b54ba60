/*
 * Shows rewarded videos and pays for them. One manager holds a single ad, loads it ahead of time,
 * retries failed loads with growing pauses and creates a new ad after a closing; a component kept
 * across scene loads drives it from its own update. Buttons and reward components hand in an
 * action that runs when the ad reports the reward. The request body for house ads is built here as
 * well.
 */
#include "content/ads_manager.h"

#include <algorithm>

#include "content/money_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/io/json.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/ui/selectable.h"
#include "server/server_properties.h"

namespace content {

std::string HouseAdRequestBody() {
    const std::string language = engine::Prefs::GetString("Language");
    const engine::Json body{{"language", language.empty() ? "en" : language},
                            {"token", Server::ServerProperties::authToken()}};
    return body.dump();
}

RewardedAdManager::RewardedAdManager(services::AdNetwork& network, std::string unitId)
    : network_(network), unitId_(std::move(unitId)) {
    create();
}

// The handlers capture this, so the manager has to stay at its address as long as its ad lives.
void RewardedAdManager::create() {
    rewardedAd = network_.CreateRewardedAd(unitId_);
    rewardedAd->onLoaded = [this] {
        failures = 0;
        engine::Log::Info("HandleRewardedAdLoaded event received");
    };
    rewardedAd->onFailedToLoad = [this](const std::string& why) {
        // failures starts over after a successful load and sets the pause; failedLoads keeps
        // growing, so a waiting button can tell a new failure from an old one.
        ++failures;
        ++failedLoads;
        // The pause doubles: failures 1, 2, 3 and 4 give factors 1, 2, 4 and 8 on
        // kFirstRetrySeconds, up to kMaxRetrySeconds. Capping the exponent at 10 keeps the shift
        // from overflowing in a long run of failures.
        retryIn =
            std::min(kMaxRetrySeconds, kFirstRetrySeconds * (1 << std::min(failures - 1, 10)));
        engine::Log::Warning("Rewarded ad failed to load (" + why + "), next try in " +
                             std::to_string(static_cast<int>(retryIn)) + " s");
    };
    rewardedAd->onEarnedReward = [this] {
        engine::Log::Info("Reward got");
        // Taken out first: one video pays once, and the action may set a new one.
        auto reward = std::move(callback);
        callback = nullptr;
        if (reward) reward();
    };
    rewardedAd->onClosed = [this] {
        engine::Log::Info("HandleRewardedAdClosed event received");
        // Replacing the ad deletes the one whose handler is running; it touches nothing after.
        pendingRecreate_ = true;
    };
    rewardedAd->Load();
}

void RewardedAdManager::Show(std::function<void()> f) {
    // Without a loaded ad the action is dropped, not kept for later.
    if (!IsLoaded()) return;
    callback = std::move(f);
    rewardedAd->Show();
}

void RewardedAdManager::Update(double dt) {
    if (rewardedAd) rewardedAd->Update(dt);
    // Handles the closing outside the ad's own handler. An action left from a video closed without
    // a reward is discarded here, so it cannot be paid by the next one.
    if (pendingRecreate_) {
        pendingRecreate_ = false;
        callback = nullptr;
        create();
        return;
    }
    if (retryIn > 0) {
        retryIn -= dt;
        if (retryIn <= 0) {
            retryIn = 0;
            rewardedAd->Load();
        }
    }
}

void RewardedAdManager::LoadNow() {
    // Acts just while a retry is pending and brings it forward; otherwise there is no pause to cut
    // short.
    if (retryIn <= 0 || !rewardedAd) return;
    retryIn = 0;
    rewardedAd->Load();
}

void AdManager::createClasses() {
    if (!network) return;
    rewardedAds =
        std::make_unique<RewardedAdManager>(*network, Server::ServerProperties::rewardedId());
}

void AdManager::ShowRewarded(std::function<void()> callback) {
    if (rewardedAds) rewardedAds->Show(std::move(callback));
}

void AdManager::Update(double dt) {
    if (rewardedAds) rewardedAds->Update(dt);
}

void AdManager::Reset() {
    // The manager holds a reference to the network, so it has to go first.
    rewardedAds.reset();
    network.reset();
}

void UnrewardedAd::Awake() {
    // The first instance stays; a later one destroys itself, and the checks in Start and Update
    // keep it idle until it is gone.
    if (playerInstance && playerInstance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    engine::DontDestroyOnLoad(gameObject());
    playerInstance = this;
}

void UnrewardedAd::Start() {
    if (playerInstance.get() != this) return;
    engine::Log::Info("Unrewarded init");
    if (!AdManager::network) return;
    AdManager::network->Initialize([](services::AdInitStatus status) {
        engine::Log::Info(status == services::AdInitStatus::Ready ? "Ad network ready"
                                                                  : "Ad network unavailable");
    });
    AdManager::createClasses();
}

void UnrewardedAd::Update() {
    if (playerInstance.get() == this) AdManager::Update(engine::Time::unscaledDeltaTime);
}

void ShowAdWithCallback::SetCallback(engine::Object* owner, std::function<void()> action) {
    engine::Ref<engine::Object> alive(owner);
    // The owner is tested when the reward comes, not when the action is set, so an action whose
    // owner has gone is not run.
    callback = [alive, action = std::move(action)] {
        if (alive && action) action();
    };
}

void ShowAdWithCallback::Show() {
    if (callback) AdManager::ShowRewarded(callback);
    gameObject()->SetActive(false);
}

void VideoButton::setButton(bool on) {
    if (engine::Button* b = button.get()) b->setInteractable(on);
}

// Goes straight to Showing with a loaded ad, else to Waiting, where Update decides. The button is
// off in the meantime.
void VideoButton::Click() {
    if (state_ != State::Idle) return;
    RewardedAdManager* ads = AdManager::rewardedAds.get();
    if (!ads) return unavailable();
    earned_ = false;
    setButton(false);
    if (ads->IsLoaded()) return show();
    state_ = State::Waiting;
    waited_ = 0;
    // With 3 failed loads at the click, a count of 4 ends the wait; the older failures do not.
    failedAtClick_ = ads->failedLoads;
    ads->LoadNow();
}

void VideoButton::show() {
    RewardedAdManager* ads = AdManager::rewardedAds.get();
    ads->Show([self = engine::Ref<VideoButton>(this)] {
        VideoButton* b = self.get();
        if (!b) return;
        b->earned_ = true;
        if (b->reward) b->reward();
    });
    if (!ads->IsShowing()) return unavailable();
    state_ = State::Showing;
    onShow.Invoke();
}

void VideoButton::unavailable() {
    state_ = State::Idle;
    setButton(true);
    engine::Log::Warning("No rewarded video could be loaded");
    onUnavailable.Invoke();
}

void VideoButton::Update() {
    RewardedAdManager* ads = AdManager::rewardedAds.get();
    if (state_ == State::Waiting) {
        if (!ads) return unavailable();
        // A loaded ad is looked for before the failure and time limits, so one that arrives in the
        // last frame is still shown.
        if (ads->IsLoaded()) return show();
        waited_ += engine::Time::unscaledDeltaTime;
        if (ads->failedLoads > failedAtClick_ || waited_ >= kWaitSeconds) return unavailable();
        return;
    }
    if (state_ == State::Showing && !(ads && ads->IsShowing())) {
        state_ = State::Idle;
        if (!(earned_ && stayOffAfterReward)) setButton(true);
    }
}

void VideoReward::WatchClickEvent() {
    // The reward handler just sets a flag; Update clears it and pays on its next run.
    AdManager::ShowRewarded([self = engine::Ref<VideoReward>(this)] {
        if (VideoReward* v = self.get()) v->isCallbackedMoney = true;
    });
}

void VideoReward::WatchClickEventHints() {
    AdManager::ShowRewarded([self = engine::Ref<VideoReward>(this)] {
        if (VideoReward* v = self.get()) v->isCallbackedHints = true;
    });
}

void VideoReward::Update() {
    if (isCallbackedMoney) {
        isCallbackedMoney = false;
        if (MoneyManager* m = money.get()) m->IncrementMoney(kCoins);
        finish.Invoke();
    }
    if (isCallbackedHints) {
        isCallbackedHints = false;
        // A player who never used a hint has the default stock, so the video adds to that.
        const int stock =
            engine::Prefs::HasKey("Hints") ? engine::Prefs::GetInt("Hints") : defaultHints;
        engine::Prefs::SetInt("Hints", stock + kHints);
        finish.Invoke();
    }
}

}  // namespace content
