// Every operator command through the executable, on SQLite and on PostgreSQL, checked by
// what a player's game then sees from a server started on the same data.
#include <fstream>

#include "media_writer.h"
#include "pg_cluster.h"
#include "secrets.h"
#include "server_process.h"

namespace gstest {
namespace {

// Runs operator commands as separate processes on a temporary data directory, once per storage
// engine, then starts a server on the same data and asks it over HTTP what a player would get. The
// fixture builds the data directory and database arguments in one place, so commands, servers and
// direct database handles all reach the same store. Ids in the commands come from the order of
// earlier commands, so the steps of a test can't be reordered freely. The last two tests need no
// engine: they check refusals on the command line and how a backup passes on the password.
enum class Engine { Sqlite, Postgres };

class AdminCommands : public ::testing::TestWithParam<Engine> {
  protected:
    // Each PostgreSQL test gets a database of its own, so ids start afresh there as they do with a
    // new SQLite directory. A skip here keeps the test body from running, but TearDown still runs.
    void SetUp() override {
        dir_ = makeTempDir("admin");
        if (GetParam() == Engine::Postgres) {
            auto& c = PgCluster::get();
            if (!c.ok()) GTEST_SKIP() << c.why();
            conn_ = c.newDatabase();
            if (conn_.empty()) GTEST_SKIP() << "could not create a test database";
        }
    }
    // The error_code overload reports a failed removal instead of throwing, so leftover files
    // can't turn a passed test into a failure.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Starts with a space because it is appended to a command. The values are in single quotes for
    // the shell, so neither may contain a single quote itself.
    std::string where() const {
        return " --data-dir '" + dir_.string() + "'" +
               (conn_.empty() ? "" : " --db '" + conn_ + "'");
    }
    // Gives the exit code and the output. In these tests 1 means the data did not allow a
    // well-formed command, and 2 means the command line itself was refused.
    std::pair<int, std::string> run(const std::string& command) {
        return runCommand(command + where());
    }
    // Runs a command that must succeed and returns its output.
    std::string ok(const std::string& command) {
        // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a
        // value. After a failure the test goes on with whatever output there was.
        auto [rc, out] = run(command);
        EXPECT_EQ(rc, 0) << command << ": " << out;
        return out;
    }
    // The same choice of store as where(), but as separate arguments, so nothing is quoted.
    std::vector<std::string> serveArgs() const {
        std::vector<std::string> a{"--data-dir", dir_.string()};
        if (!conn_.empty()) a.insert(a.end(), {"--db", conn_});
        return a;
    }
    // Reaches the store behind the executable's back, to plant rows no command creates and to read
    // tables directly. The SQLite file name has to match the one the executable uses in its data
    // directory.
    std::unique_ptr<gs::Database> open() const {
        return conn_.empty() ? gs::openSqlite((dir_ / "gameserver.db").string(), 2)
                             : gs::openPostgres(conn_, 2);
    }
    // Inputs go to their own "in" directory, apart from the files the server stores. The temporary
    // stream closes at the end of its statement, so the bytes are on disk before a command reads
    // them. The path comes back already quoted, ready to be spliced into a command.
    std::string file(const std::string& name, const std::string& bytes) {
        auto p = dir_ / "in" / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return "'" + p.string() + "'";
    }
    // Four pixels of three bytes each make the 12. Another shade gives other bytes, so a fetched
    // picture can be matched to the one that was added.
    static std::string png(std::uint8_t shade) {
        return gs::encodePng(2, 2, std::vector<std::uint8_t>(12, shade));
    }
    // The application's token goes in the URL, while a player's token, where an action takes one,
    // is part of the body. With no answer from the server the result is a null value, which fails
    // the comparison that follows instead of crashing.
    static Json api(httplib::Client& c, const std::string& action, const Json& body) {
        auto r = c.Post(("/api/Api.php?action=" + action + "&token=" + kAppToken).c_str(),
                        body.dump(), "application/json");
        return r ? Json::parse(r->body, nullptr, false)["result"] : Json();
    }
    // Only the part from /files/ on is requested, so a link handed out by one server can be tried
    // on a later one with another port. The link must contain /files/, or substr throws. A status
    // of -1 means there was no answer.
    static std::pair<int, std::string> fetch(httplib::Client& c, const std::string& link) {
        auto r = c.Get(link.substr(link.find("/files/")).c_str());
        return r ? std::make_pair(r->status, r->body) : std::make_pair(-1, std::string());
    }

