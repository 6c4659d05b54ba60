// tessellar-server: the reference game server and its operator commands.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "admin.h"
#include "admin_maintenance.h"
#include "client_address.h"
#include "database.h"
#include "http_server.h"
#include "log.h"
#include "vorbis_comments.h"

namespace {

// Goes to standard output when help was asked for and to standard error when the command is
// missing. An option added to commands() has to be added to this text by hand.
void usage(std::ostream& out) {
    out << R"(usage: tessellar-server COMMAND [options]
commands:
  serve                              answer the game's API and serve the pictures and music
  demo [--wallpapers DIR [--copyright FILE]]   install a demo catalogue, offer and music: the
                                     photographs of /usr/share/wallpapers when installed
                                     (plasma-workspace-wallpapers), else generated pictures
  import DIR --category NAME [--price N] [--author NAME --license TEXT]
                                     add the pictures of DIR to a category
  category list | add NAME [--price N] | rename ID NAME [--language L] | price ID N
           | move ID POSITION | remove ID [--force]
  picture  list CATEGORY | add CATEGORY FILE [--name NAME] [--author NAME --license TEXT]
           | rename ID NAME
           | move ID POSITION | remove ID
  offer    show | end | set --categories ID,ID --price N [--hours H | --ends EPOCH] [--period S]
  set-offer ...                      the same as "offer set ..."
  track    list | add FILE [--name NAME] [--author A] [--license L] | remove NAME
  users    list | revoke ACCOUNT | adjust ACCOUNT DELTA --reason TEXT | delete ACCOUNT --yes
           (ACCOUNT: an e-mail, or the id "users list" shows)
  prune                              drop expired sessions, old mail and counters; fold old ledger rows
  backup DIR                         copy the database (and files) into the empty directory DIR
  restore DIR --yes                  replace the data with a backup (stop the servers first)
common options:
  --data-dir DIR     data directory (default $TESSELLAR_DATA_DIR or ./server-data)
  --db CONNINFO      PostgreSQL connection string (or $TESSELLAR_DB); SQLite in the data
                     directory when absent
serve options:
  --host H --port P (0: any free port) --public-url URL --threads N --quiet
  --tls-cert FILE --tls-key FILE   serve HTTPS (PEM); SIGHUP reads them again
  --trusted-proxy ADDR|NET (repeatable)   read X-Forwarded-For from these peers only
  --max-connections-per-address N   (default 128, 0: no cap)
  --session-idle-days N            sign a session out after N days unused (default 180)
  --prune-interval SECONDS         how often old rows are pruned (default 3600; 0: never)
  --google-jwks FILE|URL --google-client-id ID (repeatable)
  --apple-jwks FILE|URL --apple-audience ID (repeatable)
  --facebook-app-id ID --facebook-debug-url URL
  --smtp-url URL --smtp-from ADDR --smtp-user USER
environment: TESSELLAR_APP_TOKEN, TESSELLAR_DB, TESSELLAR_FACEBOOK_APP_SECRET,
             TESSELLAR_SMTP_PASSWORD
)";
}

// A refusal of the command line itself: reported with the usage hint, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The command line after parse: options hold a value, flags are merely present, and positional
// keeps the remaining words in order without the command itself.
struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::multimap<std::string, std::string> options;
    std::set<std::string> flags;
    // Returns the default only when the option is absent; an option given an empty value returns
    // that empty value.
    std::string get(const std::string& k, const std::string& d = "") const {
        auto it = options.find(k);
        return it == options.end() ? d : it->second;
    }
    bool has(const std::string& k) const { return options.count(k) > 0; }
    // Values come back in the order they were given, because a multimap keeps equal keys in
    // insertion order.
    std::vector<std::string> all(const std::string& k) const {
        std::vector<std::string> v;
        for (auto [a, b] = options.equal_range(k); a != b; ++a) v.push_back(a->second);
        return v;
    }
};

