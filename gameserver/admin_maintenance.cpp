#include "admin_maintenance.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "rate_limiter.h"

namespace gs {
namespace fs = std::filesystem;

namespace {

constexpr const char* kSqliteBackup = "gameserver.db";
constexpr const char* kPgBackup = "gameserver.pgdump";

// Runs a program with arguments, no shell in between: a connection string or a directory
// name is one argument whatever it holds. password, when set, reaches it as PGPASSWORD.
void runTool(const std::vector<std::string>& args, const std::string& password = "") {
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start " + args.front());
    if (pid == 0) {
        if (!password.empty()) setenv("PGPASSWORD", password.c_str(), 1);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("lost " + args.front());
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(fs::path(args.front()).filename().string() + " failed (status " +
                                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                                 ")");
}

// Copies one SQLite database into another with SQLite's online backup: readers and writers
// of the source may go on meanwhile, and the copy is one consistent state.
void sqliteCopy(const std::string& from, const std::string& to) {
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    struct Close {
        sqlite3*& a;
        sqlite3*& b;
        ~Close() {
            sqlite3_close(a);
            sqlite3_close(b);
        }
    } close{src, dst};
    if (sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + from + ": " + sqlite3_errmsg(src));
    if (sqlite3_open_v2(to.c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("cannot open " + to + ": " + sqlite3_errmsg(dst));
    sqlite3_busy_timeout(dst, 10000);
    sqlite3_busy_timeout(src, 10000);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) throw std::runtime_error(std::string("cannot back up: ") + sqlite3_errmsg(dst));
    int rc;
    // Steps of 256 pages, so a busy server's writers are held up only briefly each time.
    while ((rc = sqlite3_backup_step(b, 256)) == SQLITE_OK || rc == SQLITE_BUSY ||
           rc == SQLITE_LOCKED)
        if (rc != SQLITE_OK) sqlite3_sleep(20);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string("backup failed: ") + sqlite3_errstr(rc));
}

// A connection string split into the part that may be seen and its password: a program's
// arguments are readable by every user of the machine (ps), its environment is not.
std::pair<std::string, std::string> withoutPassword(const std::string& conninfo) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (!options) {
        std::string why = error ? error : "out of memory";
        PQfreemem(error);
        throw std::runtime_error("not a PostgreSQL connection string: " + why);
    }
    std::string visible, password;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        if (std::string(o->keyword) == "password") {
            password = o->val;
            continue;
        }
        std::string value;
        for (const char* c = o->val; *c; ++c) {
            if (*c == '\\' || *c == '\'') value += '\\';
            value += *c;
        }
        visible += (visible.empty() ? "" : " ") + std::string(o->keyword) + "='" + value + "'";
    }
    PQconninfoFree(options);
    return {visible, password};
}

}  // namespace

std::string postgresTool(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin"})
        if (access((std::string(dir) + "/" + name).c_str(), X_OK) == 0) return name;
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (access((e.path() / "bin" / name).c_str(), X_OK) == 0)
            found.push_back(e.path() / "bin" / name);
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::stoi(a.parent_path().parent_path().filename().string()) <
               std::stoi(b.parent_path().parent_path().filename().string());
    });
    return found.empty() ? name : found.back().string();
}

std::string describe(const PruneReport& r) {
    return "pruned " + std::to_string(r.sessions) + " sessions, " + std::to_string(r.outbox) +
           " mails, " + std::to_string(r.ledgerRows) + " ledger rows, " + std::to_string(r.other) +
           " counters";
}