    std::filesystem::path dir_;
    // Empty means SQLite; where(), serveArgs() and open() all choose the engine by this.
    std::string conn_;
};

// The additions fix the ids used below: Cats is category 1 and Dogs 2; kitten is picture 1, tabby
// 2 and puppy 3.
TEST_P(AdminCommands, ContentIsAddedChangedAndRemoved) {
    EXPECT_NE(ok("category add Cats --price 30").find("category 1 added"), std::string::npos);
    ok("category add Dogs");
    EXPECT_EQ(run("category add Cats").first, 1) << "names are unique";
    ok("picture add 1 " + file("kitten.png", png(10)) +
       " --name Kitten --author 'Ann Lee' --license CC-BY-4.0");
    ok("picture add 1 " + file("tabby.png", png(20)));
    ok("picture add 2 " + file("puppy.png", png(30)));
    EXPECT_EQ(run("picture add 9 " + file("x.png", png(1))).first, 1) << "no category 9";
    EXPECT_EQ(run("picture add 1 " + file("notes.png", "text")).first, 1) << "not a picture";
    // With --language the name is added for that language only; without it the category's own name
    // changes. The Russian list below therefore shows the new name for category 1 and falls back
    // to Hounds for category 2.
    ok("category rename 1 'Кошки' --language ru");
    ok("category rename 2 Hounds");
    ok("category price 2 15");
    // The first number is the id, the second the new position: category 2 comes first in the list,
    // and category 1 moves down to index 1.
    ok("category move 2 1");
    ok("picture rename 2 Tom");
    ok("picture move 2 1");
    ok("track add " + file("morning.wav", "RIFF-morning"));
    ok("track add " + file("evening.wav", "RIFF-evening"));
    // One hour is long enough for the offer to be still running when the server is asked for it
    // below.
    ok("offer set --categories 1,2 --price 20 --hours 1");
    EXPECT_NE(ok("category list").find("ru=Кошки"), std::string::npos);
    EXPECT_NE(ok("picture list 1").find("Tom"), std::string::npos);
    EXPECT_NE(ok("track list").find("evening.wav"), std::string::npos);
    EXPECT_NE(ok("offer show").find("categories 1,2 price 20"), std::string::npos);

    std::string kittenLink, trackLink;
    {
        ServerProcess server(serveArgs());
        httplib::Client c("127.0.0.1", server.port());
        // The word "token" in the body stands for a guest, so this is the catalogue as seen
        // without an account.
        Json ru = api(c, "getListCatalog", {{"language", "ru"}, {"token", "token"}});
        ASSERT_EQ(ru.size(), 2u);
        EXPECT_EQ(ru[0]["name"], "Hounds");
        EXPECT_EQ(ru[0]["price"], 15);
        EXPECT_EQ(ru[1]["name"], "Кошки");
        EXPECT_EQ(ru[1]["price"], 30);
        Json pics = api(c, "getImagesOneCatalog", {{"catalogs_id", "1"}, {"token", "token"}});
        ASSERT_EQ(pics.size(), 2u);
        EXPECT_EQ(pics[0]["name"], "Tom");
        EXPECT_EQ(pics[1]["name"], "Kitten");
        EXPECT_EQ(pics[1]["author"], "Ann Lee");
        EXPECT_EQ(pics[1]["license"], "CC-BY-4.0");
        EXPECT_EQ(pics[0]["author"], "") << "no credit given, none shown";
        // Kept beyond this block, as is the track link, to check on the second server that the
        // removed files are no longer served.
        kittenLink = pics[1]["image"];
        EXPECT_EQ(fetch(c, kittenLink), std::make_pair(200, png(10)));
        EXPECT_EQ(fetch(c, ru[1]["image"]).first, 200) << "the cover";
        Json music = api(c, "getMusic", Json::object());
        ASSERT_EQ(music.size(), 2u);
        trackLink = music[0]["link"];
        EXPECT_EQ(fetch(c, trackLink), std::make_pair(200, std::string("RIFF-morning")));
        EXPECT_EQ(api(c, "getOfferDay", {{"language", "en"}})["pricenew"], 20);
    }

    // Takes the id, not the position: picture 1 is Kitten, which was listed second. Tom is then
    // the only picture left in category 1 and has to serve as its cover.
    ok("picture remove 1");
    ok("track remove morning.wav");
    EXPECT_EQ(run("track remove morning.wav").first, 1) << "gone already";
    ok("offer end");
    // A category a player owns is removed from them only on purpose.
    {
        // The block releases this handle before the next command opens the store.
        auto db = open();
        db->transaction(gs::TxKind::Write, [&](gs::Tx& tx) {
            tx.exec("INSERT INTO users (email, money, created_at) VALUES ('o@example.com', 0, 0)");
            // Selecting from users gives category 2 to the one account just inserted, without
            // having to know its id.
            tx.exec(
                "INSERT INTO owned_categories (user_id, category_id, price_paid, created_at) "
                "SELECT id, 2, 15, 0 FROM users");
        });
    }
    // The exit code is 1, not 2: the command is well formed, and it is the owner's row that stands
    // in the way. The message has to name the option that overrides it.
    auto [rc, refusal] = run("category remove 2");
    EXPECT_EQ(rc, 1);
    EXPECT_NE(refusal.find("--force"), std::string::npos) << refusal;
    ok("category remove 2 --force");
    {
        ServerProcess server(serveArgs());
        httplib::Client c("127.0.0.1", server.port());
        Json en = api(c, "getListCatalog", {{"language", "en"}, {"token", "token"}});
        ASSERT_EQ(en.size(), 1u);
        EXPECT_EQ(en[0]["id"], "1");
        EXPECT_EQ(api(c, "getImagesOneCatalog", {{"catalogs_id", "1"}, {"token", "token"}}).size(),
                  1u);
        EXPECT_EQ(fetch(c, kittenLink).first, 404) << "a removed picture is no longer served";
        EXPECT_EQ(fetch(c, trackLink).first, 404) << "nor a withdrawn track";
        EXPECT_EQ(fetch(c, en[0]["image"]).first, 200) << "the cover moved to the next picture";
        EXPECT_EQ(api(c, "getMusic", Json::object()).size(), 1u);
        EXPECT_EQ(api(c, "getOfferDay", {{"language", "en"}})["catalogs"].size(), 0u);
    }
    // Three pictures were added; Kitten went by its id and puppy along with category 2, which
    // leaves tabby. The refused additions must not have left a file here either.
    if (conn_.empty()) {
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "files" / "pictures"),
                                std::filesystem::directory_iterator{}),
                  1)
            << "only the remaining picture's file is left";
    }
}

