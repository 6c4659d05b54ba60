// PostgreSQL engine: several server processes share one database. Writes run SERIALIZABLE, so
// the balance rules hold across processes; a transaction that loses a race is run again.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pqxx/pqxx>
#include <random>
#include <thread>

#include "database.h"
#include "schema.h"

namespace gs {
namespace {

// "?" placeholders become $1, $2, ...; the statements never hold a "?" inside a literal.
std::string numberPlaceholders(const std::string& sql) {
    // Numbers count up from 1 in reading order: "a = ? AND b > ?" becomes "a = $1 AND b > $2". The
    // parameters must therefore be listed in the order their question marks appear.
    std::string out;
    out.reserve(sql.size() + 16);
    int n = 0;
    for (char c : sql) {
        if (c == '?') {
            out.push_back('$');
            out.append(std::to_string(++n));
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Runs statements on a transaction it only borrows. It neither commits nor rolls back;
// PgDatabase::transaction does that and keeps the transaction alive longer than this object.
class PgTx : public Tx {
  public:
    explicit PgTx(pqxx::transaction_base& w) : w_(w) {}
    Rows query(const std::string& sql, const std::vector<Value>& params) override {
        // Sized once and never grown, because ptrs points into these strings and a reallocation
        // could move them. Text parameters are not copied: their pointers lead straight into
        // params. A value that is neither integer nor string keeps its null pointer and is sent as
        // SQL NULL.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> ptrs(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (auto* n = std::get_if<std::int64_t>(&params[i])) {
                texts[i] = std::to_string(*n);
                ptrs[i] = texts[i].c_str();
            } else if (auto* s = std::get_if<std::string>(&params[i])) {
                ptrs[i] = s->c_str();
            }
        }
        pqxx::result r =
            w_.exec_params(numberPlaceholders(sql), pqxx::prepare::make_dynamic_params(ptrs));
        Rows rows;
        rows.reserve(r.size());
        for (const auto& pr : r) {
            Row row;
            row.cells.reserve(pr.size());
            for (const auto& f : pr) {
                // A NULL cell stays distinct from an empty string. Other values are kept as the
                // text the server sent, numbers included.
                if (f.is_null())
                    row.cells.emplace_back(std::nullopt);
                else
                    row.cells.emplace_back(std::string(f.c_str(), f.size()));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // The lock belongs to the transaction and is released by its commit or rollback, so there is
    // no unlock call. Two keys with the same hash would merely wait for each other. Processes
    // sharing the database must use the same seed, or they would lock different numbers for one
    // key.
    void lockKey(const std::string& key) override {
        query("SELECT pg_advisory_xact_lock(hashtextextended(?, 7407))", {key});
    }

  private:
    pqxx::transaction_base& w_;
};

bool isRetryableState(const std::string& state) {
    return state == "40001" || state == "40P01";  // serialization_failure, deadlock_detected
}

class PgDatabase : public Database {
  public:
    // A size below 1 is raised to 1, since acquire would wait forever on an empty pool. The
    // connections are opened here, so a failure to connect surfaces from the constructor.
    PgDatabase(const std::string& conn, int poolSize) : conn_(conn) {
        if (poolSize < 1) poolSize = 1;
        for (int i = 0; i < poolSize; ++i) {
            all_.push_back(std::make_unique<pqxx::connection>(conn_));
            free_.push_back(all_.back().get());
        }
    }

    // fn may run several times, so whatever it changes outside the transaction must bear
    // repeating. The connection is held through the retries and the pauses between them. A
    // transaction started inside fn needs a second connection, which a pool of one can never
    // supply.
    void transaction(TxKind kind, const std::function<void(Tx&)>& fn) override {
        pqxx::connection* c = acquire();
        // Declared before the transactions, so it is destroyed after them: the connection returns
        // to the pool only once the transaction on it has ended, also when an exception leaves
        // this method.
        struct Releaser {
            PgDatabase* self;
            pqxx::connection* c;
            ~Releaser() { self->release(c); }
        } rel{this, c};
        std::mt19937 rng(std::random_device{}());
        for (int attempt = 0;; ++attempt) {
            try {
                if (kind == TxKind::Write) {
                    pqxx::transaction<pqxx::serializable> w(*c);
                    PgTx tx(w);
                    fn(tx);
                    w.commit();
                } else if (kind == TxKind::Counter) {
                    // PostgreSQL's default level, read committed, gives each statement a fresh
                    // view. After waiting in lockKey, the next query therefore sees what the
                    // previous holder of the lock committed.
                    pqxx::work w(*c);
                    PgTx tx(w);
                    fn(tx);
                    w.commit();
                } else {
                    pqxx::read_transaction w(*c);
                    PgTx tx(w);
                    fn(tx);
                    w.commit();
                }
                return;
            } catch (const pqxx::transaction_rollback&) {
                // In libpqxx 6 serialisation failures and deadlocks come as these, outside
                // the sql_error family.
                if (attempt >= 30) throw;
                // The random pause grows with the attempts, so that rivals do not collide again in
                // step: 1 to 5 ms after the first failure, 1 to 35 ms after the eleventh. After 30
                // retries the error goes to the caller.
                std::uniform_int_distribution<int> jitter(1, 5 + attempt * 3);
                std::this_thread::sleep_for(std::chrono::milliseconds(jitter(rng)));
            } catch (const pqxx::sql_error& e) {
                if (!isRetryableState(e.sqlstate()) || attempt >= 30) throw;
                std::uniform_int_distribution<int> jitter(1, 5 + attempt * 3);
                std::this_thread::sleep_for(std::chrono::milliseconds(jitter(rng)));
            } catch (const pqxx::broken_connection&) {
                if (attempt >= 2) throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    std::string engineName() const override { return "postgresql"; }
    std::vector<std::string> migrationSteps() const override { return schemaSteps(true); }

  private:
    pqxx::connection* acquire() {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return !free_.empty(); });
        auto* c = free_.back();
        free_.pop_back();
        return c;
    }
    void release(pqxx::connection* c) {
        {
            std::lock_guard lock(mu_);
            free_.push_back(c);
        }
        cv_.notify_one();
    }

    std::string conn_;
    std::mutex mu_;
    std::condition_variable cv_;
    // Owns the connections for the life of the pool; free_ holds plain pointers to the idle ones
    // and is guarded by mu_.
    std::vector<std::unique_ptr<pqxx::connection>> all_;
    std::vector<pqxx::connection*> free_;
};

}  // namespace

std::unique_ptr<Database> openPostgres(const std::string& connectionString, int poolSize) {
    return std::make_unique<PgDatabase>(connectionString, poolSize);
}

}  // namespace gs
