#pragma once
// "Settings": the player's switches (music, sounds, dark theme, the play clock, notifications,
// and full screen on a desktop), the interface language with its flag, and the privacy policy
// and terms of use. Back (the button or the back key) closes an open panel first, then returns
// to the screen the settings were opened from.
#include <memory>
#include <string>

#include "engine/render/sprite.h"

namespace scenes {

inline constexpr const char* kSettingsSceneName = "Settings";

void BuildSettingsScene();
void RegisterSettingsScene();

// The flag of a language ("en", "ru", "ko", "ja"), `width` pixels wide at 3:2, with rounded
// corners and a hairline edge so a white field still shows on a white card. Null for any other
// code.
std::shared_ptr<engine::Sprite> LanguageFlag(const std::string& code, int width);
// The language's name in that language ("English", "Русский", "한국어", "日本語").
std::string LanguageEndonym(const std::string& code);

}  // namespace scenes
