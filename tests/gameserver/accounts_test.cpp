// Registration, sign-in, recovery: what the game reads, and what an attacker must not learn.
#include <atomic>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include "server_fixture.h"

namespace gstest {
namespace {

// Drives registration, sign-in and password recovery over HTTP and checks the answers, the stored
// rows and the limits on repeated attempts. A recovery test registers a player, requests a code,
// reads it from the outbox table because the answer does not carry it, changes the password, and
// signs in to see which password holds. Limits come mostly from the fixture's config, and windows
// are reopened by moving the shared clock past an hour or a day. Two tests start a further server
// on the same database and give it that clock, so both servers count attempts at the same time.
class Accounts : public ServerFixture {
  protected:
    Reply login(const std::string& email, const std::string& password) {
        return post("login", {{"email", email}, {"password", password}, {"languages", "en"}});
    }
    Reply recovery(const std::string& email) {
        return post("recovery", {{"email", email}, {"languages", "en"}});
    }
    // Without a mail server a code is made and kept in the outbox, and the answer says so.
    static bool issued(const Reply& r) {
        // Result is false even when a code was made, so success is recognised by the error type
        // together with the command named in the message.
        return r.result().value("errorType", "") == "mail_not_sent" &&
               r.result().value("message", "").find("tessellar-server outbox") != std::string::npos;
    }
    Reply change(const std::string& email, const std::string& password, const Json& code) {
        return post(
            "changepassword",
            {{"email", email}, {"password", password}, {"languages", "en"}, {"code", code}});
    }
    // The code as the player reads it in the mail.
    std::string mailedCode(const std::string& email) {
        std::string body;
        db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
            // Several codes may have been mailed to one address; the highest id is the newest.
            auto r = tx.one("SELECT body FROM outbox WHERE recipient = ? ORDER BY id DESC LIMIT 1",
                            {email});
            if (r) body = r->text(0);
        });
        std::smatch m;
        EXPECT_TRUE(std::regex_search(body, m, std::regex("code is ([0-9]{4})"))) << body;
        // EXPECT does not stop the method. After a failed search the match is empty, so group 1
        // may be read only when the size exceeds 1.
        return m.size() > 1 ? m[1].str() : "";
    }
};

TEST_F(Accounts, RegisterThenLoginHandsOutAFreshTokenEachTime) {
    std::string first = registerPlayer("Ann@Example.com", "pw-1");
    EXPECT_EQ(first.size(), 64u);
    // Registered with capitals, signed in without: the address is compared regardless of case.
    Reply r = login("ann@example.com", "pw-1");
    ASSERT_EQ(r.result()["result"], true) << r.body;
    std::string second = r.result()["value"];
    EXPECT_NE(first, second);
    // The second sign-in leaves the first session alive, so both tokens can still read the
    // balance.
    EXPECT_EQ(balanceOf(first), 0);
    EXPECT_EQ(balanceOf(second), 0);
    // Only hashes are stored: neither the token nor the password appear in the database.
    db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
        EXPECT_FALSE(tx.one("SELECT 1 FROM sessions WHERE token_hash = ?", {second}));
        auto h = tx.one("SELECT password_hash FROM users WHERE email = 'ann@example.com'");
        // ASSERT leaves only the lambda, which is enough to keep the next line from reading a
        // missing row.
        ASSERT_TRUE(h);
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(h->text(0).rfind("$argon2id$", 0), 0u);
    });
}

