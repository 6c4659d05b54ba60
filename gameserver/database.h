#pragma once
// One small SQL interface with two engines behind it, so the game rules are written once.
// Statements use "?" placeholders; the PostgreSQL engine rewrites them to $1, $2, ...
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace gs {

using Value = std::variant<std::nullptr_t, std::int64_t, std::string>;

struct Row {
    std::vector<std::optional<std::string>> cells;
    bool isNull(std::size_t i) const { return !cells.at(i).has_value(); }
    std::string text(std::size_t i) const { return cells.at(i).value_or(""); }
    std::int64_t integer(std::size_t i) const;
    double real(std::size_t i) const;
};
using Rows = std::vector<Row>;

class Tx {
  public:
    virtual ~Tx() = default;
    virtual Rows query(const std::string& sql, const std::vector<Value>& params = {}) = 0;
    void exec(const std::string& sql, const std::vector<Value>& params = {}) { query(sql, params); }
    std::optional<Row> one(const std::string& sql, const std::vector<Value>& params = {});
    // Holds a lock named by key until the transaction ends. Counter transactions rely on it
    // for their consistency; SQLite needs nothing, its writers run one at a time.
    virtual void lockKey(const std::string& key) { (void)key; }
};

// Counter: a short write whose check-then-insert is kept consistent by lockKey rather than
// by serialisable isolation, so a crowd of requests on one key queues instead of failing
// and retrying (PostgreSQL runs it READ COMMITTED: each statement after the lock sees every
// commit made before it).
enum class TxKind { Read, Write, Counter };

// Raised when a transaction lost a race with another one and may simply be run again.
class RetryableError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Database {
  public:
    virtual ~Database() = default;
    // Runs fn inside one transaction; commits when fn returns, rolls back when it throws.
    // Write transactions take the write lock up front (SQLite) or run serialisable and are
    // retried on serialisation failures (PostgreSQL), so fn must not have outside effects.
    virtual void transaction(TxKind kind, const std::function<void(Tx&)>& fn) = 0;
    virtual std::string engineName() const = 0;
    // Schema steps, oldest first; step i brings the schema to version i + 1.
    virtual std::vector<std::string> migrationSteps() const = 0;
};

// Applies the schema steps not yet recorded in schema_version. Returns the version reached.
int migrate(Database& db);

std::unique_ptr<Database> openSqlite(const std::string& path, int poolSize);
std::unique_ptr<Database> openPostgres(const std::string& connectionString, int poolSize);

}  // namespace gs
