#include "content/push_init.h"

#include <memory>
#include <optional>

#include "content/push_notices.h"
#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/scene/world.h"
#include "server/server_properties.h"
#include "server/server_talker.h"
#include "services/push_client.h"

namespace content {

using Server::ServerProperties;
using services::PushDependencyStatus;
using services::PushService;

void InitPush::InstallServerPush() {
    if (PushService::IsInstalled()) return;
    services::PushServerEndpoint endpoint;
    endpoint.requestUrl = [](const std::string& action) {
        return Server::ServerTalker::RequestUrl(action);
    };
    endpoint.authToken = [] { return ServerProperties::authToken(); };
    endpoint.wake = [] { engine::Application::RequestFrame(); };
    PushService::Set(std::make_unique<services::ServerPushService>(std::move(endpoint)));
}

void InitPush::Start() {
    InstallServerPush();
    PushNotices::Install();
    StartCoroutine(Setup());
}

engine::Routine InitPush::Setup() {
    PushService& service = PushService::Current();
    auto reported = std::make_shared<std::optional<PushDependencyStatus>>();
    service.CheckAndFixDependencies([reported](PushDependencyStatus s) { *reported = s; });
    while (!reported->has_value()) co_await engine::NextFrame{};
    dependencyStatus = **reported;
    if (dependencyStatus != PushDependencyStatus::Available) {
        engine::Log::Error("Could not resolve all push dependencies: " +
                           std::string(services::DependencyStatusName(dependencyStatus)));
        co_return;
    }
    service.onTokenReceived = &InitPush::OnTokenReceived;
    service.onMessageReceived = &InitPush::OnMessageReceived;
    service.RequestPermission();
    PushEnabledManager::SetSubscription();
    setUp = true;
}

void InitPush::OnTokenReceived(const std::string&) {
    // The registration token stays with the service: the game server already knows the device.
}

void InitPush::OnMessageReceived(const services::PushMessage& message) {
    engine::Log::Info("Received a new message from: " + message.from);
    PushNotices::Show(message);
}

void PushEnabledManager::SetSubscription() {
    const std::string& topic = ServerProperties::PushSubscribeId;
    const std::string key = "PushEnabled";
    if (!engine::Prefs::HasKey(key)) {
        engine::Prefs::SetBool(key, true);
        engine::Prefs::Save();
        PushService::Current().Subscribe(topic);
    } else if (engine::Prefs::GetBool(key, true)) {
        PushService::Current().Subscribe(topic);
    } else {
        PushService::Current().Unsubscribe(topic);
    }
}

}  // namespace content