TEST_F(Accounts, RegistrationRefusals) {
    registerPlayer("taken@example.com");
    struct Case {
        std::string email, password, errorType;
    };
    // The first address differs from the registered one only in case, the second lacks the at
    // sign, the third a dot in its domain. The passwords refused are an empty one and one of 300
    // characters.
    const Case cases[] = {
        {"TAKEN@example.com", "x", "mail_is_already_taken"},
        {"no-at-sign.example.com", "x", "mail_is_incorrect"},
        {"nodot@example", "x", "mail_is_incorrect"},
        {"fresh@example.com", "", "password_is_incorrect"},
        {"fresh@example.com", std::string(300, 'p'), "password_is_incorrect"},
    };
    for (const auto& c : cases) {
        Reply r = post("reg", {{"email", c.email}, {"password", c.password}, {"languages", "ru"}});
        EXPECT_EQ(r.result()["result"], false) << c.email;
        // The request asks for Russian, yet the error type is the same fixed word; only the
        // message is for reading.
        EXPECT_EQ(r.result()["errorType"], c.errorType) << c.email;
        EXPECT_FALSE(r.result()["message"].get<std::string>().empty());
    }
}

TEST_F(Accounts, LoginFailureIsByteIdenticalForUnknownMailAndWrongPassword) {
    registerPlayer("known@example.com", "right");
    Reply wrongPassword = login("known@example.com", "wrong");
    // The same wrong password is sent both times, so the two requests differ only in whether the
    // address is registered.
    Reply unknownMail = login("nobody@example.com", "wrong");
    EXPECT_EQ(wrongPassword.status, unknownMail.status);
    // The whole body is compared, since any difference in it would tell which addresses have
    // accounts.
    EXPECT_EQ(wrongPassword.body, unknownMail.body);
    EXPECT_EQ(wrongPassword.result()["result"], false);
    EXPECT_FALSE(wrongPassword.result().contains("value"));
}

TEST_F(Accounts, FailedLoginsAreThrottledPerAccount) {
    registerPlayer("target@example.com", "right");
    // Every guess within the allowance is still answered as wrong credentials; the throttle shows
    // from the next attempt on.
    for (int i = 0; i < config.loginFailuresPerAccount; ++i)
        EXPECT_EQ(login("target@example.com", numbered("guess", i)).result()["errorType"],
                  "wrong_credentials");
    // Even the right password is refused while the account is throttled.
    Reply r = login("target@example.com", "right");
    EXPECT_EQ(r.result()["result"], false);
    EXPECT_EQ(r.result()["errorType"], "too_many_attempts");
    // The throttle does not tell whether the account exists.
    for (int i = 0; i < config.loginFailuresPerAccount; ++i) login("ghost@example.com", "guess");
    EXPECT_EQ(login("ghost@example.com", "guess").body, r.body);
}

TEST_F(Accounts, RecoveryNeverReturnsTheCodeAndChangesThePasswordWithIt) {
    registerPlayer("lost@example.com", "old");
    Reply r = recovery("lost@example.com");
    ASSERT_EQ(r.status, 200);
    ASSERT_TRUE(r.result().is_object()) << r.body;
    EXPECT_TRUE(issued(r)) << r.body;
    std::string code = mailedCode("lost@example.com");
    EXPECT_EQ(r.body.find(code), std::string::npos) << "the answer must not carry the code";
    db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
        // The pattern matches a stored value that ends in the code, so a code kept in plain text
        // would be found with or without a prefix.
        EXPECT_FALSE(tx.one("SELECT 1 FROM recovery_codes WHERE code_hash LIKE ?", {"%" + code}));
    });

    // A wrong code is refused without using up the mailed one, which still works on the next line.
    EXPECT_EQ(change("lost@example.com", "new", "").result()["errorType"], "code_is_incorrect");
    Reply ok = change("lost@example.com", "new", code);
    EXPECT_EQ(ok.result()["result"], true) << ok.body;
    EXPECT_EQ(login("lost@example.com", "new").result()["result"], true);
    EXPECT_EQ(login("lost@example.com", "old").result()["result"], false);
    // A code works once.
    EXPECT_EQ(change("lost@example.com", "newer", code).result()["result"], false);
}

TEST_F(Accounts, RecoveryRefusals) {
    registerPlayer("r@example.com");
    // Unlike sign-in, recovery does say that an address is unknown.
    EXPECT_EQ(recovery("none@example.com").result()["errorType"], "no_such_mail");
    EXPECT_EQ(change("none@example.com", "x", "1234").result()["errorType"], "no_such_mail");
    // Without any code requested there is nothing to match.
    EXPECT_EQ(change("r@example.com", "x", "1234").result()["errorType"], "code_is_incorrect");
}

