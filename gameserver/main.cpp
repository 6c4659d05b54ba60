// tessellar-server: the reference game server and its operator commands.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "admin.h"
#include "database.h"
#include "http_server.h"
#include "log.h"

namespace {

void usage() {
    std::cerr <<
        R"(usage: tessellar-server COMMAND [options]
commands:
  serve                         answer the game's API and serve the pictures and music
  import DIR --category NAME --price N   add the pictures of DIR to a category
  demo                          install a demo catalogue, offer and music of generated content
  set-offer --categories ID,ID --price N [--hours H | --ends EPOCH] [--period SECONDS]
  users [list | revoke EMAIL]   list accounts, or sign an account out everywhere
common options:
  --data-dir DIR     data directory (default $TESSELLAR_DATA_DIR or ./server-data)
  --db CONNINFO      PostgreSQL connection string; SQLite in the data directory when absent
serve options:
  --host H --port P (0: any free port) --public-url URL --threads N --quiet
  --tls-cert FILE --tls-key FILE   serve HTTPS (PEM); SIGHUP reads them again
  --trusted-proxy ADDR|NET (repeatable)   read X-Forwarded-For from these peers only
  --max-connections-per-address N   (default 128, 0: no cap)
  --google-jwks FILE|URL --google-client-id ID (repeatable)
  --apple-jwks FILE|URL --apple-audience ID (repeatable)
  --facebook-app-id ID --facebook-debug-url URL
  --smtp-url URL --smtp-from ADDR --smtp-user USER
environment: TESSELLAR_APP_TOKEN, TESSELLAR_FACEBOOK_APP_SECRET, TESSELLAR_SMTP_PASSWORD
)";
}

struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::multimap<std::string, std::string> options;
    std::set<std::string> flags;
    std::string get(const std::string& k, const std::string& d = "") const {
        auto it = options.find(k);
        return it == options.end() ? d : it->second;
    }
    std::vector<std::string> all(const std::string& k) const {
        std::vector<std::string> v;
        for (auto [a, b] = options.equal_range(k); a != b; ++a) v.push_back(a->second);
        return v;
    }
};

bool parse(int argc, char** argv, Args& a) {
    if (argc < 2) return false;
    a.command = argv[1];
    static const std::set<std::string> kFlags{"--quiet"};
    for (int i = 2; i < argc; ++i) {
        std::string s = argv[i];
        if (s.rfind("--", 0) == 0) {
            if (kFlags.count(s)) {
                a.flags.insert(s);
                continue;
            }
            if (i + 1 >= argc) {
                std::cerr << "option " << s << " needs a value\n";
                return false;
            }
            a.options.emplace(s, argv[++i]);
        } else {
            a.positional.push_back(s);
        }
    }
    return true;
}

long long number(const std::string& s, const char* what) {
    try {
        std::size_t used = 0;
        long long v = std::stoll(s, &used);
        if (used == s.size()) return v;
    } catch (const std::exception&) {
    }
    throw std::runtime_error(std::string("not a number for ") + what + ": " + s);
}

gs::Config configFrom(const Args& a) {
    gs::Config c;
    const char* envDir = std::getenv("TESSELLAR_DATA_DIR");
    c.dataDir = a.get("--data-dir", envDir && *envDir ? envDir : "server-data");
    c.database = a.get("--db");
    c.host = a.get("--host", c.host);
    c.port = static_cast<int>(number(a.get("--port", std::to_string(c.port)), "--port"));
    c.publicUrl = a.get("--public-url");
    c.tlsCert = a.get("--tls-cert");
    c.tlsKey = a.get("--tls-key");
    c.threads =
        static_cast<int>(number(a.get("--threads", std::to_string(c.threads)), "--threads"));
    c.accessLog = !a.flags.count("--quiet");
    c.trustedProxies = a.all("--trusted-proxy");
    c.maxConnectionsPerAddress = static_cast<int>(
        number(a.get("--max-connections-per-address", std::to_string(c.maxConnectionsPerAddress)),
               "--max-connections-per-address"));
    if (const char* t = std::getenv("TESSELLAR_APP_TOKEN"); t && *t) c.appToken = t;
    c.googleJwks = a.get("--google-jwks");
    c.googleClientIds = a.all("--google-client-id");
    c.appleJwks = a.get("--apple-jwks");
    c.appleAudiences = a.all("--apple-audience");
    c.facebookAppId = a.get("--facebook-app-id");
    c.facebookDebugUrl = a.get("--facebook-debug-url", c.facebookDebugUrl);
    if (const char* s = std::getenv("TESSELLAR_FACEBOOK_APP_SECRET")) c.facebookAppSecret = s;
    c.smtpUrl = a.get("--smtp-url");
    c.smtpFrom = a.get("--smtp-from", c.smtpFrom);
    c.smtpUser = a.get("--smtp-user");
    if (const char* s = std::getenv("TESSELLAR_SMTP_PASSWORD")) c.smtpPassword = s;
    while (!c.publicUrl.empty() && c.publicUrl.back() == '/') c.publicUrl.pop_back();
    return c;
}

