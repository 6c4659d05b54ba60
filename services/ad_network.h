#pragma once
// What the game asks of a rewarded-video network: start it once, create a rewarded ad for an ad
// unit, load it, ask whether it is loaded, show it, and hear back when it loaded, failed to
// load, paid its reward or was closed. Providers report only from Update (pumped by their owner
// once a frame), so a handler never runs inside the call that caused it.
#include <functional>
#include <memory>
#include <string>

namespace services {

enum class AdInitStatus { Ready, Unavailable };

class RewardedAd {
  public:
    virtual ~RewardedAd() = default;
    std::function<void()> onLoaded;
    std::function<void(const std::string& error)> onFailedToLoad;
    std::function<void()> onEarnedReward;
    std::function<void()> onClosed;

    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    // Does nothing unless IsLoaded().
    virtual void Show() = 0;
    // True from Show until the ad is closed.
    virtual bool IsShowing() const = 0;
    virtual void Update(double /*dt*/) {}
};

class AdNetwork {
  public:
    virtual ~AdNetwork() = default;
    virtual void Initialize(std::function<void(AdInitStatus)> done) = 0;
    virtual std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& unitId) = 0;
};

// For tests: each load succeeds or fails as told, and the test plays the viewer (Earn, Close).
class ScriptedAdNetwork : public AdNetwork {
  public:
    class Ad : public RewardedAd {
      public:
        explicit Ad(ScriptedAdNetwork& net, std::string unit) : net_(net), unit_(std::move(unit)) {}
        void Load() override;
        bool IsLoaded() const override { return loaded_; }
        void Show() override;
        bool IsShowing() const override { return showing_; }
        void Update(double dt) override;
        // The viewer's part while the ad is on screen.
        void Earn();
        void Close();
        const std::string& unit() const { return unit_; }

      private:
        ScriptedAdNetwork& net_;
        std::string unit_;
        bool loaded_ = false, showing_ = false, pendingLoad_ = false;
        bool pendingEarn_ = false, pendingClose_ = false;
    };

    AdInitStatus status = AdInitStatus::Ready;
    // Whether the next loads succeed.
    bool fillAds = true;
    int initCalls = 0, created = 0, loads = 0, shows = 0;
    Ad* lastAd = nullptr;

    void Initialize(std::function<void(AdInitStatus)> done) override;
    std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& unitId) override;
};

}  // namespace services
