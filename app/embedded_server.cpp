#include "app/embedded_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "engine/io/files.h"
#include "gameserver/admin.h"
#include "gameserver/admin_maintenance.h"
#include "gameserver/config.h"
#include "gameserver/database.h"
#include "gameserver/http_server.h"
#include "gameserver/log.h"
#include "server/server_properties.h"

namespace app {
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

long long millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A listening socket on 127.0.0.1:port (0: any free port), or -1 with errno set. Close-on-exec:
// a browser the game opens must not inherit it and keep the port open after the game ends.
int listenOnLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // As the standalone server: a port left in TIME_WAIT by the last run may be bound again,
    // one another program listens on may not.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

int boundPort(int fd) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return ntohs(a.sin_port);
}

// The port the last start used; 0 when there is none or the file holds something else.
int rememberedPort(const std::string& file) {
    const auto read = engine::Files::ReadText(file, 16);
    if (read.status != engine::Files::TextRead::Status::Read) return 0;
    std::string_view text = read.text;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    int port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return port >= 1024 && port <= 65535 ? port : 0;
}

// Sized for one player on one machine, not for a crowd: a handful of threads, one password
// hash at a time (each holds 19 MiB).
gs::Config embeddedConfig(const std::string& dir, int port) {
    gs::Config c;
    c.dataDir = dir;
    c.host = "127.0.0.1";
    c.port = port;
    c.threads = 2;
    c.signInThreads = 1;
    c.ioThreads = 1;
    c.dbPool = 4;
    c.passwordCost.concurrency = 1;
    c.pruneIntervalSeconds = 0;
    // The player reads the game's log, not an access log of their own requests.
    c.accessLog = false;
    c.outboxIsRead = false;
    // Whatever token this build sends is the one its own server accepts.
    c.appToken = Server::ServerProperties::token();
    return c;
}

// Holds an exclusive lock on a file while it lives: two games started at once on one data
// directory must not both install the demo into one folder.
class FolderLock {
  public:
    explicit FolderLock(const std::string& file)
        : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // Tries until it holds the lock; false only when stop says to give up. A folder that
    // cannot hold a lock (a network file system without it) goes on unlocked rather than
    // leave the player without a server.
    template <typename Stop>
    bool Acquire(Stop stop) {
        if (fd_ < 0) return !stop();
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            if (stop()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return !stop();
    }

  private:
    int fd_;
};

}  // namespace

struct EmbeddedServer::Impl {
    std::string dir;
    gs::Config config;
    int listenFd = -1;
    int port = 0;
    Clock::time_point started = Clock::now();

    std::atomic<bool> stopRequested{false};
    mutable std::mutex mu;
    mutable std::condition_variable settled;
    State state = State::Starting;
    bool installed = false;

    // Owned by the starting thread until it ends; the destructor joins it before touching them.
    std::unique_ptr<gs::Database> db;
    std::unique_ptr<gs::HttpServer> server;
    std::thread starter;

    void setState(State s) {
        {
            std::lock_guard lock(mu);
            state = s;
        }
        settled.notify_all();
    }
    // A server that will not serve closes its socket at once: a request waiting in the
    // backlog is refused and the client falls back to its cached answers.
    void settleWithout(State s) {
        if (listenFd >= 0) ::close(listenFd);
        listenFd = -1;
        setState(s);
    }
    void run();
    bool installDemo();
};

bool EmbeddedServer::Impl::installDemo() {
    // The demo goes into a folder of its own and moves in whole, the database last: a game
    // quit (or killed) part-way leaves no database, so the next start simply installs again,
    // and a database present always holds the whole catalogue.
    const fs::path home(dir);
    const fs::path staging = home / "installing";
    const fs::path database = config.databasePath();
    fs::remove_all(staging);
    fs::create_directories(staging);
    gs::Config stagingConfig = config;
    stagingConfig.dataDir = staging.string();
    bool whole = false;
    {
        auto stagingDb = gs::openSqlite(stagingConfig.databasePath(), 1);
        gs::migrate(*stagingDb);
        gs::Admin admin(stagingConfig, *stagingDb);
        std::ostringstream report;
        whole = admin.installDemo(report, [this] { return stopRequested.load(); });
    }
    if (!whole) {
        fs::remove_all(staging);
        return false;
    }
    fs::remove_all(home / "files");
    if (fs::exists(staging / "files")) fs::rename(staging / "files", home / "files");
    for (const char* side : {"-wal", "-shm"}) fs::remove(database.string() + side);
    const fs::path stagedDb = stagingConfig.databasePath();
    if (fs::exists(stagedDb.string() + "-wal"))
        fs::rename(stagedDb.string() + "-wal", database.string() + "-wal");
    fs::rename(stagedDb, database);
    fs::remove_all(staging);
    return true;
}

