// The same rules on PostgreSQL, on a throwaway cluster started for these tests.
#include <cstdlib>
#include <thread>

#include "pg_cluster.h"
#include "server_process.h"

namespace gstest {
namespace {

TEST_F(OnPostgres, MigratesFromEmptyAndAgainIsANoOp) {
    EXPECT_EQ(gs::migrate(*db), static_cast<int>(db->migrationSteps().size()));
    db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
        // One row per step is expected, so a step recorded twice would push the count above the
        // number of steps.
        EXPECT_EQ(tx.one("SELECT COUNT(*) FROM schema_version")->integer(0),
                  static_cast<std::int64_t>(db->migrationSteps().size()));
    });
}

TEST_F(OnPostgres, CatalogueBuyAndAcknowledge) {
    std::int64_t paid = category("Paid", 30);
    std::string token = settledPlayer("pg@example.com");
    // 31 is one coin more than the price, so the purchase leaves 1 and the later removals have a
    // remainder to be tested against.
    setBalance("pg@example.com", 31);
    Reply cats = post("getListCatalog", {{"language", "en"}, {"token", token}});
    ASSERT_EQ(cats.result().size(), 1u);
    EXPECT_EQ(cats.result()[0]["id"], std::to_string(paid));
    // An offer of 29 for a category that costs 30 is refused although the player could pay it. It
    // must also take no coins, or the next purchase would fail.
    EXPECT_EQ(post("buyCatalog", {{"token", token},
                                  {"catalog_id_array", {std::to_string(paid)}},
                                  {"catalog_price", 29}})
                  .result(),
              false);
    EXPECT_EQ(post("buyCatalog", {{"token", token},
                                  {"catalog_id_array", {std::to_string(paid)}},
                                  {"catalog_price", 30}})
                  .result(),
              true);
    // The balance is 31 - 30 = 1 by now. Removing 30, and then 2, asks for more than there is:
    // both answers are the unchanged balance, not a negative one.
    EXPECT_EQ(post("addMoney", {{"token", token}, {"action", "remove"}, {"count", 30}}).result(),
              1);
    EXPECT_EQ(post("addMoney", {{"token", token}, {"action", "remove"}, {"count", 2}}).result(), 1);
    EXPECT_EQ(
        post("login", {{"email", "pg@example.com"}, {"password", "secret-1"}, {"languages", "en"}})
            .result()["result"],
        true);
}

TEST_F(OnPostgres, ParallelBuysWithBalanceForOne) {
    const int n = 12;
    std::vector<std::int64_t> cats;
    // Each thread gets a category of its own, so no purchase can be refused as a repeat; only the
    // balance of 40, enough for one, decides.
    for (int i = 0; i < n; ++i) cats.push_back(category(numbered("Race ", i), 40, 0));
    std::string token = settledPlayer("race@example.com");
    setBalance("race@example.com", 40);
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        // i is copied because the loop goes on changing it, while cats is shared by reference and
        // stays unchanged until the threads are joined. Each thread opens its own connection so
        // that the requests can overlap.
        threads.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", server->port());
            Json body = {{"token", token},
                         {"catalog_id_array", {std::to_string(cats[i])}},
                         {"catalog_price", 40}};
            auto r = c.Post(path("buyCatalog").c_str(), body.dump(), "application/json");
            if (r && r->status == 200 && Json::parse(r->body)["result"] == true) ++succeeded;
        });
    }
    for (auto& t : threads) t.join();
    // Two successes would mean that two transactions both read the balance of 40 before either had
    // lowered it.
    EXPECT_EQ(succeeded.load(), 1);
    EXPECT_EQ(balanceOf(token), 0);
}

