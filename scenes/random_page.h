#pragma once
// The menu's random pictures page, and the carousel frame it shares with the offer page.
#include "engine/scene/component.h"

namespace engine {
class GameObject;
}

namespace scenes {

inline constexpr const char* kRandomPageName = "Random";

void MakeRandomPage(engine::GameObject* page);
void AddRandomPage();

// Scales its object so that a carousel laid out for `design` units fits its parent's rectangle,
// and centres the row its panels make: the carousel places panels from a fixed first position,
// so an offer of two categories would otherwise sit left of the middle.
class CarouselFit : public engine::Component {
  public:
    float designW = 900, designH = 380;
    void LateUpdate() override;
};

// A carousel node in `page` between `bottom` and `top` (parts of the page's height).
engine::GameObject* CarouselNode(engine::GameObject* page, float bottom, float top);

}  // namespace scenes
