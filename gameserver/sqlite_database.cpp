// SQLite engine: one file in the data directory, WAL so readers never wait for the writer,
// busy_timeout so concurrent writers queue instead of failing, BEGIN IMMEDIATE for writes so
// a balance check and its update can never interleave with another writer.
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>

#include "database.h"
#include "schema.h"

namespace gs {
namespace {

class SqliteTx : public Tx {
  public:
    explicit SqliteTx(sqlite3* db) : db_(db) {}
    Rows query(const std::string& sql, const std::vector<Value>& params) override {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db_));
        struct Finalizer {
            sqlite3_stmt* s;
            ~Finalizer() { sqlite3_finalize(s); }
        } fin{st};
        for (std::size_t i = 0; i < params.size(); ++i) {
            int idx = static_cast<int>(i + 1);
            const Value& v = params[i];
            if (std::holds_alternative<std::nullptr_t>(v))
                sqlite3_bind_null(st, idx);
            else if (auto* n = std::get_if<std::int64_t>(&v))
                sqlite3_bind_int64(st, idx, *n);
            else {
                const auto& s = std::get<std::string>(v);
                sqlite3_bind_text(st, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            }
        }
        Rows rows;
        for (;;) {
            int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                std::string msg = std::string("sqlite step: ") + sqlite3_errmsg(db_);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) throw RetryableError(msg);
                throw std::runtime_error(msg);
            }
            Row row;
            int n = sqlite3_column_count(st);
            row.cells.reserve(static_cast<std::size_t>(n));
            for (int c = 0; c < n; ++c) {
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
    sqlite3* db_;
};

void execRaw(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        int code = sqlite3_errcode(db);
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) throw RetryableError(msg);
        throw std::runtime_error("sqlite: " + msg);
    }
}

class SqliteDatabase : public Database {
  public:
    SqliteDatabase(const std::string& path, int poolSize) {
        if (poolSize < 1) poolSize = 1;
        for (int i = 0; i < poolSize; ++i) {
            sqlite3* db = nullptr;
            int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
            if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
                std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
                sqlite3_close(db);
                closeAll();
                throw std::runtime_error("cannot open database " + path + ": " + msg);
            }
            sqlite3_busy_timeout(db, 10000);
            execRaw(db, "PRAGMA journal_mode=WAL");
            // FULL: an answered purchase must survive a power cut, not only a killed process.
            execRaw(db, "PRAGMA synchronous=FULL");
            execRaw(db, "PRAGMA foreign_keys=ON");
            free_.push_back(db);
            all_.push_back(db);
        }
    }
    ~SqliteDatabase() override { closeAll(); }

    void transaction(TxKind kind, const std::function<void(Tx&)>& fn) override {
        sqlite3* db = acquire();
        struct Releaser {
            SqliteDatabase* self;
            sqlite3* db;
            ~Releaser() { self->release(db); }
        } rel{this, db};
        for (int attempt = 0;; ++attempt) {
            try {
                execRaw(db, kind == TxKind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
                try {
                    SqliteTx tx(db);
                    fn(tx);
                    execRaw(db, "COMMIT");
                    return;
                } catch (...) {
                    if (!sqlite3_get_autocommit(db))
                        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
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
    sqlite3* acquire() {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return !free_.empty(); });
        sqlite3* db = free_.back();
        free_.pop_back();
        return db;
    }
    void release(sqlite3* db) {
        {
            std::lock_guard lock(mu_);
            free_.push_back(db);
        }
        cv_.notify_one();
    }
    void closeAll() {
        for (auto* db : all_) sqlite3_close(db);
        all_.clear();
        free_.clear();
    }

    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<sqlite3*> free_;
    std::vector<sqlite3*> all_;
};

}  // namespace

std::unique_ptr<Database> openSqlite(const std::string& path, int poolSize) {
    return std::make_unique<SqliteDatabase>(path, poolSize);
}

}  // namespace gs
