/*
 * Writes the settings switches to the preferences and reads back what the screen should show. The
 * music, sounds, timer and notification setters share Store, which saves at once, while theme,
 * language and full screen take their own paths. SwitchValue gives both the displayed state and
 * the defaults that Store fills in.
 */
#include "shell/settings.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "services/fullscreen.h"
#include "shell/language_parser.h"
#include "shell/theme.h"

namespace shell {

namespace {
// The switches the game scene reads one after the other.
constexpr const char* kChained[] = {kMusicKey, kSoundsKey, kTimerKey};
}  // namespace

bool Settings::SwitchValue(const std::string& key) {
    if (key == services::Fullscreen::kPreference) return services::Fullscreen::Current().IsOn();
    if (auto v = engine::Prefs::TryGetBool(key)) return *v;
    return true;
}

void Settings::Store(const char* key, bool value) {
    // Gaps are filled before the new value goes in: with nothing stored, SetTimer(false) first
    // writes all three as true, then turns Timer alone to false.
    for (const char* k : kChained)
        if (!engine::Prefs::TryGetBool(k)) engine::Prefs::SetBool(k, SwitchValue(k));
    engine::Prefs::SetBool(key, value);
    engine::Prefs::Save();
}

void Settings::Start() {
    SetActiveLanguagesPanel(false);
}

void Settings::SetActiveLanguagesPanel(bool shown) {
    if (languagesPanel) languagesPanel->SetActive(shown);
}

void Settings::SetNotification(bool enabled) {
    Store(kPushEnabledKey, enabled);
}

void Settings::SetMusic(bool enabled) {
    Store(kMusicKey, enabled);
}

void Settings::SetSounds(bool enabled) {
    Store(kSoundsKey, enabled);
}

void Settings::SwitchTheme(bool dark) {
    ThemeAnimationProperties::StartAnimation(dark);
    engine::Prefs::Save();
}

void Settings::SetLanguage(const std::string& code) {
    if (LanguageFileName(code).empty()) {
        engine::Log::Warning("Settings: no language with the code '" + code + "'");
        return;
    }
    // Compared before the write, as afterwards the two would always match. Picking the stored
    // language again closes the panel but runs no callback.
    const bool changed = engine::Prefs::GetString(kLanguageKey) != code;
    engine::Prefs::SetString(kLanguageKey, code);
    engine::Prefs::Save();
    SetActiveLanguagesPanel(false);
    if (changed && languageChanged) languageChanged();
}

void Settings::SetTimer(bool enabled) {
    Store(kTimerKey, enabled);
}

bool Settings::SetFullscreen(bool enabled) {
    return services::Fullscreen::Current().Set(enabled);
}

}  // namespace shell
