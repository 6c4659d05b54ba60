/*
 * Runs a complete server inside the test process and gives tests short ways to call it and to
 * prepare its data. SetUp fills the config, lets configure() change it, opens and migrates the
 * database, and only then builds the admin, the server and the HTTP client on top. Requests go
 * through post or get and come back as a Reply, while setBalance and category bypass HTTP and
 * write through the database or admin object. The server takes its time from the shared clock,
 * which tests move by hand. TearDown takes everything apart in reverse.
 */
#pragma once
// A real server on 127.0.0.1, port 0, over a temporary data directory, driven over HTTP.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "admin.h"
#include "config.h"
#include "database.h"
#include "http_server.h"

namespace gstest {

using Json = nlohmann::json;
// Goes into the query string of each request; a player's own token travels in the JSON body
// instead.
inline const std::string kAppToken = "qmw52k8zpxlnbc43jvhs0tyruea71do";

// mkdtemp replaces the XXXXXX in place, so it needs a writable, null-terminated copy of the path.
// Each call makes a new directory, and the caller removes it.
inline std::filesystem::path makeTempDir(const std::string& tag) {
    std::string base = std::filesystem::temp_directory_path() / ("gs-" + tag + "-XXXXXX");
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    char* made = mkdtemp(buf.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    return made;
}

// prefix + number; written out because g++ 12 warns falsely (-Wrestrict) on "literal" + to_string.
inline std::string numbered(const std::string& prefix, long long i) {
    std::string s = prefix;
    s += std::to_string(i);
    return s;
}

// Status 0 means that no HTTP response came. A body that is not JSON leaves `json` as a discarded
// value.
struct Reply {
    int status = 0;
    std::string body;
    Json json;
    // Throws when "result" is absent. The reference points into this Reply and must not outlive
    // it.
    const Json& result() const { return json.at("result"); }
};

class ServerFixture : public ::testing::Test {
  protected:
    // Subclasses may open another engine before SetUp runs.
    virtual std::unique_ptr<gs::Database> openDatabase() {
        return gs::openSqlite(config.databasePath(), 8);
    }
    // Runs when `dir` exists and the defaults are set, but before the database and the server are
    // made, so changes to `config` still take effect.
    virtual void configure() {}

    void SetUp() override {
        dir = makeTempDir("server");
        config.dataDir = dir.string();
        // The system picks a free port; server->port() tells which once start() has returned.
        config.port = 0;
        config.accessLog = false;
        config.threads = 16;
        configure();
        db = openDatabase();
        // The skip returns from SetUp at once, leaving admin, server and client null. TearDown
        // still runs, hence its check of `server`.
        if (!db) GTEST_SKIP() << skipReason;
        gs::migrate(*db);
        admin = std::make_unique<gs::Admin>(config, *db);
        server = std::make_unique<gs::HttpServer>(config, *db);
        ASSERT_TRUE(server->start());
        // Replaced before the client exists, so the fixture's requests all see the test clock.
        server->api().now = [this] { return clock.load(); };
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        client->set_read_timeout(30, 0);
    }
    // The server stops before the database it was built on goes away. The error code keeps a
    // failed removal from throwing.
    void TearDown() override {
        client.reset();
        if (server) server->stop();
        server.reset();
        admin.reset();
        db.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string path(const std::string& action, const std::string& appToken = kAppToken) const {
        return config.apiPath + "?action=" + action + "&token=" + appToken;
    }
    Reply post(const std::string& action, const Json& body) { return postRaw(action, body.dump()); }
    Reply postRaw(const std::string& action, const std::string& body,
                  const std::string& appToken = kAppToken) {
        return toReply(client->Post(path(action, appToken).c_str(), body, "application/json"));
    }
    Reply get(const std::string& action) { return toReply(client->Get(path(action).c_str())); }
    // Parsing without exceptions lets a test check the status and text of a reply that is not
    // JSON.
    static Reply toReply(const httplib::Result& r) {
        Reply out;
        if (!r) return out;
        out.status = r->status;
        out.body = r->body;
        out.json = Json::parse(r->body, nullptr, false);
        return out;
    }

    // A registered player's auth token.
    std::string registerPlayer(const std::string& email, const std::string& password = "secret-1") {
        Reply r = post("reg", {{"email", email}, {"password", password}, {"languages", "en"}});
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.result().value("result", false), true) << r.body;
        return r.result().value("value", "");
    }
    // Signs in and lets the sign-in's synchronisation window pass, as a long-signed-in player.
    std::string settledPlayer(const std::string& email) {
        std::string token = registerPlayer(email);
        // One second more than the window, and no sleeping: only the test clock moves.
        clock += config.syncWindowSeconds + 1;
        return token;
    }
    // An unknown email matches no row and changes nothing, without an error.
    void setBalance(const std::string& email, std::int64_t coins) {
        db->transaction(gs::TxKind::Write, [&](gs::Tx& tx) {
            tx.exec("UPDATE users SET money = ? WHERE email = ?", {coins, email});
        });
    }
    std::int64_t balanceOf(const std::string& token) {
        Reply r = post("getInfoTokenGlobal", {{"token", token}});
        return r.result().at("money").get<std::int64_t>();
    }
    // Names and bytes differ per picture, as "Cat 0" and "Cat 1". The data is a PNG signature
    // followed by text, not an image that decodes.
    std::int64_t category(const std::string& name, std::int64_t price, int pictures = 2) {
        std::int64_t id = admin->ensureCategory(name, price);
        for (int i = 0; i < pictures; ++i)
            admin->addPicture(id, name + " " + std::to_string(i),
                              "\x89PNG\r\n\x1a\n" + name + std::to_string(i), "png");
        return id;
    }

    gs::Config config;
    std::filesystem::path dir;
    std::unique_ptr<gs::Database> db;
    std::unique_ptr<gs::Admin> admin;
    std::unique_ptr<gs::HttpServer> server;
    std::unique_ptr<httplib::Client> client;
    // Starts at the real time and then stands still until a test adds to it. Atomic because server
    // threads read it.
    std::atomic<std::int64_t> clock{std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count()};
    std::string skipReason = "database unavailable";
};

}  // namespace gstest
