// Two server hosts on one PostgreSQL database behind a proxy of the test's own, each with a
// data directory of its own: what a player gets must not depend on the host that answers.
#include <map>
#include <mutex>
#include <thread>

#include "pg_cluster.h"
#include "server_process.h"

namespace gstest {
namespace {

// Hands each request to the next host in turn, as a load balancer without stickiness does.
class RoundRobinProxy {
  public:
    explicit RoundRobinProxy(std::vector<int> ports) : ports_(std::move(ports)) {
        served_.assign(ports_.size(), 0);
        auto forward = [this](const httplib::Request& req, httplib::Response& res) {
            std::size_t i = 0;
            {
                std::lock_guard lock(mu_);
                i = next_++ % ports_.size();
                ++served_[i];
            }
            httplib::Client c("127.0.0.1", ports_[i]);
            c.set_read_timeout(60, 0);
            httplib::Headers headers;
            for (const char* name : {"Range", "If-None-Match"})
                if (req.has_header(name)) headers.emplace(name, req.get_header_value(name));
            auto r = req.method == "POST"
                         ? c.Post(req.target.c_str(), headers, req.body, "application/json")
                         : c.Get(req.target.c_str(), headers);
            if (!r) {
                res.status = 502;
                return;
            }
            res.status = r->status;
            // The host cut the range already; this proxy's own server must not cut it again.
            const_cast<httplib::Request&>(req).ranges.clear();
            for (const char* name : {"ETag", "Content-Range", "Cache-Control"})
                if (r->has_header(name)) res.set_header(name, r->get_header_value(name));
            res.set_content(r->body, r->get_header_value("Content-Type").c_str());
        };
        server_.Get(".*", forward);
        server_.Post(".*", forward);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RoundRobinProxy() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    std::vector<int> served() {
        std::lock_guard lock(mu_);
        return served_;
    }

  private:
    std::vector<int> ports_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mu_;
    std::size_t next_ = 0;
    std::vector<int> served_;
};

class TwoHosts : public OnPostgres {
  protected:
    Json call(const std::string& action, const Json& body) {
        httplib::Client c("127.0.0.1", proxy->port());
        c.set_read_timeout(60, 0);
        auto r = c.Post(path(action).c_str(), body.dump(), "application/json");
        return r ? Json::parse(r->body, nullptr, false)["result"] : Json();
    }
    void startHosts() {
        server->stop();  // the fixture's own server: only the two hosts answer
        for (auto* d : {&dirA, &dirB}) {
            *d = makeTempDir("host");
        }
        hostA = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--data-dir", dirA.string(), "--db", conn_});
        hostB = std::make_unique<ServerProcess>(
            std::vector<std::string>{"--data-dir", dirB.string(), "--db", conn_});
        proxy = std::make_unique<RoundRobinProxy>(std::vector<int>{hostA->port(), hostB->port()});
    }
    void TearDown() override {
        proxy.reset();
        hostA.reset();
        hostB.reset();
        std::error_code ec;
        for (auto* d : {&dirA, &dirB})
            if (!d->empty()) std::filesystem::remove_all(*d, ec);
        OnPostgres::TearDown();
    }
    std::filesystem::path dirA, dirB;
    std::unique_ptr<ServerProcess> hostA, hostB;
    std::unique_ptr<RoundRobinProxy> proxy;
};

TEST_F(TwoHosts, PicturesMusicThrottleAndBalanceAreTheSameFromEither) {
    // Uploaded before either host starts, from a third machine's data directory.
    std::int64_t cat = category("Shared", 0, 3);
    admin->addTrack("tune.wav", "RIFF" + std::string(5000, 't') + "WAVE");
    registerPlayer("guess@example.com", "right");
    std::string token = registerPlayer("coins@example.com");
    db->transaction(gs::TxKind::Write, [&](gs::Tx& tx) {
        tx.exec("UPDATE sessions SET sync_until = 0, merge_used = 1");
    });
    startHosts();

    // Every picture, cover and track, twice: once from each host.
    std::vector<std::string> links;
    Json cats = call("getListCatalog", {{"language", "en"}, {"token", "token"}});
    ASSERT_EQ(cats.size(), 1u);
    links.push_back(cats[0]["image"]);
    for (const auto& p :
         call("getImagesOneCatalog", {{"catalogs_id", std::to_string(cat)}, {"token", "token"}}))
        links.push_back(p["image"]);
    Json music = call("getMusic", Json::object());
    ASSERT_EQ(music.size(), 1u);
    links.push_back(music[0]["link"]);
    ASSERT_EQ(links.size(), 5u);
    httplib::Client c("127.0.0.1", proxy->port());
    for (const auto& link : links) {
        std::string p = link.substr(link.find("/files/"));
        auto first = c.Get(p.c_str());
        auto second = c.Get(p.c_str());
        ASSERT_TRUE(first && second) << p;
        EXPECT_EQ(first->status, 200) << p;
        EXPECT_EQ(second->status, 200) << p;
        EXPECT_EQ(first->body, second->body) << p;
        EXPECT_EQ(first->get_header_value("ETag"), second->get_header_value("ETag")) << p;
    }
    std::string track = links.back().substr(links.back().find("/files/"));
    for (int i = 0; i < 2; ++i) {
        auto part = c.Get(track.c_str(), {{"Range", "bytes=5000-"}});
        ASSERT_TRUE(part);
        EXPECT_EQ(part->status, 206);
        EXPECT_EQ(part->body, "ttttWAVE");
    }
    EXPECT_TRUE(!std::filesystem::exists(dirA / "files") ||
                std::filesystem::is_empty(dirA / "files"))
        << "nothing is served from a host's own disk";

    // One throttle: a crowd of parallel guesses spread over both hosts gets the limit's worth
    // of password checks between them (every other answer says throttled, unchecked).
    std::atomic<int> checked{0};
    std::vector<std::thread> crowd;
    for (int i = 0; i < 60; ++i)
        crowd.emplace_back([&, i] {
            Json r = call("login", {{"email", "guess@example.com"},
                                    {"password", numbered("guess", i)},
                                    {"languages", "en"}});
            if (r["errorType"] == "wrong_credentials") ++checked;
        });
    for (auto& t : crowd) t.join();
    EXPECT_EQ(checked.load(), config.loginFailuresPerAccount);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(call("login", {{"email", "guess@example.com"},
                                 {"password", "right"},
                                 {"languages", "en"}})["errorType"],
                  "too_many_attempts");

    // One balance: rewards through both hosts add up once each, read alike from either.
    std::vector<std::thread> players;
    for (int i = 0; i < 10; ++i)
        players.emplace_back([&] {
            call("addMoney", {{"token", token}, {"action", "add"}, {"count", 5}});
        });
    for (auto& t : players) t.join();
    Json one = call("getInfoTokenGlobal", {{"token", token}});
    Json other = call("getInfoTokenGlobal", {{"token", token}});
    EXPECT_EQ(one["money"], 50);
    EXPECT_EQ(other["money"], 50);
    auto served = proxy->served();
    EXPECT_GT(served[0], 20);
    EXPECT_GT(served[1], 20);
}

// A deployment from before kept its files on the uploading host's disk: that host moves them
// into the database when it starts, and from then on the other host serves them as well.
TEST_F(TwoHosts, FilesLeftOnOneHostsDiskAreMovedIntoTheDatabase) {
    std::int64_t cat = admin->ensureCategory("Old", 0);
    db->transaction(gs::TxKind::Write, [&](gs::Tx& tx) {
        tx.exec(
            "INSERT INTO pictures (category_id, name, image, position) VALUES (?, 'old', "
            "'/files/pictures/old.png', 1)",
            {cat});
        tx.exec(
            "INSERT INTO files (url_path, rel_path, content_type) VALUES "
            "('pictures/old.png', 'pictures/old.png', 'image/png')");
    });
    server->stop();
    dirA = makeTempDir("host");
    std::filesystem::create_directories(dirA / "files" / "pictures");
    const std::string bytes = "\x89PNG\r\n\x1a\nold picture";
    { std::ofstream(dirA / "files" / "pictures" / "old.png", std::ios::binary) << bytes; }
    dirB = makeTempDir("host");
    hostB = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--data-dir", dirB.string(), "--db", conn_});
    httplib::Client b("127.0.0.1", hostB->port());
    auto before = b.Get("/files/pictures/old.png");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->status, 404) << "the bytes are on the other host's disk only";
    hostA = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--data-dir", dirA.string(), "--db", conn_});
    auto after = b.Get("/files/pictures/old.png");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    EXPECT_EQ(after->body, bytes);
}

}  // namespace
}  // namespace gstest