void EmbeddedServer::Impl::run() {
    try {
        if (!fs::exists(config.databasePath())) {
            FolderLock lock(dir + "/install.lock");
            if (!lock.Acquire([this] { return stopRequested.load(); })) {
                settleWithout(State::Stopped);
                return;
            }
            // Another game on this data directory may have installed it while we waited.
            if (!fs::exists(config.databasePath())) {
                const Clock::time_point t = Clock::now();
                if (!installDemo()) {
                    settleWithout(State::Stopped);
                    return;
                }
                {
                    std::lock_guard guard(mu);
                    installed = true;
                }
                gs::logInfo("embedded server: demo catalogue installed in " +
                            std::to_string(millisecondsSince(t)) + " ms");
            }
        }
        if (stopRequested) {
            settleWithout(State::Stopped);
            return;
        }
        db = gs::openSqlite(config.databasePath(), config.dbPool);
        gs::migrate(*db);
        gs::Maintenance(config, *db)
            .prune(std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count());
        server = std::make_unique<gs::HttpServer>(config, *db);
        server->adoptListeningSocket(listenFd);
        listenFd = -1;
        if (!server->start()) {
            server.reset();
            settleWithout(State::Failed);
            return;
        }
        gs::logInfo("embedded server: serving on port " + std::to_string(port) + ", " +
                    std::to_string(millisecondsSince(started)) + " ms after the start");
        setState(State::Serving);
    } catch (const std::exception& e) {
        gs::logError(std::string("embedded server: ") + e.what());
        server.reset();
        settleWithout(State::Failed);
    }
}

std::unique_ptr<EmbeddedServer> EmbeddedServer::Start(const std::string& gameDataDir,
                                                      std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->dir = gameDataDir + "/" + kFolder;
    std::error_code ec;
    fs::create_directories(impl->dir, ec);
    // The database holds password hashes and sign-in records: the folder is its owner's alone.
    if (!ec) fs::permissions(impl->dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) {
        *error = "cannot prepare " + impl->dir + ": " + ec.message();
        return nullptr;
    }
    const std::string portFile = impl->dir + "/port";
    const int wanted = rememberedPort(portFile);
    int fd = listenOnLoopback(wanted);
    if (fd < 0 && wanted != 0) fd = listenOnLoopback(0);
    if (fd < 0) {
        *error = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
        return nullptr;
    }
    impl->listenFd = fd;
    impl->port = boundPort(fd);
    if (impl->port != wanted) engine::Files::WriteAllText(portFile, std::to_string(impl->port));
    impl->config = embeddedConfig(impl->dir, impl->port);
    Impl* running = impl.get();
    try {
        impl->starter = std::thread([running] { running->run(); });
    } catch (const std::system_error& e) {
        ::close(impl->listenFd);
        *error = std::string("cannot start its thread: ") + e.what();
        return nullptr;
    }
    return std::unique_ptr<EmbeddedServer>(new EmbeddedServer(std::move(impl)));
}

EmbeddedServer::EmbeddedServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

EmbeddedServer::~EmbeddedServer() {
    impl_->stopRequested = true;
    if (impl_->starter.joinable()) impl_->starter.join();
    if (impl_->server) impl_->server->stop();
    impl_->server.reset();
    impl_->db.reset();
    if (impl_->listenFd >= 0) ::close(impl_->listenFd);
    impl_->listenFd = -1;
    impl_->setState(State::Stopped);
}

int EmbeddedServer::port() const {
    return impl_->port;
}

std::string EmbeddedServer::address() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + impl_->config.apiPath;
}

const std::string& EmbeddedServer::directory() const {
    return impl_->dir;
}

EmbeddedServer::State EmbeddedServer::state() const {
    std::lock_guard lock(impl_->mu);
    return impl_->state;
}

bool EmbeddedServer::installedDemo() const {
    std::lock_guard lock(impl_->mu);
    return impl_->installed;
}

EmbeddedServer::State EmbeddedServer::WaitUntilSettled(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mu);
    impl_->settled.wait_for(lock, timeout, [&] { return impl_->state != State::Starting; });
    return impl_->state;
}

bool WantsEmbeddedServer(const AppOptions& options) {
#ifdef TESSELLAR_BUILD_NAMES_SERVER
    (void)options;
    return false;
#else
    // A TESSELLAR_SERVER that was refused still names the server the player meant: a server
    // of our own in its place would quietly send their sign-in somewhere else.
    const char* env = std::getenv("TESSELLAR_SERVER");
    return !options.noEmbeddedServer && options.server.empty() && !(env && *env) &&
           !Server::ServerProperties::addressOverridden();
#endif
}

}  // namespace app
