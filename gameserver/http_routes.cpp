/*
 * Turns a parsed request into a reply: handle() picks by path between the API, the health check
 * and the published files, and answers 404 for the rest. takesLong() and waits() look at the same
 * request beforehand, without running it, so the caller can choose a thread pool. The path arrives
 * already percent-decoded, while the query is still raw and is split first and decoded afterwards.
 */
#include "http_routes.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "http_files.h"
#include "log.h"

namespace gs {

namespace {

// The -1 for a character that is no hex digit is what makes percentDecode keep a malformed
// sequence as text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

HttpReply jsonReply(int status, std::string body) {
    HttpReply r;
    r.status = status;
    r.contentType = "application/json; charset=utf-8";
    r.body = std::move(body);
    return r;
}

HttpReply notFound(const HttpRequest& req) {
    HttpReply r;
    r.status = 404;
    r.contentType = "text/plain";
    r.body = "not found";
    r.headOnly = req.method == "HEAD";
    return r;
}

}  // namespace

// Works in one pass, so decoded output is not decoded again: "%2541" gives "%41", not "A". A '%'
// with fewer than two characters after it fails the length test and is copied, as in "50%" or
// "%4".
std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

// Splits at '&' and '=' before decoding, so an encoded separator stays inside its value: for
// "a=1&b=x%26y" the value of b is "x&y". A member without '=' and an absent name both give an
// empty string.
std::string queryValue(std::string_view query, std::string_view name) {
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t amp = query.find('&', start);
        if (amp == std::string_view::npos) amp = query.size();
        std::string_view member = query.substr(start, amp - start);
        std::size_t eq = member.find('=');
        std::string_view key = member.substr(0, eq);
        if (percentDecode(key, true) == name)
            return eq == std::string_view::npos ? std::string()
                                                : percentDecode(member.substr(eq + 1), true);
        // Steps past the '&'. After the last member this is size + 1, which ends the loop.
        start = amp + 1;
    }
    return {};
}

HttpReply errorReply(int status, std::string_view text) {
    return jsonReply(status, nlohmann::json{{"result", false}, {"error", text}}.dump());
}

HttpRoutes::HttpRoutes(const Config& config, Database& db, Api& api)
    : config_(config), db_(db), api_(api), media_(std::make_shared<MediaStore>(config, db)) {}

// The API path is compared first and whole, so a files mount cannot shadow it. A wrong method gets
// 405 on the API and health paths, but a POST below the files mount falls through to the 404.
HttpReply HttpRoutes::handle(const HttpRequest& req) {
    if (req.path == config_.apiPath) {
        if (req.method != "GET" && req.method != "POST") {
            HttpReply r = errorReply(405, "method not allowed");
            r.headers.emplace_back("Allow", "GET, POST");
            return r;
        }
        return api(req);
    }
    bool read = req.method == "GET" || req.method == "HEAD";
    if (req.path == "/health") {
        if (!read) return errorReply(405, "method not allowed");
        return health(req);
    }
    // The slash keeps a path that merely starts with the same letters out of the mount, and the
    // size test below turns away the bare mount, which would leave an empty name.
    const std::string mount = config_.filesMount + "/";
    if (req.path.size() > mount.size() && req.path.compare(0, mount.size(), mount) == 0 && read)
        return file(req, req.path.substr(mount.size()));
    return notFound(req);
}

// Judges by the query alone, since it runs before the handler; the names must match the action
// exactly, case included.
bool HttpRoutes::takesLong(const HttpRequest& req) const {
    if (req.path != config_.apiPath) return false;
    static const char* const kSlow[] = {"login",
                                        "reg",
                                        "recovery",
                                        "changepassword",
                                        "authorizationGoogle",
                                        "authorizationApple",
                                        "authorizationFacebook",
                                        "deleteAccount"};
    std::string action = queryValue(req.query, "action");
    for (const char* a : kSlow)
        if (action == a) return true;
    return false;
}

bool HttpRoutes::waits(const HttpRequest& req) const {
    return req.path == config_.apiPath && queryValue(req.query, "action") == "pushPoll";
}

HttpReply HttpRoutes::api(const HttpRequest& req) {
    auto started = std::chrono::steady_clock::now();
    ApiRequest a;
    a.method = req.method;
    a.action = queryValue(req.query, "action");
    a.appToken = queryValue(req.query, "token");
    a.body = req.body;
    a.remoteAddr = req.clientAddress;
    ApiResponse out = api_.handle(a);
    if (config_.accessLog) {
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now() - started)
                      .count();
        // The access log names the action only: the query carries the app token, bodies carry
        // auth tokens and passwords.
        logInfo(req.method + " " + a.action.substr(0, 40) + " " + std::to_string(out.status) + " " +
                std::to_string(us) + "us");
    }
    return jsonReply(out.status, std::move(out.body));
}

HttpReply HttpRoutes::health(const HttpRequest& req) {
    // A load balancer polls this every few seconds: one trivial statement shows the database
    // answers, without a look at any account.
    bool up = true;
    // An exception here is the answer, not a failure of the request: it becomes a 503 instead of
    // reaching the caller's general 500.
    try {
        db_.transaction(TxKind::Read, [](Tx& tx) { tx.one("SELECT 1"); });
    } catch (const std::exception& e) {
        up = false;
        logError(std::string("health check: database unavailable: ") + e.what());
    }
    HttpReply r = jsonReply(up ? 200 : 503,
                            up ? R"({"status":"ok"})" : R"({"status":"database unavailable"})");
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headOnly = req.method == "HEAD";
    return r;
}

HttpReply HttpRoutes::file(const HttpRequest& req, const std::string& name) {
    if (auto f = openServedFile(media_, name)) return fileReply(*f, req);
    return notFound(req);
}

}  // namespace gs
