/*
 * Runs a rewarded ad as a state machine advanced by polling. Load posts the request; Update then
 * takes the ad through the JSON answer and the cover download to Loaded, and after Show it also
 * drives the watch clock. Close just leaves a mark, and the next Update ends the ad and calls the
 * handlers. All ads share g_showing, so one at a time can be on screen.
 */
#include "services/house_ads.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/io/json.h"

namespace services {

namespace {
HouseAd* g_showing = nullptr;
}

HouseAd* HouseAd::Showing() {
    return g_showing;
}

HouseAd::HouseAd(std::string endpoint, std::string body)
    : endpoint_(std::move(endpoint)), body_(std::move(body)) {}

HouseAd::~HouseAd() {
    // Another ad may be the one on screen, so the pointer is cleared only when it is ours; left
    // set, Showing() would return a destroyed ad.
    if (g_showing == this) g_showing = nullptr;
    if (request_) request_->Abort();
}

void HouseAd::Load() {
    if (state_ != State::Idle) return;
    state_ = State::Asking;
    request_ = engine::WebRequest::Post(endpoint_, body_);
    request_->timeout = 20;
    request_->Send();
}

void HouseAd::fail(const std::string& why) {
    // The state is back to Idle before the handler runs, so the handler can call Load() again at
    // once.
    state_ = State::Idle;
    request_.reset();
    cover_.reset();
    if (onFailedToLoad) onFailedToLoad(why);
}

void HouseAd::Show() {
    if (state_ != State::Loaded || g_showing) return;
    state_ = State::Showing;
    watched_ = 0;
    closeAsked_ = false;
    g_showing = this;
}

void HouseAd::Close() {
    if (state_ == State::Showing) closeAsked_ = true;
}

int HouseAd::secondsLeft() const {
    // Rounding up keeps this in step with rewardReady(): with a minimum of 15 and 14.2 watched,
    // 0.8 becomes 1, and 0 appears only once 15 is reached.
    return std::max(0, static_cast<int>(std::ceil(creative_.minWatchSeconds - watched_)));
}

void HouseAd::Update(double dt) {
    if (state_ == State::Asking && request_ && request_->IsDone()) {
        engine::WebRequestPtr done = std::move(request_);
        if (done->result() != engine::WebResult::Success) return fail(done->error());
        const engine::Json answer = engine::Json::parse(done->text(), nullptr, false);
        // The is_object() checks here and below turn an answer of another shape into an empty
        // value, which ends as "nothing to promote".
        const engine::Json result =
            answer.is_object() ? answer.value("result", engine::Json()) : engine::Json();
        const engine::Json c =
            result.is_object() ? result.value("creative", engine::Json()) : engine::Json();
        if (!c.is_object() || !c.value("image", engine::Json()).is_string())
            return fail("nothing to promote");
        HouseCreative cr;
        cr.id =
            c["id"].is_string() ? c["id"].get<std::string>() : c.value("id", engine::Json()).dump();
        cr.name = c.value("name", std::string());
        cr.image = c.value("image", std::string());
        cr.price = c.value("price", 0);
        cr.isBuy = c.value("isBuy", false);
        // Out-of-range sizes from a server would make a puzzle nobody can read, or a huge one.
        cr.cols = std::clamp(c.value("cols", 4), 1, 12);
        cr.rows = std::clamp(c.value("rows", 3), 1, 12);
        cr.seconds = std::clamp(c.value("seconds", 12.0), 0.5, 60.0);
        // Read from "result", beside the creative and not inside it. At 0 the reward is ready as
        // soon as the ad shows.
        cr.minWatchSeconds = std::clamp(result.value("minWatchSeconds", 15.0), 0.0, 120.0);
        creative_ = cr;
        state_ = State::Downloading;
        request_ = engine::WebRequest::GetTexture(creative_.image);
        request_->timeout = 30;
        request_->Send();
        return;
    }
    if (state_ == State::Downloading && request_ && request_->IsDone()) {
        engine::WebRequestPtr done = std::move(request_);
        if (done->result() != engine::WebResult::Success || !done->texture())
            return fail(done->error().empty() ? "cover did not decode" : done->error());
        cover_ = done->texture();
        state_ = State::Loaded;
        if (onLoaded) onLoaded();
        return;
    }
    if (state_ == State::Showing) {
        // A negative step counts as 0, so watched time never runs backwards.
        watched_ += std::max(0.0, dt);
        if (!closeAsked_) return;
        const bool pays = rewardReady();
        state_ = State::Idle;
        cover_.reset();
        if (g_showing == this) g_showing = nullptr;
        // The closed handler usually replaces this ad: the reward goes first, and nothing of
        // this object is touched after the handlers.
        auto closed = onClosed;
        if (pays && onEarnedReward) onEarnedReward();
        if (closed) closed();
    }
}

void HouseAdNetwork::Initialize(std::function<void(AdInitStatus)> done) {
    if (done) done(endpoint_.empty() ? AdInitStatus::Unavailable : AdInitStatus::Ready);
}

std::unique_ptr<RewardedAd> HouseAdNetwork::CreateRewardedAd(const std::string&) {
    // The body is taken now and kept by the ad, so a second Load() of the same ad posts the same
    // text.
    return std::make_unique<HouseAd>(endpoint_, body_ ? body_() : std::string("{}"));
}

}  // namespace services