TEST_F(Accounts, RecoveryCodeExpiresAfterFifteenMinutes) {
    registerPlayer("slow@example.com", "old");
    recovery("slow@example.com");
    std::string code = mailedCode("slow@example.com");
    // 901 seconds, one past the lifetime.
    clock += 15 * 60 + 1;
    EXPECT_EQ(change("slow@example.com", "new", code).result()["errorType"], "code_is_incorrect");
    EXPECT_EQ(login("slow@example.com", "old").result()["result"], true);
}

TEST_F(Accounts, FiveWrongCodesVoidTheCode) {
    registerPlayer("brute@example.com", "old");
    recovery("brute@example.com");
    std::string code = mailedCode("brute@example.com");
    // Picks a code that cannot be right by chance: for 4821 it is 0000, and only for 0000 itself
    // it is 1111.
    std::string wrong = code == "0000" ? "1111" : "0000";
    for (int i = 0; i < 5; ++i) change("brute@example.com", "new", wrong);
    // Even the right code fails now, and the next line shows that the old password was not
    // replaced.
    EXPECT_EQ(change("brute@example.com", "new", code).result()["errorType"], "code_is_incorrect");
    EXPECT_EQ(login("brute@example.com", "old").result()["result"], true);
}

TEST_F(Accounts, OnlyAFewCodesPerHourAndOnlyTheNewestCounts) {
    registerPlayer("many@example.com", "old");
    recovery("many@example.com");
    std::string first = mailedCode("many@example.com");
    recovery("many@example.com");
    std::string second = mailedCode("many@example.com");
    // Two random four-digit codes can be equal. The first would then be valid, and the check would
    // fail for no reason.
    if (first != second) {
        EXPECT_EQ(change("many@example.com", "x", first).result()["result"], false);
    }
    recovery("many@example.com");
    // The fourth request within the hour is the first one refused.
    EXPECT_EQ(recovery("many@example.com").result()["errorType"], "too_many_requests");
    // One second past the hour lets the earlier requests fall out of the count.
    clock += 3601;
    EXPECT_TRUE(issued(recovery("many@example.com")));
}

TEST_F(Accounts, PasswordChangeSignsOutOldSessions) {
    std::string token = registerPlayer("moved@example.com", "old");
    recovery("moved@example.com");
    change("moved@example.com", "new", mailedCode("moved@example.com"));
    // The session dates from before the change, and false is this call's answer to a token it does
    // not know.
    EXPECT_EQ(post("getInfoTokenGlobal", {{"token", token}}).result(), false);
}

TEST_F(Accounts, AnswersUseTheRequestLanguage) {
    // All three requests fail for the same reason, so the messages can differ only by language.
    Reply en = post("login", {{"email", "x@y.z"}, {"password", "p"}, {"languages", "en"}});
    Reply ru = post("login", {{"email", "x@y.z"}, {"password", "p"}, {"languages", "ru"}});
    Reply ko = post("login", {{"email", "x@y.z"}, {"password", "p"}, {"languages", "ko"}});
    EXPECT_NE(en.result()["message"], ru.result()["message"]);
    EXPECT_NE(en.result()["message"], ko.result()["message"]);
}

