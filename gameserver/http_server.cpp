/*
 * Accepts connections and owns what serves them: the event loops, three worker pools, the API and
 * its routes. The acceptor and its retry timer live on loop 0, which deals each accepted socket to
 * a loop and posts the start of its session there. Sessions hand requests to the pools and come
 * back to their loop to write. start() builds these parts in dependency order and stop() takes
 * them down in an order that keeps whatever is still referred to alive.
 */
#include "http_server.h"

#include <openssl/ssl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <mutex>
#include <thread>
#include <vector>

#include "client_address.h"
#include "http_routes.h"
#include "http_session.h"
#include "log.h"

namespace gs {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {

// Counts the CPUs this process may run on, which can be fewer than the machine has when its
// affinity is restricted. The fallback may report 0 for unknown, so both ways are held to at least
// 1.
int cpusAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

// Every open connection is a descriptor; the usual soft limit of 1024 would refuse players long
// before the machine runs short.
void raiseDescriptorLimit() {
    // Best effort: if either call fails the server goes on with the limit it has.
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur >= lim.rlim_max) return;
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
}

// Builds a complete context or returns null with `error` filled, never a half-loaded one. That
// lets reloadTls() try new files while the old context is still serving.
std::shared_ptr<net::ssl::context> loadTls(const Config& c, std::string& error) {
    auto ctx = std::make_shared<net::ssl::context>(net::ssl::context::tls_server);
    error_code ec;
    ctx->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                         net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 |
                         net::ssl::context::no_tlsv1_1 | net::ssl::context::single_dh_use,
                     ec);
    if (!ec) ctx->use_certificate_chain_file(c.tlsCert, ec);
    if (ec) {
        error = "cannot use the TLS certificate " + c.tlsCert + ": " + ec.message();
        return nullptr;
    }
    ctx->use_private_key_file(c.tlsKey, net::ssl::context::pem, ec);
    if (ec) {
        error = "cannot use the TLS key " + c.tlsKey + ": " + ec.message();
        return nullptr;
    }
    if (SSL_CTX_check_private_key(ctx->native_handle()) != 1) {
        error = "the TLS key " + c.tlsKey + " does not belong to the certificate " + c.tlsCert;
        return nullptr;
    }
    return ctx;
}

}  // namespace

// Everything the server owns. The API comes before the routes because the routes are constructed
// with a reference to it; both exist from construction, while loops, pools and acceptor appear in
// start().
struct HttpServer::Impl {
    Impl(const Config& c, Database& d)
        : config(c),
          db(d),
          api(std::make_unique<Api>(c, d)),
          routes(std::make_unique<HttpRoutes>(config, db, *api)) {}

    bool start();
    void stop();
    void accept();
    void onAccept(error_code ec, tcp::socket socket);
    // Returns a counted copy taken under the lock, so a reload may replace `tls` at once while the
    // caller's context stays alive.
    std::shared_ptr<net::ssl::context> currentTls() {
        std::lock_guard lock(tlsMu);
        return tls;
    }

    const Config& config;
    Database& db;
    std::unique_ptr<Api> api;
    std::unique_ptr<HttpRoutes> routes;
    TrustedProxies proxies;
    AddressSlots slots;

    std::mutex tlsMu;
    std::shared_ptr<net::ssl::context> tls;

    std::unique_ptr<net::thread_pool> workers;
    std::unique_ptr<net::thread_pool> signInWorkers;
    std::unique_ptr<net::thread_pool> pushWorkers;
    std::unique_ptr<SessionShared> shared;
    std::vector<std::unique_ptr<net::io_context>> contexts;
    // Keep run() from returning on a loop that has no connection yet; without them an idle loop's
    // thread would end and sockets dealt to it later would never be served.
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<net::steady_timer> retry;
    std::vector<std::thread> threads;
    // Needs no lock: it is used in accept(), which runs in start() before the threads exist and
    // afterwards on loop 0.
    std::size_t next = 0;
    int port = 0;
    int adopted = -1;  // a listening socket handed in, until the acceptor takes it
};