const std::set<std::string> kCommon{"--data-dir", "--db"};
// An option outside this set is refused when given twice, so no value silently wins over another.
const std::set<std::string> kRepeatable{"--google-client-id", "--apple-audience",
                                        "--trusted-proxy"};
const std::set<std::string> kOfferOptions{"--categories", "--price", "--hours", "--ends",
                                          "--period"};

// The options (taking a value) and flags each command accepts, besides the common ones.
struct CommandSpec {
    std::set<std::string> options;
    std::set<std::string> flags;
};
// Built once, on the first call, and kept until exit, so the iterator parse holds into it stays
// valid. A command missing here is unknown to parse, even if run or plan handles it.
const std::map<std::string, CommandSpec>& commands() {
    static const std::map<std::string, CommandSpec> c{
        {"serve",
         {{"--host", "--port", "--public-url", "--threads", "--tls-cert", "--tls-key",
           "--session-idle-days", "--prune-interval", "--trusted-proxy",
           "--max-connections-per-address", "--google-jwks", "--google-client-id", "--apple-jwks",
           "--apple-audience", "--facebook-app-id", "--facebook-debug-url", "--smtp-url",
           "--smtp-from", "--smtp-user"},
          {"--quiet"}}},
        {"demo", {{"--wallpapers", "--copyright"}, {}}},
        {"import", {{"--category", "--price", "--author", "--license"}, {}}},
        {"category", {{"--price", "--language"}, {"--force"}}},
        {"picture", {{"--name", "--author", "--license"}, {}}},
        {"offer", {kOfferOptions, {}}},
        {"set-offer", {kOfferOptions, {}}},
        {"track", {{"--name", "--author", "--license"}, {}}},
        {"users", {{"--reason"}, {"--yes"}}},
        {"prune", {}},
        {"backup", {}},
        {"restore", {{}, {"--yes"}}},
    };
    return c;
}

// Needs argv[1] to exist, which main checks. It sorts words by what the command accepts, leaving
// the number of positional words and the meaning of values to later steps.
Args parse(int argc, char** argv) {
    Args a;
    a.command = argv[1];
    auto known = commands().find(a.command);
    if (known == commands().end()) throw UsageError("unknown command \"" + a.command + "\"");
    for (int i = 2; i < argc; ++i) {
        std::string s = argv[i];
        // Only words beginning with two dashes are options, so the -50 in "users adjust ACCOUNT
        // -50" arrives as a positional word. A bare "--" is positional too.
        if (s.rfind("--", 0) != 0 || s == "--") {
            a.positional.push_back(s);
            continue;
        }
        if (known->second.flags.count(s)) {
            a.flags.insert(s);
            continue;
        }
        if (!known->second.options.count(s) && !kCommon.count(s))
            throw UsageError("unknown option " + s + " for " + a.command);
        // A next word beginning with "--" is taken as a forgotten value: "--name --author X" is
        // refused instead of naming something "--author". A negative number such as -5 has one
        // dash and passes.
        if (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0)
            throw UsageError("option " + s + " needs a value");
        if (a.options.count(s) && !kRepeatable.count(s))
            throw UsageError("option " + s + " is given twice");
        // The increment steps over the value, so the loop does not see it as a word of its own.
        a.options.emplace(s, argv[++i]);
    }
    return a;
}

// Accepts a whole decimal number and nothing after it: for "12x" stoll stops after 2 of 3
// characters, so the text is refused. Empty text and values beyond 64 bits make stoll throw and
// end in the same message.
long long number(const std::string& s, const char* what) {
    try {
        std::size_t used = 0;
        long long v = std::stoll(s, &used);
        if (used == s.size()) return v;
    } catch (const std::exception&) {
    }
    throw UsageError(std::string("not a number for ") + what + ": \"" + s + "\"");
}

