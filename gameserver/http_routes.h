#pragma once
// What the server answers, path by path: the game's API endpoint, the published files and
// the operator's health check. Called on the worker threads, one request at a time per call.
#include <memory>
#include <string>
#include <string_view>

#include "api.h"
#include "config.h"
#include "database.h"
#include "http_exchange.h"
#include "media_store.h"

namespace gs {

class HttpRoutes {
  public:
    HttpRoutes(const Config& config, Database& db, Api& api);
    HttpReply handle(const HttpRequest& req);
    // Requests that may take tens of milliseconds or wait on another server: the sign-in
    // actions (password hashing, token checks, mail).
    bool takesLong(const HttpRequest& req) const;
    // Requests that wait for news (the push poll).
    bool waits(const HttpRequest& req) const;

  private:
    HttpReply api(const HttpRequest& req);
    HttpReply health(const HttpRequest& req);
    HttpReply file(const HttpRequest& req, const std::string& name);

    const Config& config_;
    Database& db_;
    Api& api_;
    std::shared_ptr<MediaStore> media_;
};

// %XX sequences decoded (a malformed one stays as it is); '+' becomes a space when asked,
// as in a query string.
std::string percentDecode(std::string_view text, bool plusIsSpace);
// The decoded value of the first `name=` member of a query string; empty when absent.
std::string queryValue(std::string_view query, std::string_view name);
// {"result":false,"error":text}: the shape of every refusal the game reads.
HttpReply errorReply(int status, std::string_view text);

}  // namespace gs
