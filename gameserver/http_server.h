#pragma once
// The HTTP side: the API endpoint, the files its answers link to and the health check.
// Connections are served by a few event-loop threads (one per core, up to eight), so idle and
// slow clients cost no thread; the handlers, which wait on the database and hash passwords,
// run on a separate pool of `Config::threads` workers.
#include <memory>
#include <string>

#include "api.h"
#include "config.h"
#include "database.h"

namespace gs {

class HttpServer {
  public:
    HttpServer(const Config& config, Database& db);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds (port 0 picks a free one) and serves on background threads. False, with the
    // reason logged, when the address is taken, a setting is unusable or TLS cannot start.
    bool start();
    // Serves on a socket the caller has bound and put to listen instead of binding
    // config.host:port: a server inside another program hands out its address, and clients
    // queue in the socket's backlog, before the database is ready. Call before start(); the
    // server owns the descriptor from here on and closes it when it stops, started or not.
    void adoptListeningSocket(int fd);
    void stop();
    int port() const;
    Api& api();

    // Reads the TLS certificate and key files again; connections accepted from now on use
    // them, open ones keep theirs. A pair that cannot be used is logged and the old one stays.
    bool reloadTls();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gs
