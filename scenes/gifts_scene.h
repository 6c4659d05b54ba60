#pragma once
// The gift screen "Gifts", opened from the menu's gift entry: three closed boxes; the one the
// player taps opens and pays 5 to 25 coins, and two seconds later the others open to show what
// they held. The day's gift is paid once; after that the boxes stay shut until the next day, and
// a watched video (when one is ready) grants one more opening. Back returns to the menu.
namespace scenes {

inline constexpr const char* kGiftsSceneName = "Gifts";
inline constexpr int kGiftBoxCount = 3;

void BuildGiftsScene();
void RegisterGiftsScene();

}  // namespace scenes