TEST_P(AdminCommands, AccountsAreListedAdjustedRevokedAndDeleted) {
    // A player with a password and one who signed in with Google (no e-mail).
    const std::string socialToken(64, 'a');
    std::string token;
    {
        ServerProcess server(serveArgs());
        httplib::Client c("127.0.0.1", server.port());
        token = api(c, "reg",
                    {{"email", "p@example.com"}, {"password", "pw"}, {"languages", "en"}})["value"];
        ASSERT_EQ(token.size(), 64u);
    }
    std::int64_t socialId = 0;
    {
        auto db = open();
        db->transaction(gs::TxKind::Write, [&](gs::Tx& tx) {
            // This account has no e-mail, so commands can address it only by the id returned here.
            socialId = tx.one("INSERT INTO users (money, created_at) VALUES (5, 0) RETURNING id")
                           ->integer(0);
            tx.exec("INSERT INTO identities (provider, subject, user_id) VALUES ('google', 's', ?)",
                    {socialId});
            // Matches the 5 put into the balance above. Without this row the later comparison of
            // balances and ledger would be off by 5.
            tx.exec(
                "INSERT INTO ledger (user_id, delta, balance_after, reason, created_at) VALUES "
                "(?, 5, 5, 'welcome', 0)",
                {socialId});
            // The table holds the token's hash, so the plain token can still be sent to the server
            // below. With last_seen set to now, the session is not idle, and only the revocation
            // can explain why it is refused.
            tx.exec(
                "INSERT INTO sessions (token_hash, user_id, created_at, sync_until, last_seen) "
                "VALUES (?, ?, 0, 0, ?)",
                {gs::Secrets::sha256Hex(socialToken), socialId, gs::adminNow()});
        });
    }
    std::string listing = ok("users list");
    EXPECT_NE(listing.find("p@example.com"), std::string::npos) << listing;
    EXPECT_NE(listing.find("google"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("argon2"), std::string::npos) << "no password hashes in the listing";

    // The new account starts at 0, so 25 is also the balance. Taking 26 would leave -1, so that is
    // refused as a whole and the 25 stays.
    EXPECT_NE(ok("users adjust p@example.com 25 --reason 'lost purchase'").find("balance now 25"),
              std::string::npos);
    EXPECT_EQ(run("users adjust p@example.com -26 --reason oops").first, 1) << "never below 0";
    EXPECT_EQ(run("users adjust nobody@example.com 5 --reason x").first, 1);
    // Brings this account from 5 to 3.
    ok("users adjust " + std::to_string(socialId) + " -2 --reason correction");
    EXPECT_NE(ok("users revoke " + std::to_string(socialId)).find("revoked 1"), std::string::npos);
    {
        ServerProcess server(serveArgs());
        httplib::Client c("127.0.0.1", server.port());
        // The first player's session still works, so revoking the other account's sessions touched
        // only that account.
        EXPECT_EQ(api(c, "getInfoTokenGlobal", {{"token", token}})["money"], 25);
        EXPECT_EQ(api(c, "getInfoTokenGlobal", {{"token", socialToken}}), false)
            << "a social sign-in's session is revoked too";
    }
    auto db = open();
    // Compares the sum of all balances with the sum of all ledger entries. Here that is 25 + 3 =
    // 28 against 25 + 5 - 2 = 28. COALESCE turns the NULL that SUM gives for an empty table into
    // 0.
    auto ledgerMatchesBalances = [&] {
        std::int64_t money = 0, ledger = 0;
        db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
            money = tx.one("SELECT COALESCE(SUM(money), 0) FROM users")->integer(0);
            ledger = tx.one("SELECT COALESCE(SUM(delta), 0) FROM ledger")->integer(0);
        });
        return money == ledger;
    };
    EXPECT_TRUE(ledgerMatchesBalances());
    db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
        // The reason given on the command line is stored behind the prefix "operator: ", and
        // balance_after holds the balance once the change is applied.
        EXPECT_TRUE(
            tx.one("SELECT 1 FROM ledger WHERE reason = 'operator: lost purchase' AND "
                   "delta = 25 AND balance_after = 25"));
    });

    EXPECT_EQ(run("users delete p@example.com").first, 2) << "only with --yes";
    ok("users delete p@example.com --yes");
    ok("users delete " + std::to_string(socialId) + " --yes");
    EXPECT_EQ(run("users delete p@example.com --yes").first, 1) << "gone already";
    db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
        // Both accounts are gone, so a row left in one of the other tables would belong to nobody.
        for (const char* table : {"users", "sessions", "identities", "ledger"})
            EXPECT_EQ(tx.one(std::string("SELECT COUNT(*) FROM ") + table)->integer(0), 0) << table;
    });
}

