/*
 * Starts an httplib server on its own thread and answers GET and POST requests with scripted
 * replies. The constructor returns only once the server is running, so a test can connect straight
 * away. For each request, serve stores a record under mutex_, takes a copy of the current handler,
 * runs it unlocked and turns the Reply it returns into the response. The test thread and httplib's
 * worker threads share the handler, the records and the stop flag, and one mutex guards them all.
 * The destructor ends running delays before it stops the server and joins the thread.
 */
#pragma once
// A real HTTP server on 127.0.0.1 (port chosen by the system) for client tests. Each request is
// recorded and answered by a scripted reply: an answer, a delay, an error status, a dropped
// connection or garbage.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/host_address.h"

namespace testing_support {

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query exactly as sent
    std::string body;
    std::string contentType;
    std::string userAgent;
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::string location;     // sent as the Location header when set
    double delaySeconds = 0;  // before answering
    bool drop = false;        // announce a body, then close the connection

    static Reply Json(std::string text) {
        Reply r;
        r.body = std::move(text);
        return r;
    }
    static Reply Status(int code, std::string text) {
        Reply r;
        r.status = code;
        r.body = std::move(text);
        return r;
    }
    static Reply Redirect(int code, std::string to) {
        Reply r;
        r.status = code;
        r.location = std::move(to);
        return r;
    }
    static Reply Dropped() {
        Reply r;
        r.drop = true;
        return r;
    }
    static Reply Slow(double seconds, std::string text) {
        Reply r;
        r.delaySeconds = seconds;
        r.body = std::move(text);
        return r;
    }
};

class TestHttpServer {
  public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    explicit TestHttpServer(std::string host = "127.0.0.1") : host_(std::move(host)) {
        // Bodies above 1 << 20 = 1,048,576 bytes are refused by httplib itself, so serve never
        // records them.
        server_.set_payload_max_length(1 << 20);
        // One request per connection: a kept-alive idle connection would hold stop() for the
        // keep-alive timeout.
        server_.set_keep_alive_max_count(1);
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            serve(req, res);
        };
        server_.Get(".*", handle);
        server_.Post(".*", handle);
        // Binding comes before the thread starts, so port_ is set before another thread exists and
        // url() needs no lock.
        port_ = server_.bind_to_any_port(host_);
        // The wait for is_running() matters to the destructor too: stop() does nothing on a server
        // that is not running yet, and join() would then wait forever.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~TestHttpServer() {
        {
            // The flag changes under the mutex, so a delayed reply cannot check it, miss the
            // notification and then sleep its full time.
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        // This must come before join(): the listening thread ends only after its workers do, and a
        // reply with a 30 second delay would hold it that long.
        wake_.notify_all();
        server_.stop();
        thread_.join();
    }

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://" + host_ + ":" + std::to_string(port_) + path;
    }

    void SetHandler(Handler h) {
        std::lock_guard<std::mutex> lock(mutex_);
        handler_ = std::move(h);
    }
    void SetReply(Reply r) {
        SetHandler([r](const RecordedRequest&) { return r; });
    }

    // Returns a copy, so the caller can walk it while workers go on appending.
    std::vector<RecordedRequest> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    size_t requestCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_.size();
    }
    void ClearRequests() {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
    }

  private:
    void serve(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest rec;
        rec.method = req.method;
        rec.target = req.target;
        rec.body = req.body;
        rec.contentType = req.get_header_value("Content-Type");
        rec.userAgent = req.get_header_value("User-Agent");
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the handler and the delay, so a test can see a request whose answer
            // is still held back.
            requests_.push_back(rec);
            // The handler is called from a copy, outside the lock: it may call requests() or
            // SetHandler() without deadlock, and a handler replaced meanwhile still finishes this
            // request.
            handler = handler_;
        }
        Reply reply = handler ? handler(rec) : Reply::Status(404, "no handler");
        if (reply.delaySeconds > 0) {
            std::unique_lock<std::mutex> lock(mutex_);
            // Waiting releases the mutex, so other requests are recorded and answered during the
            // delay.
            wake_.wait_for(lock, std::chrono::duration<double>(reply.delaySeconds),
                           [this] { return stopping_; });
        }
        res.status = reply.status;
        if (!reply.location.empty()) res.set_header("Location", reply.location);
        if (reply.drop) {
            // The headers promise 1000 bytes, but the provider fails at its first call, so the
            // client gets a status and then a body cut short.
            res.set_content_provider(1000, "application/json",
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        res.set_content(reply.body, reply.contentType.c_str());
    }

    std::string host_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    Handler handler_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace testing_support