// Fails at the first unusable setting and may leave parts already built; HttpServer::start() then
// calls stop() to clear them. The loops' threads come last, so nothing is served until the pools
// and shared state exist.
bool HttpServer::Impl::start() {
    std::string error;
    auto parsed = TrustedProxies::parse(config.trustedProxies, &error);
    if (!parsed) {
        logError("--trusted-proxy: " + error);
        return false;
    }
    proxies = std::move(*parsed);
    if (config.usesTls()) {
        tls = loadTls(config, error);
        if (!tls) {
            logError(error);
            return false;
        }
    }
    raiseDescriptorLimit();

    // A configured count is taken as it is; otherwise one loop per CPU up to 8, so 4 CPUs give 4
    // loops and 16 give 8.
    int loops = config.ioThreads > 0 ? config.ioThreads : std::min(cpusAvailable(), 8);
    for (int i = 0; i < loops; ++i) {
        // One thread runs each loop, so the loop needs no locking of its own.
        contexts.push_back(std::make_unique<net::io_context>(1));
        guards.push_back(net::make_work_guard(*contexts.back()));
    }

    error_code ec;
    acceptor = std::make_unique<tcp::acceptor>(*contexts[0]);
    if (adopted >= 0) {
        // The acceptor must be told the protocol of a descriptor it did not open, so the family is
        // read from the socket's own address.
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        const bool v6 = ::getsockname(adopted, reinterpret_cast<sockaddr*>(&bound), &length) == 0 &&
                        bound.ss_family == AF_INET6;
        acceptor->assign(v6 ? tcp::v6() : tcp::v4(), adopted, ec);
        if (ec) {
            logError("cannot serve on the socket handed in: " + ec.message());
            acceptor.reset();
            return false;
        }
        // The acceptor closes the descriptor from now on; leaving the number here would make
        // stop() close it a second time. On the failure above it stays set, so stop() does close
        // it.
        adopted = -1;
    } else {
        // A literal address is used directly. Anything else is resolved as a host name, and the
        // first result is the one bound.
        auto address = net::ip::make_address(config.host, ec);
        tcp::endpoint endpoint;
        if (!ec) {
            endpoint = tcp::endpoint(address, static_cast<unsigned short>(config.port));
        } else {
            tcp::resolver resolver(*contexts[0]);
            auto found = resolver.resolve(config.host, std::to_string(config.port),
                                          tcp::resolver::passive, ec);
            if (ec || found.empty()) {
                logError("cannot resolve the host " + config.host);
                acceptor.reset();
                return false;
            }
            endpoint = found.begin()->endpoint();
        }
        // SO_REUSEADDR only: a restart may bind while old connections linger in TIME_WAIT, but
        // a port that another server listens on stays taken (no SO_REUSEPORT, which would let
        // two servers split the traffic without a word).
        acceptor->open(endpoint.protocol(), ec);
        if (!ec) acceptor->set_option(net::socket_base::reuse_address(true), ec);
        if (!ec) acceptor->bind(endpoint, ec);
        if (!ec) acceptor->listen(net::socket_base::max_listen_connections, ec);
        if (ec) {
            logError("cannot listen on " + config.host + ":" + std::to_string(config.port) + ": " +
                     ec.message());
            acceptor.reset();
            return false;
        }
    }
    // Asked of the socket rather than the configuration, because port 0 or an adopted socket makes
    // the real number known only now.
    port = acceptor->local_endpoint().port();
    if (api->publicUrl().empty()) {
        std::string host = config.host == "0.0.0.0" ? "127.0.0.1" : config.host;
        api->setPublicUrl((config.usesTls() ? "https://" : "http://") + host + ":" +
                          std::to_string(port));
    }

    // The floors keep a zero or negative setting from making a pool without threads, where posted
    // requests would wait for good.
    workers =
        std::make_unique<net::thread_pool>(static_cast<std::size_t>(std::max(config.threads, 2)));
    signInWorkers = std::make_unique<net::thread_pool>(
        static_cast<std::size_t>(std::max(config.signInThreads, 1)));
    pushWorkers = std::make_unique<net::thread_pool>(
        static_cast<std::size_t>(std::max(config.pushThreads, 1)));
    shared = std::make_unique<SessionShared>(
        SessionShared{config, *routes, proxies, slots, *workers, *signInWorkers, *pushWorkers});
    retry = std::make_unique<net::steady_timer>(*contexts[0]);
    // The first accept is queued before any loop runs, so it cannot race with its own completion.
    accept();
    for (auto& ctx : contexts) threads.emplace_back([c = ctx.get()] { c->run(); });
    return true;
}

// Keeps one accept pending at a time. With three loops the sockets go to 0, 1, 2, then 0 again;
// the new socket belongs to the target loop, but the completion runs on the acceptor's loop.
void HttpServer::Impl::accept() {
    // New connections are dealt to the loops in turn.
    net::io_context& target = *contexts[next++ % contexts.size()];
    acceptor->async_accept(
        target, [this](error_code ec, tcp::socket socket) { onAccept(ec, std::move(socket)); });
}

