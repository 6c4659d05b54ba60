#pragma once
// The reference game server (gameserver/) run inside the game's process, so a player who has
// named no server still gets a catalogue, an account, coins and music.
//
// Start binds 127.0.0.1 on the calling thread, which takes well under a millisecond, and hands
// back the address at once; opening the database, installing the demo catalogue on the first
// start (a few seconds: the photographs are read and scaled) and serving all happen on threads of
// the server's own. Requests sent meanwhile wait in the socket's backlog and are answered once it
// serves, so the frame loop never waits and a client never sees half a catalogue. Its data lives in
// <data dir>/server, a folder only its owner may open (it holds password hashes):
//
//   gameserver.db   SQLite; present only once the demo catalogue is whole in it
//   files/          the pictures and music the answers link to
//   port            the port of the last start, tried first so that the response cache, keyed
//                   by the request's URL, stays valid from one start to the next
//
// It has no mail transport: password recovery answers that no mail can be sent.
#include <chrono>
#include <memory>
#include <string>

#include "app/app_options.h"

namespace app {

class EmbeddedServer {
  public:
    enum class State { Starting, Serving, Failed, Stopped };

    // The folder under the game's data directory that holds the server's data.
    static constexpr const char* kFolder = "server";

    // nullptr, with *error saying why, when the folder cannot be made or no port bound.
    static std::unique_ptr<EmbeddedServer> Start(const std::string& gameDataDir,
                                                 std::string* error);
    // Stops serving, ends a first start's install part-way (the next start does it again) and
    // joins every thread; the port is closed when it returns.
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    int port() const;
    // The API endpoint, for Server::ServerProperties::SetAddress.
    std::string address() const;
    const std::string& directory() const;
    State state() const;
    // True when this start installed the demo catalogue (the folder held no database).
    bool installedDemo() const;
    // Waits until the server serves or has failed; the game never calls it (tests, tools).
    State WaitUntilSettled(std::chrono::milliseconds timeout) const;

  private:
    struct Impl;
    explicit EmbeddedServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Whether this run should start the embedded server: nothing configured (no --server, no
// TESSELLAR_SERVER, even a refused one, no server address set at build time) and not turned
// off by --no-embedded-server.
bool WantsEmbeddedServer(const AppOptions& options);

}  // namespace app
