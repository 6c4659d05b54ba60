#pragma once
// Shared by the server and content tests: a fresh data directory per test, the game's static
// state back to a fresh start, and a frame loop that also drives the web requests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/time.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/scene/world.h"
#include "server/local_server.h"
#include "server/server_properties.h"
#include "server/server_talker.h"
#include "tests/support/engine_reset.h"
#include "tests/support/temp_data_dir.h"

namespace testing_support {

constexpr double kFrame = 1.0 / 60.0;

// One frame of the game, then the transfers; a short real pause lets the network move.
inline void Frame() {
    engine::World::RunFrame(kFrame);
    engine::WebRequest::PumpAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

inline void RunFrames(int n) {
    for (int i = 0; i < n; ++i) Frame();
}

// Runs frames until pred holds; false when it still fails after wallSeconds of real time.
inline bool RunUntil(const std::function<bool()>& pred, double wallSeconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Frame();
    }
    return true;
}

class DataDirTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A new folder at every SetUp: a test starts over by tearing down and setting up again.
        tempData_.reset();
        tempData_.emplace();
        dataDir = tempData_->path();
        engine::WebRequest::SetReachability(engine::NetworkReachability::ViaLocalAreaNetwork);
        Server::ServerTalker::invalidateAll();
        Server::LocalServer::ResetMemory();
        Server::ServerProperties::ResetAddress();
    }

    void TearDown() override {
        EngineTest::TearDown();
        engine::WebRequest::SetReachability(engine::NetworkReachability::ViaLocalAreaNetwork);
        Server::ServerTalker::invalidateAll();
        Server::ServerProperties::ResetAddress();
        engine::Prefs::DeleteAll();
    }

    // A new start of the application: the same files, nothing up to date in memory.
    static void NewRun() { Server::ServerTalker::invalidateAll(); }

    std::optional<testsupport::TempDataDir> tempData_;
    std::string dataDir;
};

}  // namespace testing_support
