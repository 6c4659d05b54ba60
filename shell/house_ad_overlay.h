#pragma once
// Draws the house ad that is on screen, over whatever scene is loaded: the promoted category's
// cover cut into tiles that fly in and assemble, its name, the countdown to the reward and the
// close button. Lives for the whole run (Install once at start).
#include <vector>

#include "engine/core/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class RawImage;
class Text;
class Button;
}  // namespace engine

namespace services {
class HouseAd;
}

namespace shell {

// Tells the player that no video could be had (a placement's onUnavailable).
void SayVideoUnavailable();

class HouseAdOverlay : public engine::Component {
  public:
    static constexpr int kSortingOrder = 30000;
    static HouseAdOverlay* Install();
    void Update() override;

    // Where tile i is at time t of the assembly (its home once t passes the creative's seconds).
    static engine::Vector2 TilePosition(int i, int cols, int rows, float t, float seconds,
                                        engine::Vector2 home);

  private:
    void build(services::HouseAd& ad);
    void clear();

    services::HouseAd* shown_ = nullptr;
    engine::GameObject* root_ = nullptr;
    std::vector<engine::RawImage*> tiles_;
    std::vector<engine::Vector2> homes_;
    engine::Text* countdown_ = nullptr;
    float elapsed_ = 0;
};

}  // namespace shell
