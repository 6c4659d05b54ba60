#pragma once
// The menu's offer of the day page: the offered categories on a carousel, the countdown, the
// former and the new price with the discount, and the buy button (asked first). The page hides
// itself when there is nothing to offer this player.
namespace engine {
class GameObject;
}

namespace scenes {

inline constexpr const char* kOfferPageName = "Offer";

void MakeOfferPage(engine::GameObject* page);
void AddOfferPage();

}  // namespace scenes
