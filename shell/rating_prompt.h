#pragma once
// Asking the player to rate the game, and the two small buttons that open music services.
//
// A short while after a menu opens (RateUsTimer: 12 s of game time by default), and whenever a
// button asks (RateAppRequest), the rating dialog shows: "Later" closes it and does nothing
// else; "Rate App!" opens the store page and the timer never asks again. When its time comes
// while a dialog or panel holds the screen, or a press is on its way, the timer waits for them. The
// store page is a setting: on the desktop there is no store, so the default is the game's home
// page.
//
// `plugin` is the wrapper of the phone build's native rating alert. On every platform this
// project builds for, the alert is absent and the wrapper says so in the log; the dialog above
// is what the player sees.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "shell/modal_dialog.h"

namespace engine {
class GameObject;
}

namespace shell {

// An address the game opens: the preference `key` when one is stored, else `fallback`. Either
// way it passes the URL opener's rule (http, https, mailto) before it leaves the game.
struct LinkSetting {
    const char* key;
    const char* fallback;
};
inline constexpr LinkSetting kStoreUrl{"StoreUrl", "https://tessellar.example/"};
// Spotify's app scheme ("spotify:") is not an address the opener hands on: its web player
// opens instead, which starts the app where one is installed.
inline constexpr LinkSetting kSpotifyUrl{"SpotifyUrl", "https://open.spotify.com/"};
inline constexpr LinkSetting kAppleMusicUrl{"AppleMusicUrl", "https://music.apple.com/"};
std::string LinkAddress(const LinkSetting& setting);

// "True" once the player chose "Rate App!": the timer asks no more.
inline constexpr const char* kRatedKey = "RateAppChosen";

// The native rating alert's wrapper.
class plugin : public engine::Component {
  public:
    // The native class on the phone build; nothing here loads it.
    static constexpr const char* pluginName = "com.tessellar.rating.RatingPlugin";
    float elapsedTime = 0;  // seconds, wrapped at 5

    // The native alert with the rating texts.
    void RateFunction();
    // Passes the texts (title, message, buttons) and the button callback to the native alert:
    // fewer than 3 texts is an error; without the native side, a warning.
    static void showAlertDialog(const std::vector<std::string>& strings,
                                const std::function<void(int)>& handler);
    // The native side's clock; 0 where there is none.
    static double getElapsedTime();

    void Start() override;
    void Update() override;
};

// The rating dialog; one for the whole run, reused by every request.
class ReviewRequest {
  public:
    static ReviewRequest& Shared();
    // Shows the dialog, unless it is showing already.
    void Request();
    bool IsShowing() const { return dialog_.IsOpen(); }
    ModalDialog* dialog() const { return dialog_.dialog(); }
    // Whether the player chose "Rate App!" (the stored answer).
    static bool Rated();

  private:
    DialogHandle dialog_;
};

// Asks once, `min` minutes of game time after the screen carrying it opened.
class RateUsTimer : public engine::Component {
  public:
    float min = 0.2f;
    plugin* android = nullptr;  // not used by the timer

    void Start() override;

  private:
    engine::Routine AskLater();
};

// A button's way to ask at any time, rated or not.
class RateAppRequest : public engine::Component {
  public:
    plugin* android = nullptr;  // not used
    void RequestRate();
};

class LinkOpener : public engine::Component {
  public:
    // Opens an http, https or mailto address with the system; anything else is refused.
    void OpenLink(const std::string& link);
};

class AppLauncher : public engine::Component {
  public:
    void LaunchSpotify();
    void LaunchAppleMusic();
};

// The timer on a menu's canvas: what a menu screen adds to ask for a rating.
RateUsTimer* AttachRatingPrompt(engine::GameObject* canvasRoot);

}  // namespace shell
