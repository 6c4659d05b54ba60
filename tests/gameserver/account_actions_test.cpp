// Signing out, deleting an account, tokens the server no longer knows, and recovery codes on
// a server without a mail transport.
#include <regex>
#include <sstream>

#include "admin_maintenance.h"
#include "secrets.h"
#include "server_fixture.h"
#include "server_process.h"

namespace gstest {
namespace {

// Ends sessions and accounts by every route the tests know and checks what the client is told and
// what stays in the database. A test registers a player over HTTP or writes a social account
// straight into the tables, ends the session or account, and then compares the answer with the
// rows left behind. Requests go through the fixture's server, while the small SQL helpers read the
// same database for facts that no answer carries, such as a mailed code. Expiry and hourly caps
// are reached by advancing the shared clock, so steps within a test depend on the time added
// before them.
class AccountActions : public ServerFixture {
  protected:
    Reply login(const std::string& email, const std::string& password) {
        return post("login", {{"email", email}, {"password", password}, {"languages", "en"}});
    }
    // The token is Json rather than a string so that a test can also send a number or null.
    Reply logout(const Json& token) { return post("logout", {{"token", token}}); }
    Reply remove(const std::string& token, const Json& password) {
        Json b = {{"token", token}, {"languages", "en"}};
        // A null password leaves the field out of the request; an empty string is still sent as a
        // value.
        if (!password.is_null()) b["password"] = password;
        return post("deleteAccount", b);
    }
    std::string mailedCode(const std::string& email) {
        std::string body;
        db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
            // The highest id is the newest mail. Without a mail, or without four digits in it, the
            // result is an empty string and no failure is raised here.
            auto r = tx.one("SELECT body FROM outbox WHERE recipient = ? ORDER BY id DESC LIMIT 1",
                            {email});
            if (r) body = r->text(0);
        });
        std::smatch m;
        return std::regex_search(body, m, std::regex("code is ([0-9]{4})")) ? m[1].str() : "";
    }
    // Reads the first column of the first row, so the query has to yield one: COUNT(*) does so
    // even when nothing matches.
    std::int64_t rows(const std::string& sql, const std::vector<gs::Value>& params = {}) {
        std::int64_t n = 0;
        db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) { n = tx.one(sql, params)->integer(0); });
        return n;
    }
    std::int64_t userId(const std::string& email) {
        // Needs an existing account. After a deletion the tests count rows instead of asking for
        // the id.
        return rows("SELECT id FROM users WHERE email = ?", {email});
    }
    // A Google, Apple or Facebook account: no e-mail, no password.
    std::string socialPlayer(const std::string& subject) {
        std::string token = gs::Secrets::newAuthToken();
        // User, identity and session are written in one transaction, so the server sees the whole
        // account or none of it.
        db->transaction(gs::TxKind::Write, [&](gs::Tx& tx) {
            auto uid = tx.one("INSERT INTO users (money, created_at) VALUES (40, ?) RETURNING id",
                              {clock.load()})
                           ->integer(0);
            tx.exec("INSERT INTO identities (provider, subject, user_id) VALUES ('google', ?, ?)",
                    {subject, uid});
            // The table holds the token's SHA-256 hash; the plain token exists only in the value
            // returned, which the test then presents as a client would.
            tx.exec(
                "INSERT INTO sessions (token_hash, user_id, created_at, sync_until, last_seen) "
                "VALUES (?, ?, ?, ?, ?)",
                {gs::Secrets::sha256Hex(token), uid, clock.load(), clock.load(), clock.load()});
        });
        return token;
    }
};

TEST_F(AccountActions, LogoutEndsThePresentedSessionOnly) {
    std::string first = registerPlayer("out@example.com", "pw");
    // A second sign-in gives the same account a second session, which has to outlive the first.
    std::string second = login("out@example.com", "pw").result()["value"];
    Reply r = logout(first);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.result()["result"], true) << r.body;
    EXPECT_TRUE(r.result()["message"].is_string());
    EXPECT_EQ(post("setTokenGlobal", {{"token", first}}).result(), "unknown token");
    EXPECT_EQ(post("setTokenGlobal", {{"token", second}}).result(), "registered");
    EXPECT_EQ(balanceOf(second), 0);

    // Signing out again, or with anything that is not a live token, is answered, not refused.
    const Json wrong[] = {first, "token", "", std::string(200, 'a'), 42, nullptr};
    // The first entry is the token just signed out. All six get status 200, with the refusal in
    // errorType.
    for (const auto& token : wrong) {
        Reply again = logout(token);
        EXPECT_EQ(again.status, 200) << token;
        EXPECT_EQ(again.result()["result"], false) << token;
        EXPECT_EQ(again.result().value("errorType", ""), "token_is_incorrect") << token;
    }
}