TEST_F(OnPostgres, TwoServerProcessesServeOnePlayerConsistently) {
    std::vector<std::int64_t> cats;
    for (int i = 0; i < 10; ++i) cats.push_back(category(numbered("Shared ", i), 10, 0));
    std::string token = settledPlayer("shared@example.com");
    // The fixture's own server stops so that only the two child processes serve the player; the
    // test keeps using db directly to prepare and check the data.
    server->stop();
    setBalance("shared@example.com", 50);
    // The child processes run on the real clock; close the sign-in window for them too.
    db->transaction(gs::TxKind::Write, [&](gs::Tx& tx) {
        tx.exec("UPDATE sessions SET sync_until = 0, merge_used = 1");
    });
    ServerProcess a({"--data-dir", dir.string(), "--db", conn_});
    ServerProcess b({"--data-dir", dir.string(), "--db", conn_});
    std::atomic<int> bought{0};
    std::atomic<int> rewards{0};
    // Starting at 0 or 1 and stepping by 2, one worker takes the even categories and the other the
    // odd ones. The player's balance is thus what they contend for, not a category.
    auto worker = [&](int port, int first) {
        httplib::Client c("127.0.0.1", port);
        for (int i = first; i < 10; i += 2) {
            Json buyBody = {{"token", token},
                            {"catalog_id_array", {std::to_string(cats[i])}},
                            {"catalog_price", 10}};
            auto r = c.Post(path("buyCatalog").c_str(), buyBody.dump(), "application/json");
            if (r && r->status == 200 && Json::parse(r->body)["result"] == true) ++bought;
            Json add = {{"token", token}, {"action", "add"}, {"count", 2}};
            auto m = c.Post(path("addMoney").c_str(), add.dump(), "application/json");
            if (m && m->status == 200 && Json::parse(m->body)["result"].is_number_integer())
                ++rewards;
        }
    };
    std::thread ta(worker, a.port(), 0), tb(worker, b.port(), 1);
    ta.join();
    tb.join();
    // Every reward must be credited, whether or not the purchase before it succeeded.
    EXPECT_EQ(rewards.load(), 10);
    // 50 coins and +2 after each attempt: purchases stop only for lack of coins, never go below 0.
    httplib::Client ca("127.0.0.1", a.port()), cb("127.0.0.1", b.port());
    auto infoA = ca.Post(path("getInfoTokenGlobal").c_str(), Json{{"token", token}}.dump(),
                         "application/json");
    auto infoB = cb.Post(path("getInfoTokenGlobal").c_str(), Json{{"token", token}}.dump(),
                         "application/json");
    ASSERT_TRUE(infoA && infoB);
    EXPECT_EQ(infoA->body, infoB->body) << "both processes see one balance";
    std::int64_t money = Json::parse(infoA->body)["result"]["money"];
    // The 50 coins and ten rewards of 2 make 70, enough for at most seven purchases: with 7 bought
    // the money is 0. A lost update in either process would break the equation.
    EXPECT_EQ(money, 50 + 20 - 10 * bought.load());
    EXPECT_GE(money, 0);
    std::int64_t owned = 0, ledger = 0;
    db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
        owned = tx.one("SELECT COUNT(*) FROM owned_categories")->integer(0);
        ledger = tx.one("SELECT COALESCE(SUM(delta), 0) FROM ledger")->integer(0);
    });
    EXPECT_EQ(owned, bought.load());
    // The starting 50 from setBalance() is not part of this sum, so the ledger is the money minus
    // 50: with 7 purchases, 20 - 70 = -50.
    EXPECT_EQ(ledger, 20 - 10 * bought.load());
}

TEST_F(OnPostgres, LoginThrottleHoldsAcrossServerProcesses) {
    registerPlayer("throttle@example.com", "right");
    server->stop();
    ServerProcess a({"--data-dir", dir.string(), "--db", conn_});
    ServerProcess b({"--data-dir", dir.string(), "--db", conn_});
    auto login = [&](int port, const std::string& password) {
        httplib::Client c("127.0.0.1", port);
        Json body = {
            {"email", "throttle@example.com"}, {"password", password}, {"languages", "en"}};
        auto r = c.Post(path("login").c_str(), body.dump(), "application/json");
        return r ? Json::parse(r->body)["result"] : Json();
    };
    // Failures alternate between the processes, so each sees only about half of them. The limit is
    // reached only if the count is kept in the shared database.
    for (int i = 0; i < config.loginFailuresPerAccount; ++i)
        EXPECT_EQ(login(i % 2 ? a.port() : b.port(), "wrong")["errorType"], "wrong_credentials");
    // Even the right password is refused now, and by both processes, whichever of them took the
    // last failure.
    EXPECT_EQ(login(a.port(), "right")["errorType"], "too_many_attempts");
    EXPECT_EQ(login(b.port(), "right")["errorType"], "too_many_attempts");
}

}  // namespace
}  // namespace gstest