// The attempt is counted before the password is checked: a crowd of parallel guesses at one
// account gets no more checks than the limit, however they interleave.
TEST_F(Accounts, ParallelWrongLoginsGetNoMoreChecksThanTheLimit) {
    registerPlayer("crowd@example.com", "right");
    // All 300 connected at once from one address: the per-address connection cap is lifted
    // so that every guess reaches the sign-in.
    gs::Config uncapped = config;
    uncapped.maxConnectionsPerAddress = 0;
    gs::HttpServer crowdServer(uncapped, *db);
    ASSERT_TRUE(crowdServer.start());
    // The extra server takes the fixture's time, so its attempts fall into the same window as the
    // sign-in sent to the other server at the end.
    crowdServer.api().now = [this] { return clock.load(); };
    // The counter is compared as a difference, so only the checks made for this crowd count.
    const long long before = crowdServer.api().passwordChecks();
    const int n = 300;
    std::atomic<int> wrong{0}, throttled{0};
    // What the unanswered guesses got instead, so a failure names its cause.
    std::mutex othersMu;
    std::map<std::string, int> others;
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        // The index is captured by value, as the loop goes on changing it while the threads run.
        threads.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", crowdServer.port());
            // Password hashing is slow by design and 300 requests queue for it, hence the long
            // wait for a reply.
            c.set_read_timeout(120, 0);
            c.set_connection_timeout(60, 0);
            Json body = {{"email", "crowd@example.com"},
                         {"password", numbered("guess", i)},
                         {"languages", "en"}};
            auto r = c.Post(path("login").c_str(), body.dump(), "application/json");
            std::string other;
            if (!r) {
                other = "no reply: " + httplib::to_string(r.error());
            } else {
                Json type = Json::parse(r->body, nullptr, false)["result"]["errorType"];
                if (type == "wrong_credentials")
                    ++wrong;
                else if (type == "too_many_attempts")
                    ++throttled;
                else
                    other = std::to_string(r->status) + " " + r->body.substr(0, 80);
            }
            // Expected answers return before the lock; only the unexpected ones share the map.
            if (other.empty()) return;
            std::lock_guard lock(othersMu);
            ++others[other];
        });
    }
    // With all threads joined, the map can be read below without its lock.
    for (auto& t : threads) t.join();
    EXPECT_LE(crowdServer.api().passwordChecks() - before, config.loginFailuresPerAccount);
    // Exactly the allowance gets through to a verdict. With a limit of 10, for example, 10 guesses
    // would be wrong and 290 throttled.
    EXPECT_EQ(wrong.load(), config.loginFailuresPerAccount);
    std::string otherText;
    for (const auto& [what, count] : others)
        otherText += std::to_string(count) + " x " + what + "; ";
    EXPECT_EQ(wrong.load() + throttled.load(), n) << "every guess is answered; " << otherText;
    // Sent to the fixture's server, which did not see the crowd: the count lives in the shared
    // database.
    EXPECT_EQ(login("crowd@example.com", "right").result()["errorType"], "too_many_attempts");
    crowdServer.stop();
}

// Two servers on one database, as two hosts or two processes: one allowance between them.
TEST_F(Accounts, RegistrationLimitIsSharedByEveryServerOnTheDatabase) {
    gs::HttpServer second(config, *db);
    ASSERT_TRUE(second.start());
    second.api().now = [this] { return clock.load(); };
    httplib::Client other("127.0.0.1", second.port());
    int registered = 0;
    // Six more than allowed, so the limit is passed whichever server takes the last request.
    for (int i = 0; i < config.registrationsPerAddressPerHour + 6; ++i) {
        Json body = {{"email", numbered("new", i) + "@example.com"},
                     {"password", "pw"},
                     {"languages", "en"}};
        // Odd requests go to the second server, even ones to the first. Counting separately, each
        // would see only about half: at a limit of 20, 13 apiece, and all 26 would be registered.
        auto r = i % 2 ? other.Post(path("reg").c_str(), body.dump(), "application/json")
                       : client->Post(path("reg").c_str(), body.dump(), "application/json");
        ASSERT_TRUE(r);
        if (Json::parse(r->body)["result"]["result"] == true) ++registered;
    }
    EXPECT_EQ(registered, config.registrationsPerAddressPerHour);
    second.stop();
}

