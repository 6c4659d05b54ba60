#pragma once
// Raises an event when a stored switch is off: a screen hides or changes what a player turned
// off in the settings (the clock, push messages) as it opens.
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/event.h"

namespace shell {

class EventOnPreference : public engine::Component {
  public:
    std::string key;
    engine::Event<> target;

    // Raises `target` when `key` holds the boolean false ("False", any case). A missing key,
    // "True" or a value that is no boolean raises nothing.
    void Start() override;
};

}  // namespace shell
