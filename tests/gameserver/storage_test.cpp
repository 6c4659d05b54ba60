// Schema migrations on SQLite: from empty, idempotent, and refusing a newer schema.
#include "server_fixture.h"

namespace gstest {
namespace {

TEST(SqliteStorage, MigratesFromEmptyOnceAndRefusesANewerSchema) {
    auto dir = makeTempDir("migrate");
    std::string file = (dir / "db.sqlite").string();
    {
        auto db = gs::openSqlite(file, 2);
        const int latest = static_cast<int>(db->migrationSteps().size());
        EXPECT_EQ(gs::migrate(*db), latest);
        EXPECT_EQ(gs::migrate(*db), latest);
        db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
            EXPECT_EQ(tx.one("SELECT COUNT(*) FROM schema_version")->integer(0), latest);
            EXPECT_EQ(tx.one("PRAGMA journal_mode")->text(0), "wal");
        });
        db->transaction(gs::TxKind::Write, [&](gs::Tx& tx) {
            tx.exec("INSERT INTO schema_version (version) VALUES (?)", {std::int64_t{latest + 1}});
        });
    }
    auto db = gs::openSqlite(file, 1);
    EXPECT_THROW(gs::migrate(*db), std::runtime_error);
    std::filesystem::remove_all(dir);
}

TEST(SqliteStorage, AFailedTransactionLeavesNothingBehind) {
    auto dir = makeTempDir("rollback");
    auto db = gs::openSqlite((dir / "db.sqlite").string(), 1);
    gs::migrate(*db);
    EXPECT_THROW(
        db->transaction(
            gs::TxKind::Write,
            [&](gs::Tx& tx) {
                tx.exec("INSERT INTO users (email, money, created_at) VALUES ('a@b.c', 5, 0)");
                tx.exec("UPDATE users SET money = -1");  // violates the balance check
            }),
        std::runtime_error);
    db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
        EXPECT_EQ(tx.one("SELECT COUNT(*) FROM users")->integer(0), 0);
    });
    db.reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace gstest
