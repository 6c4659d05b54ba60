#pragma once
// Rewarded videos of our own: the reference server's "getAd" names one of its categories; the
// ad is that category's cover putting itself together as a puzzle, shown full screen by
// shell::HouseAdOverlay. The reward is paid only when the viewer closes the ad after watching
// for the creative's minimum time; closing earlier pays nothing.
#include <functional>
#include <memory>
#include <string>

#include "engine/io/web_request.h"
#include "services/ad_network.h"

namespace engine {
class Texture2D;
}

namespace services {

struct HouseCreative {
    std::string id, name, image;
    int price = 0;
    bool isBuy = false;
    int cols = 4, rows = 3;
    double seconds = 12;
    double minWatchSeconds = 15;
};

class HouseAd : public RewardedAd {
  public:
    // endpoint: the full "getAd" URL; body: the JSON text posted with it.
    HouseAd(std::string endpoint, std::string body);
    ~HouseAd() override;

    void Load() override;
    bool IsLoaded() const override { return state_ == State::Loaded; }
    void Show() override;
    bool IsShowing() const override { return state_ == State::Showing; }
    void Update(double dt) override;

    // The viewer's close button: pays first when the countdown has ended.
    void Close();

    const HouseCreative& creative() const { return creative_; }
    const std::shared_ptr<engine::Texture2D>& cover() const { return cover_; }
    double watched() const { return watched_; }
    // Whole seconds left before the close button pays (0 once it does).
    int secondsLeft() const;
    bool rewardReady() const { return watched_ >= creative_.minWatchSeconds; }

    // The one house ad on screen, for the overlay (null when none is showing).
    static HouseAd* Showing();

  private:
    enum class State { Idle, Asking, Downloading, Loaded, Showing };
    void fail(const std::string& why);

    std::string endpoint_, body_;
    State state_ = State::Idle;
    engine::WebRequestPtr request_;
    HouseCreative creative_;
    std::shared_ptr<engine::Texture2D> cover_;
    double watched_ = 0;
    bool closeAsked_ = false;
};

class HouseAdNetwork : public AdNetwork {
  public:
    HouseAdNetwork(std::string endpoint, std::string body)
        : endpoint_(std::move(endpoint)), body_([b = std::move(body)] { return b; }) {}
    // body is asked for each new ad: the player's language and sign-in change during a run, and
    // the server picks the category (one the player does not own) and its name by them.
    HouseAdNetwork(std::string endpoint, std::function<std::string()> body)
        : endpoint_(std::move(endpoint)), body_(std::move(body)) {}
    void Initialize(std::function<void(AdInitStatus)> done) override;
    std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& unitId) override;

  private:
    std::string endpoint_;
    std::function<std::string()> body_;
};

}  // namespace services