// Values past these bounds would wrap when narrowed or multiplied (a connection cap of 2^32
// became no cap, an idle time of 10^14 days ended every session at once) or start a thread
// per unit asked for.
long long bounded(const std::string& s, const char* what, long long low, long long high,
                  const char* range) {
    // Both bounds are inclusive. The range text completes the message, as in "--port is 0 to
    // 65535".
    long long v = number(s, what);
    if (v < low || v > high) throw UsageError(std::string(what) + " is " + range);
    return v;
}

// Demands the exact count, so a surplus word is refused as well as a missing one. For commands
// with a subcommand the count includes that word.
void expectPositional(const Args& a, std::size_t n, const char* form) {
    if (a.positional.size() != n) throw UsageError(std::string("usage: tessellar-server ") + form);
}

// Runs for every command, not just serve, so the environment is read and checked in the same way
// for all of them. An option on the command line wins over its environment variable, and the
// defaults of Config stay where neither is given.
gs::Config configFrom(const Args& a) {
    gs::Config c;
    const char* envDir = std::getenv("TESSELLAR_DATA_DIR");
    // A variable that is set but empty counts as unset here, so the data never goes to an empty
    // path.
    c.dataDir = a.get("--data-dir", envDir && *envDir ? envDir : "server-data");
    const char* envDb = std::getenv("TESSELLAR_DB");
    c.database = a.get("--db", envDb ? envDb : "");
    c.host = a.get("--host", c.host);
    c.port = static_cast<int>(
        bounded(a.get("--port", std::to_string(c.port)), "--port", 0, 65535, "0 to 65535"));
    c.publicUrl = a.get("--public-url");
    c.tlsCert = a.get("--tls-cert");
    c.tlsKey = a.get("--tls-key");
    // True when exactly one of the two is empty; both or neither is accepted.
    if (c.tlsCert.empty() != c.tlsKey.empty())
        throw UsageError("--tls-cert and --tls-key go together");
    c.threads = static_cast<int>(
        bounded(a.get("--threads", std::to_string(c.threads)), "--threads", 1, 1024, "1 to 1024"));
    // bounded returns a 64-bit value, so the product is computed in 64 bits: the largest, 36500 *
    // 86400 = 3153600000, would not fit in 32.
    if (a.has("--session-idle-days"))
        c.sessionIdleSeconds =
            bounded(a.get("--session-idle-days"), "--session-idle-days", 1, 36500, "1 to 36500") *
            86400;
    if (a.has("--prune-interval"))
        c.pruneIntervalSeconds = bounded(a.get("--prune-interval"), "--prune-interval", 0,
                                         366 * 86400, "0 to 31622400 (a year)");
    c.accessLog = !a.flags.count("--quiet");
    c.trustedProxies = a.all("--trusted-proxy");
    // The parsed result is dropped: this call just checks the list, so that a bad address is
    // refused as a usage error before anything is opened.
    if (std::string error; !gs::TrustedProxies::parse(c.trustedProxies, &error))
        throw UsageError("--trusted-proxy: " + error);
    c.maxConnectionsPerAddress = static_cast<int>(
        bounded(a.get("--max-connections-per-address", std::to_string(c.maxConnectionsPerAddress)),
                "--max-connections-per-address", 0, 1000000, "0 (no cap) to 1000000"));
    // Secrets come from the environment and have no option, since a command line can be read in
    // the process list.
    if (const char* t = std::getenv("TESSELLAR_APP_TOKEN"); t && *t) c.appToken = t;
    c.googleJwks = a.get("--google-jwks");
    c.googleClientIds = a.all("--google-client-id");
    c.appleJwks = a.get("--apple-jwks");
    c.appleAudiences = a.all("--apple-audience");
    c.facebookAppId = a.get("--facebook-app-id");
    c.facebookDebugUrl = a.get("--facebook-debug-url", c.facebookDebugUrl);
    if (const char* s = std::getenv("TESSELLAR_FACEBOOK_APP_SECRET")) c.facebookAppSecret = s;
    c.smtpUrl = a.get("--smtp-url");
    c.smtpFrom = a.get("--smtp-from", c.smtpFrom);
    c.smtpUser = a.get("--smtp-user");
    if (const char* s = std::getenv("TESSELLAR_SMTP_PASSWORD")) c.smtpPassword = s;
    while (!c.publicUrl.empty() && c.publicUrl.back() == '/') c.publicUrl.pop_back();
    return c;
}

