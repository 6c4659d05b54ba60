#include "http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <iostream>

namespace gs {

HttpServer::HttpServer(const Config& config, Database& db)
    : config_(config),
      db_(db),
      api_(std::make_unique<Api>(config, db)),
      media_(std::make_shared<MediaStore>(config, db)) {}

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

    s.Get(config_.filesMount + "/(.*)",
          [this](const httplib::Request& req, httplib::Response& res) {
              auto object = media_->find(req.matches[1]);
              if (!object) {
                  res.status = 404;
                  res.set_content("not found", "text/plain");
                  return;
              }
              MediaReply reply = answerMedia(*object, req.get_header_value("Range"),
                                             req.get_header_value("If-None-Match"));
              res.status = reply.status;
              // This HTTP library cuts the request's byte ranges out of a whole-object body itself
              // and writes their Content-Range, but does not clamp a range's end to the size (the
              // connection dies). It is handed the range answerMedia settled on, or none for a
              // whole answer; the Request it owns is not const, only the handler's view of it.
              auto& ranges = const_cast<httplib::Request&>(req).ranges;
              ranges.clear();
              if (reply.status == 206)
                  ranges.emplace_back(reply.offset, reply.offset + reply.length - 1);
              for (const auto& [name, value] : reply.headers)
                  if (name != "Content-Type" && name != "Content-Range")
                      res.set_header(name, value);
              if (reply.status == 416) {
                  res.set_header("Content-Range", "bytes */" + std::to_string(object->size));
                  res.set_content("", "text/plain");
                  return;
              }
              if (reply.status != 200 && reply.status != 206) return;
              auto media = media_;
              auto obj = std::make_shared<MediaObject>(*object);
              res.set_content_provider(
                  static_cast<std::size_t>(object->size), object->contentType,
                  [media, obj](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                      std::string chunk = media->read(
                          *obj, static_cast<std::int64_t>(offset),
                          static_cast<std::int64_t>(std::min<std::size_t>(length, 256 * 1024)));
                      if (chunk.empty()) return false;
                      sink.write(chunk.data(), chunk.size());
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