PruneReport Maintenance::prune(std::int64_t now) {
    PruneReport report;
    const std::int64_t longestWindow =
        std::max<std::int64_t>(86400, config_.loginFailureWindowSeconds);
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        report = {};
        auto count = [&](const std::string& sql, const std::vector<Value>& p) {
            return tx.one(sql, p)->integer(0);
        };
        const std::int64_t idle = now - config_.sessionIdleSeconds;
        report.sessions =
            count("SELECT COUNT(*) FROM sessions WHERE revoked = 1 OR last_seen <= ?", {idle});
        tx.exec("DELETE FROM sessions WHERE revoked = 1 OR last_seen <= ?", {idle});
        const std::int64_t mailCut = now - config_.outboxKeepSeconds;
        // A code's mail goes with the code: nobody should read a code after it expired.
        const char* oldMail =
            "FROM outbox WHERE created_at <= ? OR (expires_at IS NOT NULL AND expires_at <= ?)";
        report.outbox = count(std::string("SELECT COUNT(*) ") + oldMail, {mailCut, now});
        tx.exec(std::string("DELETE ") + oldMail, {mailCut, now});
        const std::int64_t windowCut = now - longestWindow - 86400;
        report.other =
            count("SELECT COUNT(*) FROM rate_events WHERE at <= ?", {windowCut}) +
            count("SELECT COUNT(*) FROM recovery_codes WHERE created_at <= ?", {windowCut}) +
            count("SELECT COUNT(*) FROM pending_debits WHERE expires_at < ?", {now});
        // Devices unused as long as a session may be, and messages past their time to live.
        const char* idleDevices = "SELECT id FROM push_devices WHERE last_seen <= ?";
        report.other += count("SELECT COUNT(*) FROM push_messages WHERE expires_at <= ?", {now}) +
                        count(std::string("SELECT COUNT(*) FROM (") + idleDevices + ") d", {idle});
        tx.exec("DELETE FROM push_messages WHERE expires_at <= ?", {now});
        tx.exec(
            std::string("DELETE FROM push_subscriptions WHERE device_id IN (") + idleDevices + ")",
            {idle});
        tx.exec("DELETE FROM push_devices WHERE last_seen <= ?", {idle});
        RateLimiter::prune(tx, windowCut);
        tx.exec("DELETE FROM recovery_codes WHERE created_at <= ?", {windowCut});
        tx.exec("DELETE FROM pending_debits WHERE expires_at < ?", {now});

        // The daily caps read the ledger's last day only, so the keep time is far longer.
        const std::int64_t ledgerCut =
            now - std::max<std::int64_t>(config_.ledgerKeepSeconds, 2 * 86400);
        auto groups = tx.query(
            "SELECT user_id, SUM(delta), COUNT(*) FROM ledger WHERE created_at < ? "
            "GROUP BY user_id HAVING COUNT(*) > 1",
            {ledgerCut});
        for (const auto& g : groups) {
            std::int64_t uid = g.integer(0);
            // By time, not by id: an earlier fold's row was written after rows that are newer
            // than it, so the highest id may hold an old balance.
            std::int64_t after =
                tx.one(
                      "SELECT balance_after FROM ledger WHERE user_id = ? AND created_at < ? "
                      "ORDER BY created_at DESC, id DESC LIMIT 1",
                      {uid, ledgerCut})
                    ->integer(0);
            tx.exec("DELETE FROM ledger WHERE user_id = ? AND created_at < ?", {uid, ledgerCut});
            tx.exec(
                "INSERT INTO ledger (user_id, delta, balance_after, reason, created_at) VALUES "
                "(?, ?, ?, 'carried forward', ?)",
                {uid, g.integer(1), after, ledgerCut - 1});
            report.ledgerRows += g.integer(2);
        }
    });
    return report;
}

void backupData(const Config& config, const std::string& dir, std::ostream& log) {
    fs::create_directories(dir);
    const fs::path target = fs::path(dir) / (config.usesPostgres() ? kPgBackup : kSqliteBackup);
    if (fs::exists(target) || fs::exists(fs::path(dir) / "files"))
        throw std::runtime_error(dir + " holds a backup already; name an empty directory");
    if (config.usesPostgres()) {
        // The custom format restores with pg_restore, table by table, into an empty or an
        // existing database. Pictures and music are in the database as well.
        auto [conn, password] = withoutPassword(config.database);
        runTool({postgresTool("pg_dump"), "--format=custom", "--no-owner",
                 "--file=" + target.string(), "--dbname=" + conn},
                password);
        log << "wrote " << target.string() << "\n";
        return;
    }
    if (!fs::exists(config.databasePath()))
        throw std::runtime_error("no database at " + config.databasePath());
    sqliteCopy(config.databasePath(), target.string());
    fs::path files = fs::path(config.dataDir) / "files";
    if (fs::exists(files)) fs::copy(files, fs::path(dir) / "files", fs::copy_options::recursive);
    log << "wrote " << target.string() << " and the served files\n";
}

void restoreData(const Config& config, const std::string& dir, std::ostream& log) {
    if (config.usesPostgres()) {
        const fs::path source = fs::path(dir) / kPgBackup;
        if (!fs::is_regular_file(source))
            throw std::runtime_error("no PostgreSQL backup " + source.string());
        auto [conn, password] = withoutPassword(config.database);
        runTool({postgresTool("pg_restore"), "--clean", "--if-exists", "--no-owner",
                 "--single-transaction", "--dbname=" + conn, source.string()},
                password);
        log << "restored " << source.string() << "\n";
        return;
    }
    const fs::path source = fs::path(dir) / kSqliteBackup;
    if (!fs::is_regular_file(source))
        throw std::runtime_error("no SQLite backup " + source.string());
    fs::create_directories(config.dataDir);
    // The files first, beside the old ones, then swapped in: a failed copy leaves the old.
    const fs::path files = fs::path(config.dataDir) / "files";
    const fs::path incoming = fs::path(config.dataDir) / "files.restoring";
    const fs::path outgoing = fs::path(config.dataDir) / "files.replaced";
    fs::remove_all(incoming);
    fs::remove_all(outgoing);
    if (fs::exists(fs::path(dir) / "files"))
        fs::copy(fs::path(dir) / "files", incoming, fs::copy_options::recursive);
    else
        fs::create_directories(incoming);
    sqliteCopy(source.string(), config.databasePath());
    if (fs::exists(files)) fs::rename(files, outgoing);
    fs::rename(incoming, files);
    fs::remove_all(outgoing);
    log << "restored " << source.string() << " and the served files into " << config.dataDir
        << "\n";
}

}  // namespace gs