// The data directory is created even when the rows live in PostgreSQL. Opening always migrates, so
// callers get a database with the current schema.
std::unique_ptr<gs::Database> openDatabase(const gs::Config& c) {
    std::filesystem::create_directories(c.dataDir);
    auto db = c.usesPostgres() ? gs::openPostgres(c.database, c.dbPool)
                               : gs::openSqlite(c.databasePath(), c.dbPool);
    gs::migrate(*db);
    return db;
}

// Wall-clock seconds since 1970, the same scale as the --ends option.
std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Prunes on a schedule until stopped; every host may run it, the work is one transaction.
class PruneSchedule {
  public:
    // An interval of 0 starts no thread. Otherwise the first pruning comes after one full
    // interval, not at startup.
    PruneSchedule(const gs::Config& c, gs::Database& db) : maintenance_(c, db) {
        if (c.pruneIntervalSeconds <= 0) return;
        thread_ = std::thread([this, interval = c.pruneIntervalSeconds] {
            // The lock is held except while waiting and while pruning, so stop_ is read only under
            // the mutex.
            std::unique_lock lock(mu_);
            // wait_for returns false when the interval has passed with stop_ still unset, which
            // means it is time to prune; it returns true as soon as stop_ is set, which ends the
            // loop without another run. The predicate also absorbs spurious wakeups.
            while (!cv_.wait_for(lock, std::chrono::seconds(interval), [&] { return stop_; })) {
                // Released during the work so that the destructor can set stop_ without waiting
                // for the pruning to finish.
                lock.unlock();
                try {
                    gs::logInfo(gs::describe(maintenance_.prune(nowSeconds())));
                } catch (const std::exception& e) {
                    // An exception leaving the thread would end the whole process; logging it
                    // instead leaves the schedule running, and the next interval tries again.
                    gs::logError(std::string("pruning failed: ") + e.what());
                }
                lock.lock();
            }
        });
    }
    // Joins before the members go, because the thread uses them. A pruning already under way is
    // allowed to finish, so destruction can take that long.
    ~PruneSchedule() {
        {
            // Setting the flag under the mutex closes the gap between the thread's check and its
            // wait; otherwise the wakeup could be missed and the join could last a whole interval.
            std::lock_guard lock(mu_);
            stop_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

  private:
    gs::Maintenance maintenance_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

// Runs until SIGINT or SIGTERM and returns the exit status. The locals are destroyed in reverse
// order: the pruning thread is joined first, then the server goes, and the database they both use
// goes last.
int serve(const gs::Config& c) {
    // Signals are taken by one thread so that SIGTERM stops the server cleanly.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // Done before other threads are started, because a new thread inherits the mask of its
    // creator. A thread with these signals unblocked could receive one and end the process before
    // sigwait sees it.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Writing to a connection the client has closed then fails with an error on that write instead
    // of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    auto db = openDatabase(c);
    {
        // Files a PostgreSQL host once kept on its own disk are moved where every host sees them.
        gs::MediaStore media(c, *db);
        // The report is collected first and then logged line by line, so that each line gets its
        // own timestamp and level.
        std::ostringstream report;
        media.adoptLocalFiles(report);
        std::istringstream lines(report.str());
        for (std::string line; std::getline(lines, line);) gs::logInfo(line);
    }
    gs::HttpServer server(c, *db);
    if (!server.start()) {
        gs::logError("the server did not start");
        return 1;
    }
    // Created only after a successful start, so a server that failed to start never prunes.
    PruneSchedule pruning(c, *db);
    // Asks the server for the port, since with --port 0 the configured number is not the one in
    // use. endl flushes, so a program reading this through a pipe sees it at once.
    std::cout << "listening on " << c.host << " port " << server.port() << " (" << db->engineName()
              << ")" << std::endl;
    // Compared as text with these three spellings. The result affects only the warning below; the
    // server runs either way.
    bool loopback = c.host == "127.0.0.1" || c.host == "localhost" || c.host == "::1";
    if (!loopback && !c.usesTls())
        gs::logWarning("plain HTTP on " + c.host +
                       ": passwords and tokens cross the network unencrypted; use --tls-cert and "
                       "--tls-key or a TLS proxy");
    if (c.publicUrl.empty() && c.host == "0.0.0.0")
        gs::logInfo("links in answers point at 127.0.0.1; set --public-url for other devices");
    // Each SIGHUP reloads the certificate and the loop waits again. SIGINT, SIGTERM or an error
    // from sigwait ends it.
    int sig = 0;
    while (sigwait(&set, &sig) == 0 && sig == SIGHUP) server.reloadTls();
    gs::logInfo("stopping");
    server.stop();
    return 0;
}

// Reads the whole file into memory, unchanged. A file that cannot be opened is a runtime error
// with exit status 1, not a usage error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Picks the subcommand from the first positional word, or the fallback when there is none, so
// "category" alone means "category list". A result outside the allowed set is refused with the
// list of choices, which lets callers treat their last branch as the one name left over.
std::string sub(const Args& a, const char* fallback, const std::set<std::string>& allowed,
                const char* command) {
    std::string s = a.positional.empty() ? fallback : a.positional[0];
    if (!allowed.count(s)) {
        std::string list;
        for (const auto& x : allowed) list += (list.empty() ? "" : ", ") + x;
        throw UsageError(std::string(command) + " takes one of: " + list);
    }
    return s;
}

using Action = std::function<void(gs::Admin&, gs::Database&, const gs::Config&)>;

// Shown beside the pictures: a picture passed on to players names who made it and under which
// licence, so one without the other is refused.
gs::PictureCredit creditOf(const Args& a) {
    gs::PictureCredit c{a.get("--author"), a.get("--license")};
    if (a.has("--author") != a.has("--license"))
        throw UsageError("--author and --license go together");
    // Counts bytes, not characters: 100 two-byte letters already reach the limit.
    if (c.author.size() > 200 || c.license.size() > 200)
        throw UsageError("--author and --license are at most 200 bytes");
    return c;
}

// Checks a content or account command's form and values and returns what it will do, so a
// mistake is refused before the database is opened.
Action plan(const Args& a) {
    // p refers into a, but the actions below capture with [=], which copies the vector itself.
    // They therefore stay valid after plan returns and do not depend on the caller's Args.
    const auto& p = a.positional;
    if (a.command == "import") {
        expectPositional(a, 1, "import DIR --category NAME [--price N]");
        if (a.get("--category").empty()) throw UsageError("import needs --category NAME");
        // Numbers are converted here and not inside the action, so that a typo is reported before
        // the database is opened.
        auto price = number(a.get("--price", "0"), "--price");
        const gs::PictureCredit credit = creditOf(a);
        return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
            admin.importPictures(p[0], a.get("--category"), price, std::cout, credit);
        };
    }
    if (a.command == "demo") {
        expectPositional(a, 0, "demo [--wallpapers DIR [--copyright FILE]]");
        if (a.has("--copyright") && !a.has("--wallpapers"))
            throw UsageError("demo --copyright goes with --wallpapers DIR");
        if (!a.has("--wallpapers"))
            return [](gs::Admin& admin, gs::Database&, const gs::Config&) {
                admin.installDemo(std::cout);
            };
        return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
            admin.installDemoFrom(a.get("--wallpapers"), a.get("--copyright"), std::cout);
        };
    }
    if (a.command == "prune") {
        expectPositional(a, 0, "prune");
        return [](gs::Admin&, gs::Database& db, const gs::Config& c) {
            std::cout << gs::describe(gs::Maintenance(c, db).prune(nowSeconds())) << "\n";
        };
    }
    if (a.command == "offer" || a.command == "set-offer") {
        // "set-offer" has no subcommand word, so it goes straight to "set"; "offer" alone shows
        // the current offer.
        std::string what =
            a.command == "set-offer" ? "set" : sub(a, "show", {"show", "end", "set"}, "offer");
        if (what == "show") {
            // The word "show" may be left out, so zero words or one are right, but "offer show
            // now" is refused.
            expectPositional(a, a.positional.empty() ? 0 : 1, "offer show");
            return [](gs::Admin& admin, gs::Database&, const gs::Config&) {
                admin.showOffer(std::cout);
            };
        }
        if (what == "end") {
            expectPositional(a, 1, "offer end");
            return [](gs::Admin& admin, gs::Database&, const gs::Config&) {
                admin.endOffer();
                std::cout << "offer ended\n";
            };
        }
        expectPositional(a, a.command == "set-offer" ? 0 : 1,
                         "offer set --categories ID,ID --price N [--hours H | --ends EPOCH]");
        std::vector<std::int64_t> ids;
        // Empty items are skipped: "3,,5," gives 3 and 5. An absent option leaves the list empty
        // and is refused just below.
        std::stringstream ss(a.get("--categories"));
        for (std::string item; std::getline(ss, item, ',');)
            if (!item.empty()) ids.push_back(number(item, "--categories"));
        if (ids.empty())
            throw UsageError("offer set needs --categories ID,ID (\"offer end\" ends it)");
        if (!a.has("--price")) throw UsageError("offer set needs --price N");
        if (a.has("--hours") && a.has("--ends")) throw UsageError("--hours or --ends, not both");
        auto price = number(a.get("--price"), "--price");
        auto period = number(a.get("--period", "0"), "--period");
        // The end is an absolute time, counted from now when only a duration is given. At
        // 1700000000 the default of 24 hours gives 1700000000 + 24 * 3600 = 1700086400.
        long long ends = a.has("--ends")
                             ? number(a.get("--ends"), "--ends")
                             : nowSeconds() + number(a.get("--hours", "24"), "--hours") * 3600;
        return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
            admin.setOffer(ids, price, ends, period);
            std::cout << "offer set\n";
        };
    }
    if (a.command == "category") {
        std::string what =
            sub(a, "list", {"list", "add", "rename", "price", "move", "remove"}, "category");
        if (what == "list") {
            expectPositional(a, a.positional.empty() ? 0 : 1, "category list");
            return [](gs::Admin& admin, gs::Database&, const gs::Config&) {
                admin.listCategories(std::cout);
            };
        }
        if (what == "add") {
            expectPositional(a, 2, "category add NAME [--price N]");
            auto price = number(a.get("--price", "0"), "--price");
            return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
                std::cout << "category " << admin.addCategory(p[1], price) << " added\n";
            };
        }
        if (what == "rename") {
            expectPositional(a, 3, "category rename ID NAME [--language L]");
            auto id = number(p[1], "ID");
            // Without --language an empty string is passed on as the language.
            return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
                admin.renameCategory(id, a.get("--language"), p[2]);
                std::cout << "category renamed\n";
            };
        }
        if (what == "price") {
            expectPositional(a, 3, "category price ID N");
            auto id = number(p[1], "ID");
            auto price = number(p[2], "the price");
            return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
                admin.priceCategory(id, price);
                std::cout << "category priced\n";
            };
        }
        if (what == "move") {
            expectPositional(a, 3, "category move ID POSITION");
            auto id = number(p[1], "ID");
            auto position = number(p[2], "POSITION");
            return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
                admin.moveCategory(id, position);
                std::cout << "category moved\n";
            };
        }
        // Only "remove" gets this far, since sub has refused other words and the branches above
        // return.
        expectPositional(a, 2, "category remove ID [--force]");
        auto id = number(p[1], "ID");
        // Looked up now and passed on as a bool; what it overrides is decided in removeCategory.
        bool force = a.flags.count("--force") > 0;
        return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
            admin.removeCategory(id, force);
            std::cout << "category removed\n";
        };
    }
    if (a.command == "picture") {
        std::string what = sub(a, "list", {"list", "add", "rename", "move", "remove"}, "picture");
        if (what == "list") {
            // Unlike the other lists this one needs a category, so "picture" alone falls back to
            // "list" and is then refused with this form.
            expectPositional(a, 2, "picture list CATEGORY");
            auto category = number(p[1], "CATEGORY");
            return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
                admin.listPictures(category, std::cout);
            };
        }
        if (what == "add") {
            expectPositional(a, 3, "picture add CATEGORY FILE [--name NAME]");
            auto category = number(p[1], "CATEGORY");
            // The file is read while planning, so a failure here ends the command before the
            // database is opened. The action carries the result with it.
            auto picture = gs::Admin::readPicture(p[2]);
            // "photos/lake.jpg" gives the name "lake". The cut to 80 bytes applies only to a name
            // taken from the file; one given with --name is passed on at full length.
            std::string name =
                a.get("--name", std::filesystem::path(p[2]).stem().string().substr(0, 80));
            const gs::PictureCredit credit = creditOf(a);
            return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
                std::cout << "picture "
                          << admin.addPicture(category, name, picture.first, picture.second, credit)
                          << " added\n";
            };
        }
        if (what == "rename") {
            expectPositional(a, 3, "picture rename ID NAME");
            auto id = number(p[1], "ID");
            return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
                admin.renamePicture(id, p[2]);
                std::cout << "picture renamed\n";
            };
        }
        if (what == "move") {
            expectPositional(a, 3, "picture move ID POSITION");
            auto id = number(p[1], "ID");
            auto position = number(p[2], "POSITION");
            return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
                admin.movePicture(id, position);
                std::cout << "picture moved\n";
            };
        }
        expectPositional(a, 2, "picture remove ID");
        auto id = number(p[1], "ID");
        return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
            admin.removePicture(id);
            std::cout << "picture removed\n";
        };
    }
    if (a.command == "track") {
        std::string what = sub(a, "list", {"list", "add", "remove"}, "track");
        if (what == "list") {
            expectPositional(a, a.positional.empty() ? 0 : 1, "track list");
            return [](gs::Admin& admin, gs::Database&, const gs::Config&) {
                admin.listTracks(std::cout);
            };
        }
        if (what == "add") {
            expectPositional(a, 2, "track add FILE [--name NAME] [--author A] [--license L]");
            // Read now for the same reason as a picture, and needed here anyway because the
            // credits below may come from its tags.
            std::string bytes = readFile(p[1]);
            // The extension stays in a track's default name, unlike a picture's: "music/theme.ogg"
            // becomes "theme.ogg".
            std::string name = a.get("--name", std::filesystem::path(p[1]).filename().string());
            // Credits the operator leaves out come from the file's own tags, when it has them.
            const auto tags = gs::vorbisComments(bytes);
            // A missing tag and one over 200 bytes both give an empty text; an overlong credit is
            // left out whole, not cut in the middle.
            auto tag = [&](const char* key) {
                auto it = tags.find(key);
                return it == tags.end() || it->second.size() > 200 ? std::string() : it->second;
            };
            // Tests whether the option was given, not whether it has text, so --author ""
            // suppresses the file's tag.
            std::string author = a.has("--author") ? a.get("--author") : tag("ARTIST");
            std::string license = a.has("--license") ? a.get("--license") : tag("LICENSE");
            return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
                admin.addTrack(name, bytes, author, license);
                std::cout << "track added\n";
            };
        }
        expectPositional(a, 2, "track remove NAME");
        return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
            // An unknown name is found out only in the database, so it is a runtime error with
            // status 1, not a usage error.
            if (!admin.withdrawTrack(p[1])) throw std::runtime_error("no track " + p[1]);
            std::cout << "track withdrawn\n";
        };
    }
    // users
    std::string what = sub(a, "list", {"list", "revoke", "adjust", "delete"}, "users");
    // Only "users" reaches this part: parse refuses unknown commands, run takes serve, backup and
    // restore itself, and the branches above return for the others.
    if (what == "list") {
        expectPositional(a, a.positional.empty() ? 0 : 1, "users list");
        return
            [](gs::Admin& admin, gs::Database&, const gs::Config&) { admin.listUsers(std::cout); };
    }
    if (what == "revoke") {
        expectPositional(a, 2, "users revoke ACCOUNT");
        return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
            std::cout << "revoked " << admin.revokeSessions(p[1]) << " sessions\n";
        };
    }
    if (what == "adjust") {
        expectPositional(a, 3, "users adjust ACCOUNT DELTA --reason TEXT");
        if (a.get("--reason").empty()) throw UsageError("users adjust needs --reason TEXT");
        // The sign matters: 50 adds to the balance and -50 takes from it.
        auto delta = number(p[2], "DELTA");
        return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
            std::cout << "balance now " << admin.adjustBalance(p[1], delta, a.get("--reason"))
                      << "\n";
        };
    }
    expectPositional(a, 2, "users delete ACCOUNT --yes");
    // Asked for while planning, so without the flag the database is not even opened.
    if (!a.flags.count("--yes"))
        throw UsageError("users delete removes the account for good: add --yes");
    return [=](gs::Admin& admin, gs::Database&, const gs::Config&) {
        admin.deleteAccount(p[1]);
        std::cout << "account deleted\n";
    };
}

