#pragma once
// Shows the coin balance on a label: whenever the watched MoneyManager has loaded or confirmed
// a balance, the label takes it in decimal and the manager's flag is cleared.
#include "content/money_manager.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class Text;
}

namespace content {

class CoinCountUpdater : public engine::Component {
  public:
    engine::Ref<MoneyManager> money;
    // The label; when the scene leaves it unset, the Text on this object.
    engine::Ref<engine::Text> label;

    void Update() override;
};

}  // namespace content
