#include "content/primary_sync.h"

#include "engine/core/log.h"
#include "server/server_properties.h"

namespace content {

using Server::ServerProperties;

void PrimarySync::Awake() {
    StartCoroutine(Authorize());
}

engine::Routine PrimarySync::Authorize() {
    const engine::Json body = {{"token", ServerProperties::authToken()}};
    while (serv.isBusy) co_await engine::NextFrame{};
    serv.isBusy = true;
    // Not through the response cache: its file would keep the auth token, under a name any
    // program of the player's could look up.
    StartCoroutine(serv.PostJson(ServerProperties::SetTokenAction, body, -1, true, false));
    while (serv.isBusy) co_await engine::NextFrame{};
    const engine::Json& resp = serv.resp;
    if (resp.is_object() && resp.contains("result") && resp["result"].is_string()) {
        engine::Log::Info("Authorize:" + resp["result"].get<std::string>());
    } else {
        engine::Log::Info("Already registered");
    }
    serv.resp = nullptr;
}

}  // namespace content
