#pragma once
// Tells the server, once per creation, which auth token this device uses ("setTokenGlobal";
// "token" for a guest). The answer is only logged.
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "server/server_talker.h"

namespace content {

class PrimarySync : public engine::Component {
  public:
    Server::ServerTalker serv;

    void Awake() override;
    engine::Routine Authorize();
};

}  // namespace content
