#pragma once
// The start screen's choice once it is ready to move on: the loading screen for a player who
// accepted the privacy policy, the policy for one who has not.
#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "shell/privacy_policy.h"

namespace shell {

class SceneLoader;

class SceneChooser : public engine::Component {
  public:
    SceneLoader* sceneLoader = nullptr;  // for the listeners that load the next scene
    ShowCanvasFn showCanvas;
    engine::Event<> privacyPolicyAccepted;
    engine::Event<> privacyPolicyNotAccepted;

    void Start() override;
    void Choose();
};

}  // namespace shell