TEST_F(AccountActions, TokensTheServerNoLongerKnowsAreToldApart) {
    struct Case {
        const char* how;
        std::function<void(const std::string& email, const std::string& token)> end;
    };
    // The cases share one database, so the loop gives each its own address: gone with a running
    // number.
    const Case cases[] = {
        {"signed out", [&](const std::string&, const std::string& t) { logout(t); }},
        {"revoked by the operator",
         [&](const std::string& e, const std::string&) { admin->revokeSessions(e); }},
        {"password changed",
         [&](const std::string& e, const std::string&) {
             // The order matters: the recovery request puts the code in the outbox, and only then
             // can mailedCode find it for the password change.
             post("recovery", {{"email", e}, {"languages", "en"}});
             post("changepassword", {{"email", e}, {"password", "other"}, {"code", mailedCode(e)}});
         }},
        {"account deleted",
         [&](const std::string& e, const std::string&) { admin->deleteAccount(e); }},
        {"unused too long",
         [&](const std::string&, const std::string&) { clock += config.sessionIdleSeconds + 1; }},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string email = numbered("gone", n++) + "@example.com";
        std::string token = registerPlayer(email);
        // Shows that the token worked beforehand, so the refusals below come from the way the
        // session was ended.
        ASSERT_EQ(post("setTokenGlobal", {{"token", token}}).result(), "registered");
        c.end(email, token);
        // The same dead token is reported in three shapes: a text here, a bare false from the next
        // two calls, and an object with errorType from signing out and deleting.
        EXPECT_EQ(post("setTokenGlobal", {{"token", token}}).result(), "unknown token") << c.how;
        EXPECT_EQ(post("getInfoTokenGlobal", {{"token", token}}).result(), false) << c.how;
        EXPECT_EQ(post("addMoney", {{"token", token}, {"action", "add"}, {"count", 1}}).result(),
                  false)
            << c.how;
        EXPECT_EQ(logout(token).result().value("errorType", ""), "token_is_incorrect") << c.how;
        // The answer names the token and not the password, also where the password no longer fits.
        EXPECT_EQ(remove(token, "secret-1").result().value("errorType", ""), "token_is_incorrect")
            << c.how;
    }
}

TEST_F(AccountActions, DeletingAPasswordAccountNeedsItsPasswordAndRemovesEveryTrace) {
    std::string token = registerPlayer("leave@example.com", "pw-leave");
    std::string other = registerPlayer("stay@example.com", "pw-stay");
    clock += config.syncWindowSeconds + 1;
    setBalance("leave@example.com", 500);
    setBalance("stay@example.com", 500);
    // Both players pay 100 out of 500, so the one who stays must show 400 at the end.
    std::int64_t cat = category("Owned", 100);
    for (const auto& t : {token, other})
        ASSERT_EQ(
            post("buyCatalog", {{"token", t}, {"catalog_id_array", {cat}}, {"catalog_price", 100}})
                .result(),
            true);
    // A device, a topic subscription and a recovery mail give the deletion more to remove than the
    // account and its purchase.
    Reply device = post("pushRegister", {{"token", token}});
    ASSERT_EQ(device.result()["result"], true) << device.body;
    post("pushSubscribe", {{"device", device.result()["value"]}, {"topic", "pushEnabled"}});
    post("recovery", {{"email", "leave@example.com"}, {"languages", "en"}});
    // Read before the deletion, since afterwards the address no longer leads to the id that the
    // table checks need.
    const std::int64_t uid = userId("leave@example.com");

    // Another player's password, an empty one, a missing one and a number all get the same answer.
    for (const Json& wrong : {Json("pw-stay"), Json(""), Json(nullptr), Json(7)}) {
        Reply r = remove(token, wrong);
        EXPECT_EQ(r.result().value("errorType", ""), "wrong_credentials") << wrong;
    }
    EXPECT_EQ(userId("leave@example.com"), uid) << "a wrong password deletes nothing";

    Reply ok = remove(token, "pw-leave");
    ASSERT_EQ(ok.result()["result"], true) << ok.body;
    EXPECT_TRUE(ok.result()["message"].is_string());
    // A placeholder can bind a value but not a table name, so the names from this fixed list are
    // joined into the SQL.
    for (const char* table : {"sessions", "owned_categories", "ledger", "pending_debits",
                              "recovery_codes", "push_devices", "identities"})
        EXPECT_EQ(rows(std::string("SELECT COUNT(*) FROM ") + table + " WHERE user_id = ?", {uid}),
                  0)
            << table;
    EXPECT_EQ(rows("SELECT COUNT(*) FROM users WHERE id = ?", {uid}), 0);
    // Only the leaving player subscribed to a topic, so the whole table must be empty.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM push_subscriptions"), 0);
    // Mails are looked up by recipient, not by user id.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM outbox WHERE recipient = 'leave@example.com'"), 0);
    EXPECT_EQ(login("leave@example.com", "pw-leave").result().value("errorType", ""),
              "wrong_credentials");
    // The other player keeps everything; the freed e-mail can be registered anew.
    EXPECT_EQ(balanceOf(other), 400);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM owned_categories"), 1);
    EXPECT_EQ(registerPlayer("leave@example.com").size(), 64u);
}