// Makes a backup while a server runs, damages the data, restores, and expects the account, its
// session, the catalogue and a picture file to be back.
TEST_P(AdminCommands, BackupAndRestoreRoundTrip) {
    // The generated catalogue (no photograph collection there): the same on every machine.
    ok("demo --wallpapers '" + (dir_ / "no-wallpapers").string() + "'");
    std::string token;
    std::string pictureLink;
    {
        ServerProcess server(serveArgs());
        httplib::Client c("127.0.0.1", server.port());
        token = api(c, "reg",
                    {{"email", "b@example.com"}, {"password", "pw"}, {"languages", "en"}})["value"];
        // Taken from category 1, which is removed after the backup, so the link works at the end
        // only if the restore brings back the file as well as the rows.
        pictureLink =
            api(c, "getImagesOneCatalog", {{"catalogs_id", "1"}, {"token", "token"}})[0]["image"];
        // Has to come before the backup: the 40 expected after the restore must already be in the
        // copy.
        ok("users adjust b@example.com 40 --reason gift");
        // Online: the server keeps answering while the copy is made.
        ok("backup '" + (dir_ / "backup").string() + "'");
        EXPECT_EQ(api(c, "getInfoTokenGlobal", {{"token", token}})["money"], 40);
    }
    const std::string backup = (dir_ / "backup").string();
    EXPECT_EQ(run("backup '" + backup + "'").first, 1) << "a backup is never overwritten";

    // These two changes are what the restore has to undo. Without them the checks at the end would
    // pass even if it did nothing.
    ok("users delete b@example.com --yes");
    ok("category remove 1 --force");
    EXPECT_EQ(run("restore '" + backup + "'").first, 2) << "only with --yes";
    ok("restore '" + backup + "' --yes");

    ServerProcess server(serveArgs());
    httplib::Client c("127.0.0.1", server.port());
    // The token was issued before the backup, so sessions are restored too and the player stays
    // signed in.
    EXPECT_EQ(api(c, "getInfoTokenGlobal", {{"token", token}})["money"], 40);
    EXPECT_EQ(api(c, "login",
                  {{"email", "b@example.com"}, {"password", "pw"}, {"languages", "en"}})["result"],
              true);
    EXPECT_EQ(api(c, "getListCatalog", {{"language", "en"}, {"token", "token"}}).size(), 4u);
    auto [status, bytes] = fetch(c, pictureLink);
    EXPECT_EQ(status, 200);
    // The hex escape ends at P, which is no hex digit, so the literal is the four bytes that open
    // a PNG file.
    EXPECT_EQ(bytes.compare(0, 4, "\x89PNG"), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, AdminCommands,
                         ::testing::Values(Engine::Sqlite, Engine::Postgres), [](const auto& info) {
                             // Becomes the last part of the test's name, so it may hold only
                             // letters and digits and must differ for each engine.
                             return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
                         });

// Mistakes on the command line are refused before anything is opened or changed.
TEST(CommandLine, UnknownOptionsMissingValuesAndBadFormsExitWithTwo) {
    auto dir = makeTempDir("cli");
    // Names a directory that is not created here. If a refused command opened its data anyway,
    // something would appear in dir, and the check in the loop would see it.
    const std::string data = " --data-dir '" + (dir / "data").string() + "'";
    // Some numbers are chosen for what a careless conversion would make of them. 4294975376 is
    // 2^32 + 8080 and would pass as port 8080 if cut to 32 bits; 4294967296 would become 0.
    // 200000000000000 days times 86400 seconds is about 1.7e19, more than a signed 64-bit integer
    // holds.
    const struct {
        std::string args, says;
    } cases[] = {
        {"serve --tls-crt cert.pem" + data, "unknown option --tls-crt"},
        {"serve --port" + data, "needs a value"},
        {"serve" + data + " --port", "needs a value"},
        {"serve --port --quiet" + data, "needs a value"},
        {"serve --port eighty" + data, "not a number"},
        {"serve --port 70000" + data, "--port"},
        {"serve --port 4294975376" + data, "--port is 0 to 65535"},
        {"serve --max-connections-per-address 4294967296" + data, "--max-connections-per"},
        {"serve --max-connections-per-address -1" + data, "--max-connections-per"},
        {"serve --session-idle-days 200000000000000" + data, "--session-idle-days is"},
        {"serve --prune-interval 10000000000" + data, "--prune-interval is"},
        {"serve --threads 0" + data, "--threads is"},
        {"serve --threads 100000000" + data, "--threads is"},
        {"serve --tls-cert only.pem" + data, "go together"},
        {"serve --data-dir a" + data, "given twice"},
        {"serve extra" + data, "usage"},
        {"import pics" + data, "--category"},
        {"import --category X" + data, "usage"},
        {"import pics --category X --author Me" + data, "go together"},
        {"demo --copyright c" + data, "goes with --wallpapers"},
        {"category frob" + data, "category takes one of"},
        {"category add" + data, "usage"},
        {"category price 1 cheap" + data, "not a number"},
        {"picture add 1" + data, "usage"},
        {"offer set --price 5" + data, "--categories"},
        {"offer set --categories 1 --price 5 --hours 1 --ends 9" + data, "not both"},
        {"set-offer --categories 1" + data, "--price"},
        {"users adjust a@b.c 5" + data, "--reason"},
        {"users delete a@b.c" + data, "--yes"},
        {"users list --force" + data, "unknown option --force"},
        {"restore somewhere" + data, "--yes"},
        {"backup" + data, "usage"},
        {"frobnicate" + data, "unknown command"},
    };
    for (const auto& c : cases) {
        auto [rc, out] = runCommand(c.args);
        EXPECT_EQ(rc, 2) << c.args << ": " << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << c.args;
    }
    std::filesystem::remove_all(dir);
}

// The database password is handed to pg_dump in its environment: its arguments can be read
// by every user of the machine while it runs. A stand-in pg_dump first on PATH records both.
TEST(CommandLine, BackupKeepsTheDatabasePasswordOffTheToolsArguments) {
    auto dir = makeTempDir("pgdump");
    {
        // The block closes the file, so the script is complete before it is run.
        std::ofstream fake(dir / "pg_dump");
        fake << "#!/bin/sh\necho \"$@\" > '" << (dir / "args").string() << "'\n"
             << "echo \"$PGPASSWORD\" > '" << (dir / "password").string() << "'\n";
    }
    // A file made by a stream is not executable, and the search along PATH would pass it over.
    std::filesystem::permissions(dir / "pg_dump", std::filesystem::perms::owner_all);
    // The assignment in front changes PATH for this one command and keeps the old entries behind
    // the new one, so other tools are still found. The connection string is in double quotes
    // because it has single quotes of its own around a password with a space.
    const std::string cmd =
        "PATH='" + dir.string() + "':\"$PATH\" " + TESSELLAR_SERVER_BINARY + " backup '" +
        (dir / "out").string() + "' --data-dir '" + (dir / "data").string() +
        "' --db \"host=127.0.0.1 dbname=game user=op password='s3 cr3t'\"" + " >/dev/null 2>&1";
    ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << cmd;
    // Reads the first line only. A file that was never written reads as empty, which would pass
    // the search for the password but fail the one for the database name.
    auto read = [&](const char* name) {
        std::ifstream in(dir / name);
        std::string line;
        std::getline(in, line);
        return line;
    };
    const std::string args = read("args");
    // Looks for a piece of the password without its space, so a quoted or escaped form would be
    // found too.
    EXPECT_EQ(args.find("s3"), std::string::npos) << args;
    // The name was given without quotes and arrives with them: the connection string is rebuilt
    // for the tool, not passed through.
    EXPECT_NE(args.find("dbname='game'"), std::string::npos) << args;
    EXPECT_NE(args.find("user='op'"), std::string::npos) << args;
    EXPECT_EQ(read("password"), "s3 cr3t");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace gstest
