/*
 * Plays a rewarded-ad network from a script. Load, Earn and Close only raise flags, and each
 * Update turns at most one of them into a handler call, in the order load, reward, close. An ad
 * earned and closed in one frame therefore pays on the first Update and closes on the second.
 */
#include "services/ad_network.h"

namespace services {

void ScriptedAdNetwork::Initialize(std::function<void(AdInitStatus)> done) {
    ++initCalls;
    if (done) done(status);
}

std::unique_ptr<RewardedAd> ScriptedAdNetwork::CreateRewardedAd(const std::string& unitId) {
    ++created;
    auto ad = std::make_unique<Ad>(*this, unitId);
    // The caller owns the ad; lastAd only points at it and is valid only while the caller keeps
    // it.
    lastAd = ad.get();
    return ad;
}

void ScriptedAdNetwork::Ad::Load() {
    ++net_.loads;
    pendingLoad_ = true;
}

void ScriptedAdNetwork::Ad::Show() {
    if (!loaded_ || showing_) return;
    ++net_.shows;
    loaded_ = false;
    showing_ = true;
}

void ScriptedAdNetwork::Ad::Earn() {
    if (showing_) pendingEarn_ = true;
}

void ScriptedAdNetwork::Ad::Close() {
    if (showing_) pendingClose_ = true;
}

void ScriptedAdNetwork::Ad::Update(double) {
    // Handlers may replace (and so delete) this ad: read everything before calling one.
    if (pendingLoad_) {
        pendingLoad_ = false;
        if (net_.fillAds) {
            loaded_ = true;
            if (onLoaded) onLoaded();
        } else if (onFailedToLoad) {
            onFailedToLoad("no fill");
        }
        return;
    }
    if (pendingEarn_) {
        pendingEarn_ = false;
        if (onEarnedReward) onEarnedReward();
        return;
    }
    if (pendingClose_) {
        pendingClose_ = false;
        showing_ = false;
        if (onClosed) onClosed();
    }
}

}  // namespace services
