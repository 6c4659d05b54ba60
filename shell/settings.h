#pragma once
// The settings screen's switches and language choice, stored in the preferences that the
// scenes read when they start ("Music", "Sounds", "Timer", "PushEnabled", "Theme", "Language").
// Full screen, where the window can change, goes through services::Fullscreen, which keeps it
// as "Fullscreen".
//
// A switch's stored value is "True" or "False". The game scene reads its switches in a chain
// that stops at the first one missing, so a player who changed only the clock would not see
// it: storing any switch stores the others too, at the values the screen shows for them.
#include <functional>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace shell {

inline constexpr const char* kMusicKey = "Music";
inline constexpr const char* kSoundsKey = "Sounds";
inline constexpr const char* kTimerKey = "Timer";
inline constexpr const char* kPushEnabledKey = "PushEnabled";
inline constexpr const char* kThemeKey = "Theme";
inline constexpr const char* kLanguageKey = "Language";

class Settings : public engine::Component {
  public:
    engine::Ref<engine::GameObject> languagesPanel;
    // Runs after a new language is stored: the screen builds itself again in it.
    std::function<void()> languageChanged;

    void Start() override;

    void SetActiveLanguagesPanel(bool shown);
    // The subscription to push messages follows the stored value once accounts exist.
    void SetNotification(bool enabled);
    void SetMusic(bool enabled);
    void SetSounds(bool enabled);
    // Stores the look (true: dark) and fades every themed element to it.
    void SwitchTheme(bool dark);
    // One of "en", "ru", "ko", "ja"; anything else is refused.
    void SetLanguage(const std::string& code);
    void SetTimer(bool enabled);
    // Switches the window; false when it cannot change (a phone, a headless run) or the system
    // refused, and then nothing is stored.
    bool SetFullscreen(bool enabled);

    // What a switch shows: the stored value, or on when nothing is stored (the theme is dark);
    // full screen: what the window does now.
    static bool SwitchValue(const std::string& key);

  private:
    static void Store(const char* key, bool value);
};

}  // namespace shell