TEST_F(Accounts, RecoveryCodesAreCappedPerDay) {
    registerPlayer("daily@example.com", "old");
    int sent = 0;
    for (int hour = 0; hour < 3; ++hour) {
        // Takes the full hourly allowance three times. Together these must reach the daily cap, or
        // the count below would fall short of it.
        for (int i = 0; i < config.recoveryCodesPerHour; ++i)
            if (issued(recovery("daily@example.com"))) ++sent;
        clock += 3601;
    }
    EXPECT_EQ(sent, config.recoveryCodesPerDay);
    // The hour has just been moved on, so this refusal comes from the daily cap and not the hourly
    // one.
    EXPECT_EQ(recovery("daily@example.com").result()["errorType"], "too_many_requests");
    clock += 86400;
    EXPECT_TRUE(issued(recovery("daily@example.com")));
}

// Fresh codes bring no fresh guesses: the day's wrong codes count over every code.
TEST_F(Accounts, WrongCodesAreCappedPerDayOverEveryCode) {
    registerPlayer("guessed@example.com", "old");
    int wrongSent = 0;
    // One code takes only so many wrong tries, so the day's total is spread over several. With 5
    // tries per code and a cap of 12, the rounds would send 5, 5 and 2.
    while (wrongSent < config.recoveryWrongCodesPerDay) {
        ASSERT_TRUE(issued(recovery("guessed@example.com")));
        std::string wrong = mailedCode("guessed@example.com") == "0000" ? "1111" : "0000";
        for (int i = 0; i < config.recoveryMaxTries && wrongSent < config.recoveryWrongCodesPerDay;
             ++i, ++wrongSent)
            EXPECT_EQ(change("guessed@example.com", "new", wrong).result()["errorType"],
                      "code_is_incorrect");
        clock += 3601;  // past the hourly code limit
    }
    ASSERT_TRUE(issued(recovery("guessed@example.com")));
    std::string code = mailedCode("guessed@example.com");
    // The code is fresh and right, but the day's wrong ones already block the account, and the
    // error type says so.
    EXPECT_EQ(change("guessed@example.com", "new", code).result()["errorType"],
              "too_many_attempts");
    EXPECT_EQ(login("guessed@example.com", "old").result()["result"], true);
    // A day later the count is clear, and a newly mailed code changes the password.
    clock += 86400;
    ASSERT_TRUE(issued(recovery("guessed@example.com")));
    EXPECT_EQ(
        change("guessed@example.com", "new", mailedCode("guessed@example.com")).result()["result"],
        true);
}

TEST_F(Accounts, RecoveryRequestsAreLimitedPerAddress) {
    registerPlayer("real@example.com");
    // Requests for unknown addresses use up the caller's allowance as well.
    for (int i = 0; i < config.recoveryRequestsPerAddressPerHour; ++i)
        EXPECT_EQ(recovery(numbered("nobody", i) + "@example.com").result()["errorType"],
                  "no_such_mail");
    // This account has not asked for a code before, so the refusal can only come from the limit on
    // the caller's address.
    EXPECT_EQ(recovery("real@example.com").result()["errorType"], "too_many_requests");
    clock += 3601;
    EXPECT_TRUE(issued(recovery("real@example.com")));
}

TEST_F(Accounts, SessionsEndAfterTheIdleTimeUnlessUsed) {
    std::string used = registerPlayer("used@example.com");
    std::string idle = registerPlayer("idle@example.com");
    for (int i = 0; i < 3; ++i) {
        // Each step is half the idle time. The used session is never unused for longer than that,
        // while the other has been idle for one and a half times the limit after three steps.
        clock += config.sessionIdleSeconds / 2;
        EXPECT_EQ(post("getInfoTokenGlobal", {{"token", used}}).result()["money"], 0) << i;
    }
    EXPECT_EQ(post("getInfoTokenGlobal", {{"token", idle}}).result(), false);
    EXPECT_EQ(post("setTokenGlobal", {{"token", idle}}).result(), "unknown token");
    EXPECT_EQ(login("idle@example.com", "secret-1").result()["result"], true)
        << "signing in again gives a new session";
}

}  // namespace
}  // namespace gstest
