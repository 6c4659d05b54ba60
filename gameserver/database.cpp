/*
 * Converts the text cells of query results to numbers and brings a database's schema up to date.
 * The migration runs in one write transaction: it reads the highest recorded version, runs the
 * later steps in order and records each one, so a throw part way undoes them all.
 */
#include "database.h"

#include <charconv>

namespace gs {

std::int64_t Row::integer(std::size_t i) const {
    const auto& c = cells.at(i);
    if (!c) return 0;
    std::int64_t v = 0;
    // Parsing stops at the first character that is not part of an integer, so "12.00" gives 12; a
    // NULL cell has already given 0.
    auto [p, ec] = std::from_chars(c->data(), c->data() + c->size(), v);
    if (ec != std::errc()) {
        // PostgreSQL may print a numeric aggregate with a fraction; SQLite a float.
        return static_cast<std::int64_t>(std::stod(*c));
    }
    (void)p;
    return v;
}

double Row::real(std::size_t i) const {
    const auto& c = cells.at(i);
    return c ? std::stod(*c) : 0.0;
}

std::optional<Row> Tx::one(const std::string& sql, const std::vector<Value>& params) {
    Rows r = query(sql, params);
    if (r.empty()) return std::nullopt;
    return std::move(r.front());
}

int migrate(Database& db) {
    const auto steps = db.migrationSteps();
    int version = 0;
    db.transaction(TxKind::Write, [&](Tx& tx) {
        // Two servers starting together on one PostgreSQL database must not both migrate.
        if (db.engineName() == "postgresql") tx.exec("SELECT pg_advisory_xact_lock(7407)");
        tx.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        auto row = tx.one("SELECT MAX(version) FROM schema_version");
        // MAX over an empty table still returns one row, holding NULL, so a fresh database starts
        // at version 0.
        version = row && !row->isNull(0) ? static_cast<int>(row->integer(0)) : 0;
        if (version > static_cast<int>(steps.size()))
            throw std::runtime_error("database schema version " + std::to_string(version) +
                                     " is newer than this server knows (" +
                                     std::to_string(steps.size()) + ")");
        // At version 2 with four steps, this runs steps[2] and steps[3] and records 3 and 4.
        for (std::size_t i = static_cast<std::size_t>(version); i < steps.size(); ++i) {
            // A step may hold several statements separated by ";\n".
            const std::string& step = steps[i];
            std::size_t start = 0;
            while (start < step.size()) {
                std::size_t end = step.find(";\n", start);
                if (end == std::string::npos) end = step.size();
                std::string stmt = step.substr(start, end - start);
                if (stmt.find_first_not_of(" \n\t") != std::string::npos) tx.exec(stmt);
                // Skips the two-character separator; after the last statement it moves start past
                // the end, which ends the loop.
                start = end + 2;
            }
            tx.exec("INSERT INTO schema_version (version) VALUES (?)",
                    {static_cast<std::int64_t>(i + 1)});
        }
        version = static_cast<int>(steps.size());
    });
    return version;
}

}  // namespace gs
