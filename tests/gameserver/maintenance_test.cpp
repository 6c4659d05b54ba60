// Pruning on both engines: old rows go, and the ledger still adds up to every balance.
#include "admin_maintenance.h"
#include "pg_cluster.h"

namespace gstest {
namespace {

template <class Engine>
class Pruning : public Engine {};
using Engines = ::testing::Types<ServerFixture, OnPostgres>;
TYPED_TEST_SUITE(Pruning, Engines);

TYPED_TEST(Pruning, KeepsTheLedgerEqualToTheBalancesAndLiveSessions) {
    auto& t = *this;
    t.config.sessionIdleSeconds = 5 * 86400;
    t.config.ledgerKeepSeconds = 10 * 86400;
    t.config.outboxKeepSeconds = 10 * 86400;
    std::int64_t paid = t.category("Paid", 30, 0);
    std::string a = t.settledPlayer("a@example.com");
    std::string b = t.settledPlayer("b@example.com");
    std::string idle = t.settledPlayer("idle@example.com");
    t.post("recovery", {{"email", "a@example.com"}, {"languages", "en"}});
    auto add = [&](const std::string& token, int count) {
        return t.post("addMoney", {{"token", token}, {"action", "add"}, {"count", count}}).result();
    };
    for (int day = 0; day < 30; ++day) {
        add(a, 40);
        add(b, 20);
        if (day == 3)
            t.post("buyCatalog", {{"token", a},
                                  {"catalog_id_array", {std::to_string(paid)}},
                                  {"catalog_price", 30}});
        if (day == 4) t.post("addMoney", {{"token", b}, {"action", "remove"}, {"count", 15}});
        t.clock += 86400;
    }
    // Today's rewards up to the day's cap: pruning must not hand the day's allowance back.
    for (std::int64_t earned = 0; earned + 50 <= t.config.maxAddPerDay; earned += 50) add(a, 50);
    const std::int64_t aBefore = t.balanceOf(a);

    auto counts = [&] {
        std::map<std::string, std::int64_t> n;
        t.db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
            for (const char* table : {"ledger", "sessions", "outbox", "recovery_codes"})
                n[table] = tx.one(std::string("SELECT COUNT(*) FROM ") + table)->integer(0);
            auto mismatched = tx.one(
                "SELECT COUNT(*) FROM users u WHERE u.money <> (SELECT COALESCE(SUM(l.delta), 0) "
                "FROM ledger l WHERE l.user_id = u.id)");
            n["mismatched"] = mismatched->integer(0);
        });
        return n;
    };
    auto before = counts();
    ASSERT_EQ(before["mismatched"], 0);
    gs::PruneReport report = gs::Maintenance(t.config, *t.db).prune(t.clock);
    auto after = counts();

    EXPECT_EQ(after["mismatched"], 0) << "every balance still equals its ledger";
    EXPECT_LT(after["ledger"], before["ledger"]);
    EXPECT_EQ(report.ledgerRows, 2 * 20 + 2) << "20 days of rewards each, a purchase and a spend";
    EXPECT_EQ(report.sessions, 1);
    EXPECT_EQ(after["sessions"], 2);
    EXPECT_EQ(after["outbox"], 0);
    EXPECT_EQ(after["recovery_codes"], 0);
    EXPECT_EQ(t.balanceOf(a), aBefore);
    EXPECT_EQ(add(a, 50), aBefore) << "the day's cap still holds";
    EXPECT_EQ(t.post("getInfoTokenGlobal", {{"token", idle}}).result(), false);
    t.db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
        EXPECT_EQ(
            tx.one("SELECT COUNT(*) FROM ledger WHERE reason = 'carried forward'")->integer(0), 2);
    });

    // Again at once: nothing more to fold, and nothing changes.
    gs::PruneReport again = gs::Maintenance(t.config, *t.db).prune(t.clock);
    EXPECT_EQ(again.ledgerRows, 0);
    EXPECT_EQ(counts(), after);

    // Days later the rows that were kept have aged too: the carried row, the oldest of each
    // ledger, holds the balance after the newest row it folds, which is its own delta.
    t.clock += 3 * 86400;
    gs::PruneReport later = gs::Maintenance(t.config, *t.db).prune(t.clock);
    EXPECT_GT(later.ledgerRows, 0);
    EXPECT_EQ(counts()["mismatched"], 0);
    t.db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
        auto rows =
            tx.query("SELECT delta, balance_after FROM ledger WHERE reason = 'carried forward'");
        EXPECT_EQ(rows.size(), 2u);
        for (const auto& r : rows) EXPECT_EQ(r.integer(1), r.integer(0));
    });
}

}  // namespace
}  // namespace gstest
