// Raw bytes on a game server connection: the HTTP parser the server uses with the limits it
// sets, the request handed to the handlers as a connection hands it, and the handlers' answer
// (API actions with JSON bodies, published files with Range and conditional fields).
// "@T@" in a body stands for a signed-in player's token, which changes from run to run, so
// the corpus reaches the actions that need an account.
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "admin.h"
#include "api.h"
#include "client_address.h"
#include "config.h"
#include "database.h"
#include "fuzz_support.h"
#include "http_routes.h"
#include "http_session.h"
#include "log.h"
#include "media_store.h"

namespace {

namespace http = boost::beast::http;

struct Server {
    std::string dir;
    gs::Config config;
    std::unique_ptr<gs::Database> db;
    std::unique_ptr<gs::Api> api;
    std::unique_ptr<gs::HttpRoutes> routes;
    gs::TrustedProxies proxies;
    std::string token;
};

Server& Instance() {
    static Server* s = [] {
        auto* s = new Server;
        s->dir = fuzzing::MakeScratchDir("server");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Instance().dir, ec);
        });
        s->config.dataDir = s->dir;
        s->config.accessLog = false;
        // The cheapest hash libsodium allows: a sign-in must not cost an input a tenth of a second.
        s->config.passwordCost.opsLimit = 1;
        s->config.passwordCost.memLimitBytes = 8192;
        s->config.trustedProxies = {"127.0.0.1", "10.0.0.0/8"};
        s->db = gs::openSqlite(s->config.databasePath(), 2);
        if (!s->db) std::abort();
        gs::migrate(*s->db);
        // A catalogue, pictures and music to ask for, and files to ask ranges of.
        std::ostringstream quiet;
        // The generated pictures (no photograph collection): made in a moment, the same on every
        // machine.
        gs::Admin(s->config, *s->db).installDemoFrom("", "", quiet);
        s->api = std::make_unique<gs::Api>(s->config, *s->db);
        s->api->now = [] { return std::int64_t{1798000000}; };
        // A file under a name the corpus can spell (published names carry a hash).
        gs::MediaStore(s->config, *s->db)
            .publish("music/fuzz.wav", std::string(4096, 'w'), "audio/wav");
        s->routes = std::make_unique<gs::HttpRoutes>(s->config, *s->db, *s->api);
        gs::ApiRequest reg;
        reg.method = "POST";
        reg.action = "reg";
        reg.appToken = s->config.appToken;
        reg.body = R"({"email":"fuzz@example.com","password":"secret-1"})";
        reg.remoteAddr = "127.0.0.1";
        const auto answer = nlohmann::json::parse(s->api->handle(reg).body, nullptr, false);
        s->token = answer.is_object() && answer["result"].is_object()
                       ? answer["result"].value("value", "")
                       : "";
        if (s->token.empty()) std::abort();
        s->proxies = *gs::TrustedProxies::parse(s->config.trustedProxies);
        return s;
    }();
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Server& s = Instance();
    http::request_parser<http::string_body> parser;
    parser.header_limit(gs::kRequestHeaderLimit);
    parser.body_limit(s.config.payloadLimit);
    parser.eager(true);
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(data, size), ec);
    if (ec == http::error::need_more && !parser.is_header_done()) return 0;
    if (ec && ec != http::error::need_more) return 0;
    if (!parser.is_done()) {
        parser.put_eof(ec);
        if (ec || !parser.is_done()) return 0;
    }
    gs::HttpRequest req = gs::requestOf(parser.release(), "127.0.0.1", s.proxies);
    // In the body, after framing: the token's length must not change what Content-Length says.
    for (size_t at = req.body.find("@T@"); at != std::string::npos; at = req.body.find("@T@", at))
        req.body.replace(at, 3, s.token);

    gs::HttpReply reply;
    try {
        reply = s.routes->handle(req);
    } catch (const std::exception&) {
        // A connection answers 500 to this; what a handler may throw is not a fault here.
        return 0;
    }
    if (reply.status < 100 || reply.status > 599) std::abort();
    if (reply.contentType.rfind("application/json", 0) == 0 && !nlohmann::json::accept(reply.body))
        std::abort();
    if (reply.source) {
        // A streamed part must lie inside the file it is cut from.
        std::string probe(1, '\0');
        if (reply.length > 0 &&
            reply.source->read(reply.offset + reply.length - 1, probe.data(), 1) != 1)
            std::abort();
    }
    return 0;
}
