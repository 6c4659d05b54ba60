// Killing the server outright loses no purchase it has answered.
#include <mutex>
#include <set>
#include <thread>

#include "server_fixture.h"
#include "server_process.h"

namespace gstest {
namespace {

// Buys categories from several threads against a real server process, kills that process while
// purchases are in flight, then starts a second one on the same data directory and compares what
// it reports as owned with what was answered. The phases must run in this order: the database is
// seeded before the first server starts, and the first ServerProcess leaves its scope before the
// second opens the directory. Buyers and killer share `answered` under a mutex, and that list is
// what the restarted server is held to.
TEST(Durability, KillNineDuringPurchasesLosesNoAnsweredPurchase) {
    // A write to a socket whose peer was killed raises SIGPIPE, which by default ends the test
    // process; ignored, the write just fails.
    signal(SIGPIPE, SIG_IGN);
    auto dir = makeTempDir("kill9");
    gs::Config config;
    config.dataDir = dir.string();
    const int categories = 3000;
    const int buyers = 4;
    std::vector<std::int64_t> ids;
    {
        // The handle lives only in this block, so it is gone before the server process opens the
        // same database.
        auto db = gs::openSqlite(config.databasePath(), 1);
        gs::migrate(*db);
        gs::Admin admin(config, *db);
        for (int i = 0; i < categories; ++i)
            ids.push_back(admin.ensureCategory(numbered("C", i), 1));
    }
    std::string token;
    std::vector<std::int64_t> answered;
    {
        ServerProcess server({"--data-dir", dir.string()});
        httplib::Client c("127.0.0.1", server.port());
        auto reg = c.Post(("/api/Api.php?action=reg&token=" + kAppToken).c_str(),
                          R"({"email":"k@example.com","password":"pw","languages":"en"})",
                          "application/json");
        ASSERT_TRUE(reg);
        token = Json::parse(reg->body)["result"]["value"];
        {
            auto db = gs::openSqlite(config.databasePath(), 1);
            db->transaction(gs::TxKind::Write, [&](gs::Tx& tx) {
                // At price 1 even all 3000 categories cost 3000 coins, so no purchase can fail for
                // lack of money.
                tx.exec("UPDATE users SET money = 100000 WHERE email = 'k@example.com'");
            });
        }
        // Several buyers keep purchases in flight; the kill comes once a good number were
        // answered, so it always lands in the middle of the stream.
        std::atomic<bool> killed{false};
        std::atomic<int> next{0};
        std::mutex mu;
        std::vector<std::thread> threads;
        for (int b = 0; b < buyers; ++b) {
            threads.emplace_back([&] {
                httplib::Client bc("127.0.0.1", server.port());
                // The atomic counter gives out each index once, so no two buyers ask for the same
                // category.
                for (int i = next++; i < categories && !killed; i = next++) {
                    // Price 1, not 0: the sign-in window must not turn these into replays.
                    Json body = {{"token", token},
                                 {"catalog_id_array", {std::to_string(ids[i])}},
                                 {"catalog_price", 1}};
                    auto r = bc.Post(("/api/Api.php?action=buyCatalog&token=" + kAppToken).c_str(),
                                     body.dump(), "application/json");
                    // A request cut off by the kill has no reply to look at; only an explicit true
                    // counts as answered.
                    if (r && r->status == 200 && Json::parse(r->body)["result"] == true) {
                        std::lock_guard lock(mu);
                        answered.push_back(ids[i]);
                    }
                }
            });
        }
        std::thread killer([&] {
            for (;;) {
                {
                    std::lock_guard lock(mu);
                    if (answered.size() >= 100) break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            server.kill9();
            // Keeps the buyers from running through the remaining ids against a dead port.
            killed = true;
        });
        for (auto& t : threads) t.join();
        killer.join();
    }
    ASSERT_GT(answered.size(), 0u);
    ASSERT_LT(answered.size(), static_cast<std::size_t>(categories))
        << "the kill came too late to test anything";

    ServerProcess again({"--data-dir", dir.string()});
    httplib::Client c("127.0.0.1", again.port());
    auto list = c.Post(("/api/Api.php?action=getListCatalog&token=" + kAppToken).c_str(),
                       Json{{"language", "en"}, {"token", token}}.dump(), "application/json");
    ASSERT_TRUE(list);
    std::set<std::string> owned;
    Json cats = Json::parse(list->body);
    for (const auto& cat : cats["result"])
        if (cat["isBuy"] == true) owned.insert(cat["id"].get<std::string>());
    for (auto id : answered) EXPECT_TRUE(owned.count(std::to_string(id))) << "lost purchase " << id;
    // At most the purchases in flight at the kill may have been stored without their answer.
    EXPECT_LE(owned.size(), answered.size() + buyers);
    auto info = c.Post(("/api/Api.php?action=getInfoTokenGlobal&token=" + kAppToken).c_str(),
                       Json{{"token", token}}.dump(), "application/json");
    ASSERT_TRUE(info);
    // Coins and ownership must have been stored together: with 103 categories owned, the balance
    // must read 99897.
    EXPECT_EQ(Json::parse(info->body)["result"]["money"].get<std::int64_t>(),
              100000 - static_cast<std::int64_t>(owned.size()));
    // The process has to end before its data directory is deleted.
    again.stop();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace gstest