// Checks the configuration, then the command's form, and only then touches data. serve, backup and
// restore are handled here because they manage the database themselves; the remaining commands
// become an action that runs on one opened database.
int run(const Args& a) {
    gs::Config c = configFrom(a);
    if (a.command == "serve") {
        expectPositional(a, 0, "serve [options]");
        return serve(c);
    }
    if (a.command == "backup") {
        expectPositional(a, 1, "backup DIR");
        // Called without openDatabase before it, so run itself does not migrate the data ahead of
        // the copy.
        gs::backupData(c, a.positional[0], std::cout);
        return 0;
    }
    if (a.command == "restore") {
        expectPositional(a, 1, "restore DIR --yes");
        if (!a.flags.count("--yes"))
            throw UsageError("restore replaces every account and picture: add --yes");
        gs::restoreData(c, a.positional[0], std::cout);
        // Opened just for the migration; the returned handle is dropped at once, which closes the
        // database again.
        openDatabase(c);  // a backup of an older release is brought up to this schema
        return 0;
    }
    // This order is what keeps a mistyped command from creating a database: plan throws before
    // openDatabase runs.
    Action action = plan(a);
    auto db = openDatabase(c);
    gs::Admin admin(c, *db);
    action(admin, *db, c);
    return 0;
}

}  // namespace

// Exit status 0 means done, 1 a failure while working and 2 a command line that was refused.
int main(int argc, char** argv) {
    if (argc < 2) {
        usage(std::cerr);
        return 2;
    }
    const std::string first = argv[1];
    // Handled before parse, which would refuse these words as unknown commands.
    if (first == "--help" || first == "-h" || first == "help") {
        usage(std::cout);
        return 0;
    }
    try {
        // Refusals of the command line come before anything is opened, so a typo never
        // leaves a new database behind in the current directory.
        Args a = parse(argc, argv);
        return run(a);
    } catch (const UsageError& e) {
        // This handler has to stand before the one for std::exception: UsageError derives from it,
        // and the first matching handler is taken, so the other order would lose the hint and
        // status 2.
        std::cerr << "tessellar-server: " << e.what() << " (see tessellar-server --help)\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tessellar-server: " << e.what() << "\n";
        return 1;
    }
}
