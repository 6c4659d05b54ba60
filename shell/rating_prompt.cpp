#include "shell/rating_prompt.h"

#include <cmath>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "services/url_opener.h"

namespace shell {

std::string LinkAddress(const LinkSetting& setting) {
    const std::string stored = engine::Prefs::GetString(setting.key);
    return stored.empty() ? setting.fallback : stored;
}

// ---- the native alert's wrapper ----

void plugin::RateFunction() {
    showAlertDialog(
        {"Rate the App", "If you like our app please rate it 5 stars on Google Play!!!", "Rate Now",
         "Later"},
        [](int index) { engine::Log::Info("Local Handler called: " + std::to_string(index)); });
}

void plugin::showAlertDialog(const std::vector<std::string>& strings,
                             const std::function<void(int)>& /*handler*/) {
    if (strings.size() < 3) {
        engine::Log::Error("AlertView requires at least 3 strings");
        return;
    }
    // The native alert lives in the phone build's own plugin, which no build of this project
    // carries; the game's own dialog (ReviewRequest) asks instead.
    engine::Log::Warning("AlertView not supported on this platform");
}

double plugin::getElapsedTime() {
    return 0;
}

void plugin::Start() {
    std::ostringstream line;
    line << "Elapsed Time: " << getElapsedTime();
    engine::Log::Info(line.str());
}

void plugin::Update() {
    elapsedTime = std::fmod(elapsedTime + engine::Time::deltaTime, 5.f);
}

// ---- the rating dialog ----

ReviewRequest& ReviewRequest::Shared() {
    static ReviewRequest request;
    return request;
}

bool ReviewRequest::Rated() {
    return engine::Prefs::GetBool(kRatedKey, false);
}

void ReviewRequest::Request() {
    if (IsShowing()) return;
    DialogDef def;
    def.title = DialogText::Key("Rate.Title");
    def.message = DialogText::Key("Rate.Message");
    def.buttons = {
        {DialogText::Key("Rate.Later"), {}},
        {DialogText::Key("Rate.RateApp"),
         [] {
             engine::Prefs::SetBool(kRatedKey, true);
             services::UrlOpener::Current().Open(LinkAddress(kStoreUrl));
         }},
    };
    def.backButton = 0;
    dialog_ = ShowDialog(std::move(def));
}

void RateUsTimer::Start() {
    StartCoroutine(AskLater());
}

engine::Routine RateUsTimer::AskLater() {
    co_await engine::WaitSeconds(static_cast<double>(min) * 60.0);
    // Not over a dialog or panel the player is busy with, and not under a finger or button
    // that is down or just let go: the prompt's dim would take that tap and drop it.
    auto busy = [] {
        return ScreenHold::Held() || engine::Input::GetMouseButton(0) ||
               engine::Input::GetMouseButtonUp(0) || engine::Input::touchCount() > 0;
    };
    // A wait lasts at least a frame: only when the screen is taken, so the time stays as set.
    if (busy()) co_await engine::WaitWhile(busy);
    // Checked when the time is up: the player may have rated through a button meanwhile.
    if (!ReviewRequest::Rated()) ReviewRequest::Shared().Request();
}

void RateAppRequest::RequestRate() {
    ReviewRequest::Shared().Request();
}

// ---- links ----

void LinkOpener::OpenLink(const std::string& link) {
    services::UrlOpener::Current().Open(link);
}

void AppLauncher::LaunchSpotify() {
    services::UrlOpener::Current().Open(LinkAddress(kSpotifyUrl));
}

void AppLauncher::LaunchAppleMusic() {
    services::UrlOpener::Current().Open(LinkAddress(kAppleMusicUrl));
}

RateUsTimer* AttachRatingPrompt(engine::GameObject* canvasRoot) {
    if (!canvasRoot) return nullptr;
    // Two timers on one screen would ask twice per opening.
    if (auto* timer = canvasRoot->GetComponent<RateUsTimer>()) return timer;
    return canvasRoot->AddComponent<RateUsTimer>();
}

}  // namespace shell
