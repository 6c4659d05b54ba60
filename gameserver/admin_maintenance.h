#pragma once
// Keeping a running server's data in shape: pruning what is no longer needed, and backups.
#include <cstdint>
#include <ostream>
#include <string>

#include "config.h"
#include "database.h"

namespace gs {

struct PruneReport {
    std::int64_t sessions = 0;
    std::int64_t ledgerRows = 0;  // folded into "carried forward" rows
    std::int64_t outbox = 0;
    std::int64_t other = 0;  // limits, codes and debits past their windows
};

// "pruned 3 sessions, ..." for the log and the prune command.
std::string describe(const PruneReport& r);

class Maintenance {
  public:
    Maintenance(const Config& config, Database& db) : config_(config), db_(db) {}

    // Drops revoked and idle sessions, mail older than the outbox's keep time, counters and
    // codes past their windows; ledger rows older than the ledger's keep time become one
    // row per account with their sum, so the ledger still adds up to every balance.
    PruneReport prune(std::int64_t now);

  private:
    const Config& config_;
    Database& db_;
};

// Writes a consistent copy of the database (and with SQLite, the served files) into dir,
// which must not hold a backup yet; the server may keep running meanwhile.
void backupData(const Config& config, const std::string& dir, std::ostream& log);
// Puts a backup written by backupData in place of the current data; the servers must be
// stopped. The schema is migrated afterwards by whoever opens the database next.
void restoreData(const Config& config, const std::string& dir, std::ostream& log);

// The PostgreSQL tools the backups run (pg_dump, pg_restore): from PATH, or the newest
// server version's own directory when PATH has none.
std::string postgresTool(const std::string& name);

}  // namespace gs
