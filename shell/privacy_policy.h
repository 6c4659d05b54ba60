#pragma once
// The privacy-policy gate of the start screen: until the player accepts the policy the screen
// shows it; the acceptance is stored, so a later start goes straight on.
#include <functional>
#include <string>

#include "engine/scene/component.h"

namespace shell {

// "PrivacyPolicy" = 1 once the player accepted.
inline constexpr const char* kPrivacyPolicyKey = "PrivacyPolicy";
bool PrivacyPolicyAccepted();

// Shows the canvas of the running screen with that name and hides its other canvases. Screens
// hand in their own switcher; without one, the screen's canvases are switched by object name.
using ShowCanvasFn = std::function<void(const std::string&)>;
void ShowCanvasByName(const std::string& name);

class PrivacyPolicy : public engine::Component {
  public:
    ShowCanvasFn showCanvas;

    void Start() override;
    void Accept();
};

}  // namespace shell
