#include "http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace gs {
namespace fs = std::filesystem;

namespace {
// A published name is one or more plain segments: no "..", no ".", no empty segment, nothing
// that could step outside the files directory or name something the server did not publish.
bool plainRelativePath(const std::string& p) {
    if (p.empty() || p.size() > 512 || p.front() == '/') return false;
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        std::string seg = p.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        for (char c : seg) {
            auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || c == '\\' || c == ':' || u == 0x7f) return false;
        }
        start = end + 1;
        if (end == p.size()) break;
    }
    return true;
}
}  // namespace

HttpServer::HttpServer(const Config& config, Database& db)
    : config_(config), db_(db), api_(std::make_unique<Api>(config, db)) {
    std::error_code ec;
    fs::path root = fs::path(config_.dataDir) / "files";
    fs::create_directories(root, ec);
    filesRoot_ = fs::weakly_canonical(root, ec).string();
}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::routes() {
    auto& s = *server_;
    s.set_payload_max_length(config_.payloadLimit);
    s.set_read_timeout(config_.readTimeoutSec, 0);
    s.set_write_timeout(config_.writeTimeoutSec, 0);
    s.set_keep_alive_max_count(static_cast<std::size_t>(config_.keepAliveMax));
    s.set_keep_alive_timeout(5);
    s.set_tcp_nodelay(true);
    int threads = std::max(config_.threads, 2);
    s.new_task_queue = [threads] {
        return new httplib::ThreadPool(static_cast<std::size_t>(threads));
    };

    auto apiHandler = [this](const httplib::Request& req, httplib::Response& res) {
        auto started = std::chrono::steady_clock::now();
        ApiRequest a;
        a.method = req.method;
        a.action = req.get_param_value("action");
        a.appToken = req.get_param_value("token");
        a.body = req.body;
        a.remoteAddr = req.remote_addr;
        ApiResponse out = api_->handle(a);
        res.status = out.status;
        res.set_content(out.body, "application/json; charset=utf-8");
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - started)
                      .count();
        // The access log names the action only: the query carries the app token, bodies carry
        // auth tokens and passwords. Names are cut short and stripped of control characters.
        std::string action = a.action.substr(0, 40);
        for (char& c : action)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        if (config_.accessLog)
            std::clog << req.method << " " << action << " " << out.status << " " << us << "us\n";
    };
    s.Post(config_.apiPath, apiHandler);
    s.Get(config_.apiPath, apiHandler);

    s.Get(config_.filesMount + "/(.*)", [this](const httplib::Request& req,
                                               httplib::Response& res) {
        std::string name = req.matches[1];
        std::string rel, type;
        if (plainRelativePath(name)) {
            db_.transaction(TxKind::Read, [&](Tx& tx) {
                if (auto r = tx.one("SELECT rel_path, content_type FROM files WHERE url_path = ?",
                                    {name})) {
                    rel = r->text(0);
                    type = r->text(1);
                }
            });
        }
        std::error_code ec;
        fs::path full;
        if (!rel.empty() && plainRelativePath(rel))
            full = fs::weakly_canonical(fs::path(filesRoot_) / rel, ec);
        // The stored path is checked as well: after resolving links it must stay inside.
        std::string fullText = full.string();
        bool inside = !ec && !rel.empty() && fullText.size() > filesRoot_.size() &&
                      fullText.compare(0, filesRoot_.size(), filesRoot_) == 0 &&
                      fullText[filesRoot_.size()] == '/' && fs::is_regular_file(full, ec);
        if (!inside) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        auto size = fs::file_size(full, ec);
        auto in = std::make_shared<std::ifstream>(full, std::ios::binary);
        if (ec || !*in) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        res.set_content_provider(
            static_cast<std::size_t>(size), type,
            [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                char buf[65536];
                in->seekg(static_cast<std::streamoff>(offset));
                std::size_t n = std::min(length, sizeof buf);
                in->read(buf, static_cast<std::streamsize>(n));
                auto got = in->gcount();
                if (got <= 0) return false;
                sink.write(buf, static_cast<std::size_t>(got));
                return true;
            });
    });
    s.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 500;
            res.set_content("{\"result\":false,\"error\":\"server error\"}", "application/json");
        });
}

bool HttpServer::bind() {
    if (config_.usesTls()) {
        auto tls =
            std::make_unique<httplib::SSLServer>(config_.tlsCert.c_str(), config_.tlsKey.c_str());
        if (!tls->is_valid()) {
            std::cerr << "cannot use the TLS certificate or key\n";
            return false;
        }
        server_ = std::move(tls);
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    routes();
    // The library listens with a backlog of 5: a burst of new connections (64 clients at once)
    // overflows it and connections are dropped after the client has sent its request. The
    // listening socket is remembered here and its backlog raised once it listens.
    int listenFd = -1;
    server_->set_socket_options([&listenFd](int fd) {
        httplib::default_socket_options(fd);
        listenFd = fd;
    });
    if (config_.port == 0) {
        port_ = server_->bind_to_any_port(config_.host);
        if (port_ <= 0) return false;
    } else {
        if (!server_->bind_to_port(config_.host, config_.port)) return false;
        port_ = config_.port;
    }
    if (listenFd >= 0) ::listen(listenFd, 1024);
    server_->set_socket_options(httplib::default_socket_options);
    if (api_->publicUrl().empty()) {
        std::string host = config_.host == "0.0.0.0" ? "127.0.0.1" : config_.host;
        api_->setPublicUrl((config_.usesTls() ? "https://" : "http://") + host + ":" +
                           std::to_string(port_));
    }
    return true;
}

bool HttpServer::start() {
    if (!bind()) return false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    for (int i = 0; i < 5000 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server_->is_running();
}

bool HttpServer::run() {
    if (!bind()) return false;
    return server_->listen_after_bind();
}

void HttpServer::stop() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace gs
