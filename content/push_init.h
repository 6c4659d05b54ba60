#pragma once
// Push messages: InitPush sets the push service up when its scene starts, and
// PushEnabledManager makes the topic subscription follow the preference "PushEnabled".
//
// The handlers given to the service are static: the service outlives the scene InitPush is in.
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "services/push.h"

namespace content {

class InitPush : public engine::Component {
  public:
    // Until the service reports: unavailable for another reason.
    services::PushDependencyStatus dependencyStatus =
        services::PushDependencyStatus::UnavailableOther;
    bool setUp = false;  // the handlers are registered and the subscription applied

    void Start() override;
    engine::Routine Setup();

    static void OnTokenReceived(const std::string& registrationToken);
    static void OnMessageReceived(const services::PushMessage& message);
    // Installs the game server's push service unless one is installed (tests install a double).
    static void InstallServerPush();
};

class PushEnabledManager {
  public:
    // Missing "PushEnabled": stored as "True" and subscribed. "True": subscribed. "False":
    // unsubscribed.
    static void SetSubscription();
};

}  // namespace content