TEST_F(AccountActions, PasswordGuessesThroughDeletionAreCountedAsSignIns) {
    std::string token = registerPlayer("guess@example.com", "right");
    // Uses up the allowance for failed sign-ins through deletion requests alone.
    for (int i = 0; i < config.loginFailuresPerAccount; ++i)
        EXPECT_EQ(remove(token, numbered("wrong-", i)).result().value("errorType", ""),
                  "wrong_credentials");
    // The right password now comes too late: the throttle answers first and the account stays.
    EXPECT_EQ(remove(token, "right").result().value("errorType", ""), "too_many_attempts");
    EXPECT_NE(userId("guess@example.com"), 0);
}

TEST_F(AccountActions, ASocialAccountIsDeletedWithItsTokenAlone) {
    std::string token = socialPlayer("google-sub-1");
    // The request carries no password, as this account has none to compare with.
    Reply r = remove(token, nullptr);
    ASSERT_EQ(r.result()["result"], true) << r.body;
    EXPECT_EQ(rows("SELECT COUNT(*) FROM identities"), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM users"), 0);
    // The session went with the account, so a repeated request already fails at the token.
    EXPECT_EQ(remove(token, nullptr).result().value("errorType", ""), "token_is_incorrect");
}

TEST_F(AccountActions, WithoutAMailServerRecoverySaysSoAndNamesTheOutboxCommand) {
    registerPlayer("nomail@example.com", "old");
    // The message is translated, but the command in it must appear literally in each language.
    for (const char* language : {"en", "ru", "ko", "ja"}) {
        clock += 3601;  // past the hourly cap of codes
        Reply r = post("recovery", {{"email", "nomail@example.com"}, {"languages", language}});
        EXPECT_EQ(r.result()["result"], false) << language << " " << r.body;
        EXPECT_EQ(r.result().value("errorType", ""), "mail_not_sent") << language;
        EXPECT_NE(r.result().value("message", "").find("tessellar-server outbox"),
                  std::string::npos)
            << language;
    }
    // Only the newest code's mail is kept, and the operator's command shows it.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM outbox"), 1);
    std::string code = mailedCode("nomail@example.com");
    // The command gets the server's own data directory, so it reads the outbox that the requests
    // above filled.
    auto [rc, out] = runCommand("outbox nomail@example.com --data-dir " + dir.string());
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("code is " + code), std::string::npos) << out;
    Reply changed = post("changepassword", {{"email", "nomail@example.com"},
                                            {"password", "new"},
                                            {"code", code},
                                            {"languages", "en"}});
    EXPECT_EQ(changed.result()["result"], true) << changed.body;
    EXPECT_EQ(rows("SELECT COUNT(*) FROM outbox"), 0) << "a used code's mail is gone";
}

TEST_F(AccountActions, ExpiredCodesAreDeletedFromTheOutbox) {
    registerPlayer("late@example.com");
    post("recovery", {{"email", "late@example.com"}, {"languages", "en"}});
    std::string code = mailedCode("late@example.com");
    // Stops on a missing code, because searching for an empty string matches at position 0 and
    // would make the checks below meaningless.
    ASSERT_EQ(code.size(), 4u);
    std::ostringstream before;
    admin->showOutbox("", clock, before);
    EXPECT_NE(before.str().find("code is " + code), std::string::npos) << before.str();

    // Exactly the lifetime, not a second more: a code is already expired when its age equals the
    // limit.
    clock += config.recoveryCodeSeconds;
    std::ostringstream after;
    admin->showOutbox("late@example.com", clock, after);
    EXPECT_EQ(after.str().find(code), std::string::npos) << after.str();
    // Counted right after the listing, with no prune called in between: the expired mail is gone
    // from the table, not just hidden.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM outbox"), 0);

    // Pruning drops them too, while a mail without a code stays its usual 30 days.
    clock += 3601;
    post("recovery", {{"email", "late@example.com"}, {"languages", "en"}});
    // The second mail gets the same clock time as the recovery mail, so the two differ in the code
    // and not in age.
    db->transaction(gs::TxKind::Write, [&](gs::Tx& tx) {
        tx.exec(
            "INSERT INTO outbox (recipient, subject, body, created_at) VALUES ('x@example.com', "
            "'note', 'no code', ?)",
            {clock.load()});
    });
    clock += config.recoveryCodeSeconds + 1;
    auto report = gs::Maintenance(config, *db).prune(clock);
    // One mail of the two is dropped; the next two counts show which.
    EXPECT_EQ(report.outbox, 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM outbox WHERE recipient = 'late@example.com'"), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM outbox WHERE recipient = 'x@example.com'"), 1);
}

}  // namespace
}  // namespace gstest
