#pragma once
// The HTTP side: the API endpoint and the files its answers link to.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "api.h"
#include "config.h"
#include "database.h"
#include "media_store.h"

namespace httplib {
class Server;
}

namespace gs {

class HttpServer {
  public:
    HttpServer(const Config& config, Database& db);
    ~HttpServer();
    // Binds (port 0 picks a free one) and serves on a background thread.
    bool start();
    // Binds and serves on the calling thread until stop().
    bool run();
    void stop();
    int port() const { return port_; }
    Api& api() { return *api_; }

  private:
    bool bind();
    void routes();
    const Config& config_;
    Database& db_;
    std::unique_ptr<Api> api_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::shared_ptr<MediaStore> media_;
};

}  // namespace gs
