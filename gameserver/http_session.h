#pragma once
// One client connection, plain or TLS, driven by its connection thread's event loop: it reads
// a request under the header and body deadlines, hands it to the worker threads and writes the
// reply. An idle or slow client costs a socket and a few kilobytes, never a thread.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "client_address.h"
#include "config.h"
#include "http_exchange.h"
#include "http_routes.h"

namespace gs {

// Open connections per peer address, shared by every connection thread.
class AddressSlots {
  public:
    // False when `address` already holds `limit` connections (limit 0 or less: no limit).
    bool acquire(const std::string& address, int limit);
    void release(const std::string& address);

  private:
    std::mutex mu_;
    std::unordered_map<std::string, int> open_;
};

// What every connection of one server shares; it outlives them all.
struct SessionShared {
    const Config& config;
    HttpRoutes& routes;
    const TrustedProxies& proxies;
    AddressSlots& slots;
    boost::asio::thread_pool& workers;
    // Sign-ins hash passwords and ask other servers; a burst of them (a password-guessing run)
    // waits here instead of in front of every catalogue request.
    boost::asio::thread_pool& signInWorkers;
    // Push polls wait for messages for up to half a minute each; they wait here.
    boost::asio::thread_pool& pushWorkers;
};

// A request header larger than this is refused: the game's are a few hundred bytes.
inline constexpr std::size_t kRequestHeaderLimit = 8 * 1024;

// The handlers' view of a request read whole from `peer`: the path decoded, the query split off,
// the client named through the trusted proxies, the body moved out of `req`.
HttpRequest requestOf(boost::beast::http::request<boost::beast::http::string_body>&& req,
                      const std::string& peer, const TrustedProxies& proxies);

// Takes over an accepted socket; `slotAddress` is the peer whose slot it holds (empty: none).
void startPlainSession(SessionShared& shared, boost::asio::ip::tcp::socket socket, std::string peer,
                       std::string slotAddress);
void startTlsSession(SessionShared& shared, boost::asio::ip::tcp::socket socket,
                     std::shared_ptr<boost::asio::ssl::context> tls, std::string peer,
                     std::string slotAddress);

}  // namespace gs