std::unique_ptr<gs::Database> openDatabase(const gs::Config& c) {
    std::filesystem::create_directories(c.dataDir);
    auto db = c.usesPostgres() ? gs::openPostgres(c.database, c.dbPool)
                               : gs::openSqlite(c.databasePath(), c.dbPool);
    gs::migrate(*db);
    return db;
}

int serve(const gs::Config& c) {
    // Signals are taken by one thread so that SIGTERM stops the server cleanly.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    auto db = openDatabase(c);
    gs::HttpServer server(c, *db);
    if (!server.start()) {
        std::cerr << "cannot listen on " << c.host << ":" << c.port << "\n";
        return 1;
    }
    std::cout << "listening on " << c.host << " port " << server.port() << " (" << db->engineName()
              << ")" << std::endl;
    bool loopback = c.host == "127.0.0.1" || c.host == "localhost" || c.host == "::1";
    if (!loopback && !c.usesTls())
        std::cerr << "warning: plain HTTP on " << c.host
                  << ": passwords and tokens cross the network unencrypted; use --tls-cert and "
                     "--tls-key or a TLS proxy\n";
    if (c.publicUrl.empty() && c.host == "0.0.0.0")
        std::cerr
            << "note: links in answers point at 127.0.0.1; set --public-url for other devices\n";
    int sig = 0;
    while (sigwait(&set, &sig) == 0 && sig == SIGHUP) server.reloadTls();
    gs::logInfo("stopping");
    server.stop();
    return 0;
}

int run(const Args& a) {
    gs::Config c = configFrom(a);
    if (a.command == "serve") return serve(c);
    auto db = openDatabase(c);
    gs::Admin admin(c, *db);
    if (a.command == "import") {
        if (a.positional.size() != 1 || a.get("--category").empty()) {
            usage();
            return 2;
        }
        admin.importPictures(a.positional[0], a.get("--category"),
                             number(a.get("--price", "0"), "--price"), std::cout);
        return 0;
    }
    if (a.command == "demo") {
        admin.installDemo(std::cout);
        return 0;
    }
    if (a.command == "set-offer") {
        std::vector<std::int64_t> ids;
        std::stringstream ss(a.get("--categories"));
        for (std::string item; std::getline(ss, item, ',');)
            if (!item.empty()) ids.push_back(number(item, "--categories"));
        auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        long long ends = a.get("--ends").empty()
                             ? now + number(a.get("--hours", "24"), "--hours") * 3600
                             : number(a.get("--ends"), "--ends");
        admin.setOffer(ids, number(a.get("--price", "0"), "--price"), ends,
                       number(a.get("--period", "0"), "--period"));
        std::cout << (ids.empty() ? "offer removed\n" : "offer set\n");
        return 0;
    }
    if (a.command == "users") {
        std::string sub = a.positional.empty() ? "list" : a.positional[0];
        if (sub == "list") {
            admin.listUsers(std::cout);
            return 0;
        }
        if (sub == "revoke" && a.positional.size() == 2) {
            std::cout << "revoked " << admin.revokeSessions(a.positional[1]) << " sessions\n";
            return 0;
        }
    }
    usage();
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    if (argc >= 2) {
        const std::string first = argv[1];
        if (first == "--help" || first == "-h" || first == "help") {
            usage();
            return 0;
        }
    }
    // An unknown command is refused before anything is opened, so a typo never leaves a new
    // database behind in the current directory.
    static const std::set<std::string> kCommands{"serve", "import", "demo", "set-offer", "users"};
    if (!parse(argc, argv, a) || !kCommands.count(a.command)) {
        usage();
        return 2;
    }
    try {
        return run(a);
    } catch (const std::exception& e) {
        std::cerr << "tessellar-server: " << e.what() << "\n";
        return 1;
    }
}
