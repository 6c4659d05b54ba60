// Schema migrations on SQLite: from empty, idempotent, and refusing a newer schema.
#include "rate_limiter.h"
#include "server_fixture.h"

namespace gstest {
namespace {

// The first handle lives in an inner block, so the refusal at the end is tested on what the file
// holds and not on state kept in memory.
TEST(SqliteStorage, MigratesFromEmptyOnceAndRefusesANewerSchema) {
    auto dir = makeTempDir("migrate");
    std::string file = (dir / "db.sqlite").string();
    {
        auto db = gs::openSqlite(file, 2);
        const int latest = static_cast<int>(db->migrationSteps().size());
        EXPECT_EQ(gs::migrate(*db), latest);
        // A second run returns the same number but must apply nothing.
        EXPECT_EQ(gs::migrate(*db), latest);
        db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
            // One row is kept per applied step, so a step recorded twice would push the count
            // above latest.
            EXPECT_EQ(tx.one("SELECT COUNT(*) FROM schema_version")->integer(0), latest);
            EXPECT_EQ(tx.one("PRAGMA journal_mode")->text(0), "wal");
        });
        db->transaction(gs::TxKind::Write, [&](gs::Tx& tx) {
            // Poses as a newer release: with three known steps, this row claims version 4.
            tx.exec("INSERT INTO schema_version (version) VALUES (?)", {std::int64_t{latest + 1}});
        });
    }
    auto db = gs::openSqlite(file, 1);
    EXPECT_THROW(gs::migrate(*db), std::runtime_error);
    std::filesystem::remove_all(dir);
}

// Presents only the first schema steps, as a server of an earlier release would have.
class EarlierSchema : public gs::Database {
  public:
    // Only a reference is kept, so the wrapped database must outlive this object.
    EarlierSchema(gs::Database& inner, std::size_t steps) : inner_(inner), steps_(steps) {}
    void transaction(gs::TxKind k, const std::function<void(gs::Tx&)>& fn) override {
        // Work goes to the real database, so steps applied through one wrapper are still there for
        // the next, longer one.
        inner_.transaction(k, fn);
    }
    std::string engineName() const override { return inner_.engineName(); }
    std::vector<std::string> migrationSteps() const override {
        auto all = inner_.migrationSteps();
        // The count must not exceed the real number of steps, since resize would then pad the list
        // with empty statements.
        all.resize(steps_);
        return all;
    }

  private:
    gs::Database& inner_;
    std::size_t steps_;
};

// Climbs one database through one step, two steps and then all of them, adding rows in between as
// each release would have left them.
TEST(SqliteStorage, UpgradesAnOlderSchemaKeepingItsData) {
    auto dir = makeTempDir("upgrade");
    auto db = gs::openSqlite((dir / "db.sqlite").string(), 1);
    EarlierSchema first(*db, 1);
    ASSERT_EQ(gs::migrate(first), 1);
    db->transaction(gs::TxKind::Write, [&](gs::Tx& tx) {
        tx.exec("INSERT INTO users (email, money, created_at) VALUES ('old@example.com', 7, 0)");
        // Signed in long ago and playing since: last_seen was written only by setTokenGlobal.
        tx.exec(
            "INSERT INTO sessions (token_hash, user_id, created_at, sync_until, last_seen) "
            "SELECT 'h', id, 5, 5, 5 FROM users");
    });
    EarlierSchema second(*db, 2);
    ASSERT_EQ(gs::migrate(second), 2);
    // A failed sign-in counted by the second release still counts after the upgrade.
    db->transaction(gs::TxKind::Write, [&](gs::Tx& tx) {
        // Stored under the hash, while the check below passes the plain key; the row is found only
        // if both go through the same hashing.
        tx.exec("INSERT INTO login_failures (key_hash, at) VALUES (?, 100)",
                {gs::RateLimiter::keyHash("login-account:old@example.com")});
    });
    // Without a third step the last migrate would have nothing to upgrade.
    ASSERT_GE(db->migrationSteps().size(), 3u);
    EXPECT_EQ(gs::migrate(*db), static_cast<int>(db->migrationSteps().size()));
    db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
        EXPECT_EQ(tx.one("SELECT money FROM users WHERE email = 'old@example.com'")->integer(0), 7);
        EXPECT_EQ(gs::RateLimiter::used(tx, "login-account:old@example.com", 1000, 150), 1);
        // The row went in with last_seen 5, so a value this large must come from a migration step.
        EXPECT_GT(tx.one("SELECT last_seen FROM sessions")->integer(0), 1700000000)
            << "a live session is not ended by the upgrade for want of a last use";
    });
    // Closes the database before its directory goes; the two wrappers now refer to nothing and
    // must not be used.
    db.reset();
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
                // Valid by itself, so without a rollback the count below would be 1.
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
