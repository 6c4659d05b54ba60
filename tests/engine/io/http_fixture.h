/*
 * Runs an HTTP server on a background thread inside the test process, with routes for echoes,
 * redirects, errors, large or binary bodies and an answer that waits. The constructor registers
 * the routes, binds a port and returns once the server is running, so url() can be used right
 * away. Handlers run on the server's threads: hits is atomic, and the served files and the flags
 * for release and stop are guarded by one mutex. The destructor wakes a waiting handler, stops the
 * server and joins the thread.
 */
#pragma once
// A real HTTP server on 127.0.0.1 (port chosen by the system) for the web request tests.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/host_address.h"

namespace testing_support {

class LocalHttpServer {
  public:
    explicit LocalHttpServer(std::string host = "127.0.0.1") : host_(std::move(host)) {
        server_.set_payload_max_length(1 << 20);
        // One request per connection: a kept-alive connection would hold up stop() for seconds.
        server_.set_keep_alive_max_count(1);
        server_.Get("/hello", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content("hello there", "text/plain");
        });
        // The answer repeats the request line by line, so that a test can see which method, body
        // and headers arrived; a missing header shows as an empty value.
        const auto echo = [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            std::string out = "method=" + req.method + "\nbody=" + req.body +
                              "\ncontent-type=" + req.get_header_value("Content-Type") +
                              "\nx-test=" + req.get_header_value("X-Test") +
                              "\nuser-agent=" + req.get_header_value("User-Agent");
            res.set_content(out, "text/plain");
        };
        server_.Post("/echo", echo);
        server_.Get("/echo", echo);
        // "/go?status=307&to=URL" redirects to URL with that status.
        const auto go = [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            res.set_redirect(req.get_param_value("to"), std::stoi(req.get_param_value("status")));
        };
        server_.Get("/go", go);
        server_.Post("/go", go);
        // "/hops/N" redirects N times, then answers like "/hello".
        server_.Get(R"(/hops/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            // /hops/2 leads to /hops/1, then to /hops/0, which answers: two redirects, three hits.
            const int left = std::stoi(req.matches[1]);
            if (left == 0)
                res.set_content("hello there", "text/plain");
            else
                res.set_redirect("/hops/" + std::to_string(left - 1));
        });
        // "/big?bytes=N" sends N bytes, with their length announced or (chunked=1) not.
        server_.Get("/big", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            const size_t n = std::stoull(req.get_param_value("bytes"));
            if (req.get_param_value("chunked") != "1") {
                res.set_content(std::string(n, 'x'), "application/octet-stream");
                return;
            }
            res.set_chunked_content_provider(
                "application/octet-stream",
                [n, sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
                    // The provider is called again and again until done() and keeps its progress
                    // in sent, hence mutable. For n = 100000 it writes 65536 bytes, then 34464,
                    // then finishes.
                    if (sent >= n) {
                        sink.done();
                        return true;
                    }
                    const std::string piece(std::min<size_t>(64 * 1024, n - sent), 'x');
                    sent += piece.size();
                    return sink.write(piece.data(), piece.size());
                });
        });
        server_.Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.status = 404;
            res.set_content("{\"result\":false,\"error\":\"no such thing\"}", "application/json");
        });
        server_.Post("/fail", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.status = 500;
            res.set_content("server broke", "text/plain");
        });
        server_.Get("/moved", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_redirect("/hello");
        });
        server_.Get("/bytes", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            // The length is given because a string built from the bare literal would stop at the
            // first zero byte and be empty.
            res.set_content(std::string("\0\1\2\0\xff", 5), "application/octet-stream");
        });
        // Answers only once the test releases it (or the server shuts down).
        server_.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            // Waiting gives up the mutex, so Release, Serve and the destructor can take it
            // meanwhile. The 20 s limit keeps a forgotten Release from holding the request for
            // good.
            std::unique_lock lock(mutex_);
            cv_.wait_for(lock, std::chrono::seconds(20), [this] { return released_ || stopping_; });
            res.set_content("finally", "text/plain");
        });
        server_.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            // Serve may run on the test thread while a request is being answered, so the lookup
            // and the use of the entry both happen under the lock.
            std::lock_guard lock(mutex_);
            auto it = files_.find(req.matches[1]);
            if (it == files_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second.first, it->second.second);
        });
        // Binding happens before the thread starts, so port_ is set by the time listening begins
        // and does not change later.
        port_ = server_.bind_to_any_port(host_);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalHttpServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        // The order matters: a handler still waiting in /held would hold up the shutdown, so it is
        // woken before stop(), and the thread is joined before the members it uses are destroyed.
        cv_.notify_all();
        server_.stop();
        thread_.join();
    }
    // The handlers and the thread hold the this pointer, so the object must stay where it was
    // built.
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Serves fixed content at "/files/" + name.
    void Serve(const std::string& name, std::string body, std::string type) {
        std::lock_guard lock(mutex_);
        files_[name] = {std::move(body), std::move(type)};
    }
    std::string url(const std::string& path) const {
        // path has to begin with a slash, since none is put between the port and it.
        return "http://" + host_ + ":" + std::to_string(port_) + path;
    }
    // Stays in force: requests to /held after this are answered at once.
    void Release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        cv_.notify_all();
    }
    // Counts requests that reach a handler, so a redirect from /moved followed to /hello adds two.
    std::atomic<int> hits{0};

  private:
    std::string host_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, std::pair<std::string, std::string>> files_;
    bool released_ = false;
    bool stopping_ = false;
};

// A port on 127.0.0.1 that nothing listens on: bound by the system, then closed again.
inline int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system to pick a free port, and getsockname then reads back which one it
    // was.
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace testing_support
