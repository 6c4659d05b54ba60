// SQLite engine: one file in the data directory, WAL so readers never wait for the writer,
// busy_timeout so concurrent writers queue instead of failing, BEGIN IMMEDIATE for writes so
// a balance check and its update can never interleave with another writer.
#include <sqlite3.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "database.h"
#include "schema.h"

namespace gs {
namespace {

// SQLite keeps only the latest error of a connection, so call this before anything else touches
// db. Busy and locked become RetryableError, which transaction() catches to try again; other codes
// end the call.
[[noreturn]] void fail(sqlite3* db, const char* what) {
    int code = sqlite3_errcode(db);
    std::string msg = std::string(what) + ": " + sqlite3_errmsg(db);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) throw RetryableError(msg);
    throw std::runtime_error(msg);
}

// One connection and its prepared statements. The server's statements are few and fixed, so
// they are kept for the connection's life instead of being parsed on every request.
struct Conn {
    sqlite3* db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements;

    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    ~Conn() {
        for (auto& [sql, st] : statements) sqlite3_finalize(st);
        sqlite3_close(db);
    }
    // The statement and whether it stays cached (schema statements are not).
    std::pair<sqlite3_stmt*, bool> prepare(const std::string& sql) {
        if (auto it = statements.find(sql); it != statements.end()) return {it->second, true};
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) !=
            SQLITE_OK)
            fail(db, "sqlite prepare");
        // Once 512 statements are cached, further ones are compiled for a single use. The caller
        // must obey the returned flag: reset a kept statement, finalize any other.
        bool keep = statements.size() < 512 && sql.find("CREATE ") == std::string::npos &&
                    sql.find("schema_version") == std::string::npos;
        if (keep) statements.emplace(sql, st);
        return {st, keep};
    }
    void run(const std::string& sql) {
        auto [st, keep] = prepare(sql);
        int rc = sqlite3_step(st);
        if (keep)
            sqlite3_reset(st);
        else
            sqlite3_finalize(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) fail(db, "sqlite");
    }
};

class SqliteTx : public Tx {
  public:
    explicit SqliteTx(Conn& c) : conn_(c) {}
    Rows query(const std::string& sql, const std::vector<Value>& params) override {
        auto [st, keep] = conn_.prepare(sql);
        // Runs on every way out, also when a step throws. A cached statement left unreset would
        // hold its read open and resume midway at its next use, and reset alone keeps the old
        // bindings.
        struct Release {
            sqlite3_stmt* s;
            bool keep;
            ~Release() {
                if (keep) {
                    sqlite3_reset(s);
                    sqlite3_clear_bindings(s);
                } else {
                    sqlite3_finalize(s);
                }
            }
        } release{st, keep};
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite numbers parameters from 1, so params[0] binds to the first placeholder.
            int idx = static_cast<int>(i + 1);
            const Value& v = params[i];
            if (std::holds_alternative<std::nullptr_t>(v)) {
                sqlite3_bind_null(st, idx);
            } else if (auto* n = std::get_if<std::int64_t>(&v)) {
                sqlite3_bind_int64(st, idx, *n);
            } else {
                const auto& s = std::get<std::string>(v);
                // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
                sqlite3_bind_text(st, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            }
        }
        Rows rows;
        for (;;) {
            int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail(conn_.db, "sqlite step");
            Row row;
            int n = sqlite3_column_count(st);
            row.cells.reserve(static_cast<std::size_t>(n));
            for (int c = 0; c < n; ++c) {
                // Ask for the type before the text: sqlite3_column_text may convert the value,
                // after which its type is undefined. Every non-null cell becomes text, so the
                // integer 42 arrives as "42".
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    row.cells.emplace_back(std::nullopt);
                } else {
                    const auto* t = sqlite3_column_text(st, c);
                    row.cells.emplace_back(
                        std::string(reinterpret_cast<const char*>(t),
                                    static_cast<std::size_t>(sqlite3_column_bytes(st, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

  private:
    Conn& conn_;
};

// A fixed pool of connections. all_ owns them, free_ lists those not lent out, and a transaction
// keeps one to itself from start to end. That exclusivity is what permits SQLITE_OPEN_NOMUTEX,
// which forbids two threads on one connection at the same time.
class SqliteDatabase : public Database {
  public:
    SqliteDatabase(const std::string& path, int poolSize) {
        if (poolSize < 1) poolSize = 1;
        for (int i = 0; i < poolSize; ++i) {
            auto c = std::make_unique<Conn>();
            int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
            // A failed open usually still yields a handle, which holds the message and is closed
            // by Conn's destructor.
            if (sqlite3_open_v2(path.c_str(), &c->db, flags, nullptr) != SQLITE_OK) {
                std::string msg = c->db ? sqlite3_errmsg(c->db) : "out of memory";
                throw std::runtime_error("cannot open database " + path + ": " + msg);
            }
            sqlite3_busy_timeout(c->db, 10000);
            c->run("PRAGMA journal_mode=WAL");
            // FULL: an answered purchase must survive a power cut, not only a killed process.
            c->run("PRAGMA synchronous=FULL");
            // SQLite's foreign key setting belongs to the connection, so each one in the pool
            // needs it.
            c->run("PRAGMA foreign_keys=ON");
            free_.push_back(c.get());
            all_.push_back(std::move(c));
        }
    }

    // Runs fn and commits, or rolls back and rethrows. On RetryableError it starts over, up to six
    // attempts (0 to 5), so fn may run several times and must reset whatever it changes outside
    // the database. fn must not start another transaction here: with a pool of one it would wait
    // for the connection its own caller holds.
    void transaction(TxKind kind, const std::function<void(Tx&)>& fn) override {
        Conn* c = acquire();
        struct Releaser {
            SqliteDatabase* self;
            Conn* c;
            ~Releaser() { self->release(c); }
        } rel{this, c};
        for (int attempt = 0;; ++attempt) {
            try {
                c->run(kind == TxKind::Read ? "BEGIN" : "BEGIN IMMEDIATE");
                try {
                    SqliteTx tx(*c);
                    fn(tx);
                    c->run("COMMIT");
                    return;
                } catch (...) {
                    // SQLite rolls back by itself on some errors and is then in autocommit mode
                    // again, where a ROLLBACK would itself fail.
                    if (!sqlite3_get_autocommit(c->db))
                        sqlite3_exec(c->db, "ROLLBACK", nullptr, nullptr, nullptr);
                    throw;
                }
            } catch (const RetryableError&) {
                if (attempt >= 5) throw;
            }
        }
    }
    std::string engineName() const override { return "sqlite"; }
    std::vector<std::string> migrationSteps() const override { return schemaSteps(false); }

  private:
    Conn* acquire() {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return !free_.empty(); });
        // Takes the connection returned last.
        Conn* c = free_.back();
        free_.pop_back();
        return c;
    }
    void release(Conn* c) {
        {
            std::lock_guard lock(mu_);
            free_.push_back(c);
        }
        cv_.notify_one();
    }

    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Conn*> free_;
    std::vector<std::unique_ptr<Conn>> all_;
};

}  // namespace

std::unique_ptr<Database> openSqlite(const std::string& path, int poolSize) {
    return std::make_unique<SqliteDatabase>(path, poolSize);
}

}  // namespace gs