void HttpServer::Impl::onAccept(error_code ec, tcp::socket socket) {
    // The acceptor is closing, so the chain of accepts ends here. The other paths below must each
    // lead to another accept(), or the server would stop taking connections.
    if (ec == net::error::operation_aborted || !acceptor->is_open()) return;
    if (ec) {
        // Out of descriptors or memory: accepting again at once would spin; the connections
        // already open go on meanwhile.
        if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space ||
            ec == net::error::no_memory) {
            logWarning("cannot accept connections: " + ec.message());
            retry->expires_after(std::chrono::milliseconds(100));
            retry->async_wait([this](error_code e) {
                if (!e) accept();
            });
            return;
        }
        return accept();
    }
    // Fails when the client has already gone; there is nobody to serve, so the next one is taken.
    error_code endpointError;
    auto remote = socket.remote_endpoint(endpointError);
    if (endpointError) return accept();
    std::string peer = canonicalAddress(remote.address().to_string()).value_or("");
    // A listed proxy carries many players' connections and is not capped.
    std::string slot = proxies.contains(peer) ? "" : peer;
    // A slot taken here is given back by the session's destructor. An empty slot means the
    // connection is not counted, and the session then releases nothing.
    if (!slot.empty() && !slots.acquire(slot, config.maxConnectionsPerAddress)) {
        socket.close(endpointError);
        return accept();
    }
    // Sends small replies at once instead of holding them back to be merged with later data. A
    // failure is ignored because the connection works without it.
    socket.set_option(tcp::no_delay(true), endpointError);
    // This handler runs on loop 0, but the session must start on the loop its socket belongs to,
    // as its members have no lock.
    auto ex = socket.get_executor();
    if (config.usesTls()) {
        net::post(ex, [this, s = std::move(socket), t = currentTls(), peer = std::move(peer),
                       slot = std::move(slot)]() mutable {
            startTlsSession(*shared, std::move(s), std::move(t), std::move(peer), std::move(slot));
        });
    } else {
        net::post(ex, [this, s = std::move(socket), peer = std::move(peer),
                       slot = std::move(slot)]() mutable {
            startPlainSession(*shared, std::move(s), std::move(peer), std::move(slot));
        });
    }
    accept();
}

// May be called again, as the destructor does after an explicit stop: cleared containers and null
// pointers make the second pass do nothing to them. It must not run on a loop's own thread, which
// cannot join itself.
void HttpServer::Impl::stop() {
    for (auto& ctx : contexts) ctx->stop();
    for (auto& t : threads) t.join();
    threads.clear();
    // Handlers already running finish their transaction; their replies go nowhere.
    api->stopWaiting();
    // A finishing handler still posts its reply to its connection's loop. The loops have stopped,
    // so the reply is just queued, but the contexts must exist until these joins return.
    if (workers) workers->join();
    if (signInWorkers) signInWorkers->join();
    if (pushWorkers) pushWorkers->join();
    // The timer and the acceptor are bound to loop 0 and have to go before its context does.
    retry.reset();
    acceptor.reset();
    guards.clear();
    // The loops own the connections through their pending operations; they go with them,
    // while the routes and slots they point at still exist.
    contexts.clear();
    shared.reset();
    workers.reset();
    signInWorkers.reset();
    pushWorkers.reset();
    // Still set only when no acceptor took the socket over, for example when start() failed or was
    // never called.
    if (adopted >= 0) {
        ::close(adopted);
        adopted = -1;
    }
}

HttpServer::HttpServer(const Config& config, Database& db)
    : impl_(std::make_unique<Impl>(config, db)) {}

HttpServer::~HttpServer() {
    stop();
}

// Replaces a socket handed in earlier and not yet taken, closing that one so it does not leak.
void HttpServer::adoptListeningSocket(int fd) {
    if (impl_->adopted >= 0) ::close(impl_->adopted);
    impl_->adopted = fd;
}

// Clears a partial start at once, which also closes an adopted socket that the acceptor did not
// take.
bool HttpServer::start() {
    if (impl_->start()) return true;
    impl_->stop();
    return false;
}

void HttpServer::stop() {
    impl_->stop();
}

// 0 until start() has a listening socket.
int HttpServer::port() const {
    return impl_->port;
}

Api& HttpServer::api() {
    return *impl_->api;
}

// Files are read and checked before the lock is taken, so accepting waits for a pointer swap and
// not for the disk. The old context is freed when the last connection holding it ends.
bool HttpServer::reloadTls() {
    if (!impl_->config.usesTls()) {
        logInfo("no TLS certificate to reload: the server speaks plain HTTP");
        return false;
    }
    std::string error;
    auto fresh = loadTls(impl_->config, error);
    if (!fresh) {
        logError(error + "; the previous certificate stays in use");
        return false;
    }
    {
        std::lock_guard lock(impl_->tlsMu);
        impl_->tls = std::move(fresh);
    }
    logInfo("TLS certificate reloaded from " + impl_->config.tlsCert);
    return true;
}

}  // namespace gs
