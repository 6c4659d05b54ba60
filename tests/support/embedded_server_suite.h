#pragma once
// The reference server run inside the test process, as the game runs it, once for a test
// suite: Start in SetUpTestSuite, Stop in TearDownTestSuite, address() in between.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/embedded_server.h"
#include "tests/support/temp_data_dir.h"

namespace testsupport {

class EmbeddedServerSuite {
  public:
    static void Start() {
        data_ = new TempDataDir();
        std::string error;
        server_ = app::EmbeddedServer::Start(data_->path(), &error).release();
        ASSERT_NE(server_, nullptr) << error;
        ASSERT_EQ(server_->WaitUntilSettled(std::chrono::seconds(60)),
                  app::EmbeddedServer::State::Serving);
    }
    static void Stop() {
        delete server_;
        server_ = nullptr;
        delete data_;
        data_ = nullptr;
    }
    static std::string address() { return server_ ? server_->address() : std::string(); }
    static std::string directory() { return server_ ? server_->directory() : std::string(); }

  private:
    static inline app::EmbeddedServer* server_ = nullptr;
    static inline TempDataDir* data_ = nullptr;
};

}  // namespace testsupport
