// Sign-in, registration, recovery and social sign-in. Failures answer the object the game
// reads: {"result": false, "errorType": ..., "message": ...} with the text in "languages".
#include <algorithm>
#include <cctype>

#include "api.h"
#include "http_fetch.h"
#include "jwt_verifier.h"
#include "log.h"
#include "messages.h"
#include "rate_limiter.h"

namespace gs {
namespace {

using Json = nlohmann::json;

// Missing members, members of another type and bodies that are not objects all come back as an
// empty string, so the handlers treat malformed input as missing input. The order of the checks
// matters: a const lookup with [] is only defined for a key that exists.
std::string stringMember(const Json& b, const char* name) {
    if (!b.is_object() || !b.contains(name) || !b[name].is_string()) return {};
    return b[name].get<std::string>();
}

// Picks the language of the answer texts. A missing, empty or over-long value (more than 8 bytes)
// falls back to "en", while "de-DE" with its 5 bytes is passed on unchanged.
std::string lang(const Json& b) {
    std::string l = stringMember(b, "languages");
    return l.empty() || l.size() > 8 ? "en" : l;
}

// Reads an id that may arrive as a JSON string or as an integer, so 42 and "42" both give "42" and
// compare equal as text. Other types and a missing member give an empty string, which socialSignIn
// takes as no usable id.
std::string textOf(const Json& o, const char* name) {
    if (!o.contains(name)) return {};
    const auto& v = o[name];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    return {};
}

// The limit counts bytes, not characters: 1 to 256 are accepted. login and deleteAccount apply the
// same upper bound, so a change here has to be made there too, or players could set passwords they
// cannot sign in with.
bool passwordAcceptable(const std::string& p) {
    return !p.empty() && p.size() <= 256;
}

// The salt is kept in front of the colon, so changePassword can cut it off a stored value and call
// this again with the typed code. The salt itself must not contain a colon, because the first one
// found is taken as the separator.
std::string codeHash(const std::string& salt, const std::string& code) {
    return salt + ":" + Secrets::sha256Hex(salt + code);
}

// Mobile clients hand on Apple's identity token as the credential carries it: the JWT text
// in standard base64. A token that is a JWT already is used as it is.
std::string appleIdentityToken(const std::string& raw) {
    // Base64 has no dot in its alphabet, so a dot means the text is already a JWT. Input above
    // 16384 bytes is not decoded either; it goes on to the verifier as it came.
    if (raw.find('.') != std::string::npos || raw.size() > 16384) return raw;
    std::string url;
    for (char c : raw) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        // Maps the two characters in which standard base64 differs from the URL alphabet, so the
        // URL decoder can be used for both forms: "a+b/" becomes "a-b_".
        url.push_back(c == '+' ? '-' : c == '/' ? '_' : c);
    }
    auto decoded = base64UrlDecode(url);
    // A compact JWT has three parts and therefore exactly two dots. Anything else is handed back
    // undecoded and left for the verifier to judge.
    if (!decoded || std::count(decoded->begin(), decoded->end(), '.') != 2) return raw;
    // Spaces, control characters and bytes from 127 up rule the decoded text out as a token. The
    // cast matters where char is signed and high bytes would be negative.
    bool text = std::all_of(decoded->begin(), decoded->end(),
                            [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 127; });
    return text ? *decoded : raw;
}

}  // namespace

std::string normaliseEmail(const std::string& raw) {
    auto b = raw.find_first_not_of(" \t\r\n");
    auto e = raw.find_last_not_of(" \t\r\n");
    // Empty or all-blank input has no first character to keep. Past this check the last position
    // is valid as well, since both searches look for the same kind of character.
    if (b == std::string::npos) return {};
    std::string s = raw.substr(b, e - b + 1);
    // Only ASCII letters are folded, independent of the locale; other bytes stay as they are.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A cheap filter for the shape of an address, not proof that it exists. It expects normalised
// input, because a blank left at either end makes it fail.
bool plausibleEmail(const std::string& email) {
    if (email.size() < 3 || email.size() > 254) return false;
    auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos)
        return false;
    if (email.find('.', at) == std::string::npos) return false;
    return std::none_of(email.begin(), email.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        // Blanks, control characters, angle brackets and list separators are refused, so one value
        // cannot pass for several recipients or carry a line break into a mail header.
        return u <= ' ' || c == '<' || c == '>' || c == ',' || c == ';' || u == 127;
    });
}

// Returns true when the password may be checked, and by then the attempt is already recorded
// against both the account and the address. login and deleteAccount share these counts, so guesses
// made through one use up the allowance of the other.
bool Api::countPasswordAttempt(const std::string& email, const ApiRequest& req) {
    const std::string accountKey = "login-account:" + email;
    const std::string addressKey = "login-address:" + clientAddress(req);
    const std::int64_t window = config_.loginFailureWindowSeconds;
    // The attempt is counted before the password is checked, in the transaction that checked
    // the count: a crowd of parallel guesses gets no more checks than the limit allows.
    bool throttled = false;
    db_.transaction(TxKind::Counter, [&](Tx& tx) {
        std::int64_t t = now();
        // One lock order for every request, so two never wait on each other.
        tx.lockKey(std::min(accountKey, addressKey));
        // The keys first differ at "ac" against "ad", so the account key is always the smaller one
        // and is locked first. Keep the min and max calls if the prefixes change.
        tx.lockKey(std::max(accountKey, addressKey));
        // With a limit of 5, attempts one to five find 0 to 4 earlier ones and pass, and the sixth
        // finds 5 and is refused. Reaching either limit is enough.
        throttled =
            RateLimiter::used(tx, accountKey, window, t) >= config_.loginFailuresPerAccount ||
            RateLimiter::used(tx, addressKey, window, t) >= config_.loginFailuresPerAddress;
        // A refused attempt is not recorded, so continued tries during the block do not prolong
        // it.
        if (throttled) return;
        RateLimiter::record(tx, accountKey, t);
        RateLimiter::record(tx, addressKey, t);
    });
    return !throttled;
}

// Counts the attempt, reads the stored hash, verifies outside any transaction, and only then opens
// a write transaction for the session. The throttle comes before the user lookup, so it answers
// alike for known and unknown addresses.
Json Api::login(const Json& b, const ApiRequest& req) {
    const std::string l = lang(b);
    const std::string email = normaliseEmail(stringMember(b, "email"));
    const std::string password = stringMember(b, "password");
    // Must be spelled exactly as in countPasswordAttempt; otherwise the clear after a successful
    // sign-in would miss the count it is meant to reset.
    const std::string accountKey = "login-account:" + email;
    if (!countPasswordAttempt(email, req)) {
        logWarning("login throttled");
        return failure("too_many_attempts", message(Msg::TooManyAttempts, l));
    }
    // Zero stands for no user found. An implausible address or an oversized password skips the
    // query and leaves it at zero, which leads to the throwaway verification below.
    std::int64_t userId = 0;
    std::string hash;
    if (plausibleEmail(email) && password.size() <= 256) {
        db_.transaction(TxKind::Read, [&](Tx& tx) {
            if (auto r = tx.one("SELECT id, password_hash FROM users WHERE email = ?", {email})) {
                userId = r->integer(0);
                hash = r->text(1);
            }
        });
    }
    // One answer, and one verification's time, for an unknown e-mail and a wrong password.
    bool ok = false;
    if (userId != 0 && !hash.empty())
        ok = secrets_.verifyPassword(hash, password);
    else
        secrets_.burnVerification(password);
    if (!ok) return failure("wrong_credentials", message(Msg::BadCredentials, l));
    // The plain password is at hand only during a sign-in, so this is where an outdated hash can
    // be renewed. An empty string means the stored hash stays; the hashing is done before the
    // write transaction opens.
    std::string newHash = secrets_.needsRehash(hash) ? secrets_.hashPassword(password) : "";
    std::string token;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        if (!newHash.empty())
            tx.exec("UPDATE users SET password_hash = ? WHERE id = ?", {newHash, userId});
        // A successful sign-in clears the account's count (not the address's).
        RateLimiter::clear(tx, accountKey);
        token = createSession(tx, userId);
    });
    return Json{{"result", true}, {"value", token}};
}

// Creates the user and the first session in one transaction, so the player is signed in straight
// away. The format checks come before the rate limit, so a mistyped address or an empty password
// does not use up the address's hourly allowance.
Json Api::reg(const Json& b, const ApiRequest& req) {
    const std::string l = lang(b);
    const std::string email = normaliseEmail(stringMember(b, "email"));
    const std::string password = stringMember(b, "password");
    if (!plausibleEmail(email)) return failure("mail_is_incorrect", message(Msg::MailInvalid, l));
    if (!passwordAcceptable(password))
        return failure("password_is_incorrect", message(Msg::PasswordInvalid, l));
    bool allowed = false;
    db_.transaction(TxKind::Counter, [&](Tx& tx) {
        allowed = RateLimiter::take(tx, "register-address:" + clientAddress(req),
                                    config_.registrationsPerAddressPerHour, 3600, now());
    });
    if (!allowed) return failure("too_many_attempts", message(Msg::TooManyAttempts, l));
    // This early lookup spares the password hashing for an address that is already registered. The
    // lookup in the write transaction is the one that decides.
    bool taken = false;
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        taken = tx.one("SELECT 1 FROM users WHERE email = ?", {email}).has_value();
    });
    if (taken) return failure("mail_is_already_taken", message(Msg::MailTaken, l));
    std::string hash = secrets_.hashPassword(password);
    std::string token;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        // The results are reset inside the lambda, so nothing from an earlier run of it could leak
        // into the answer.
        token.clear();
        // Looked up again because another registration may have taken the address while the
        // password was being hashed.
        taken = tx.one("SELECT 1 FROM users WHERE email = ?", {email}).has_value();
        if (taken) return;
        auto row = tx.one(
            "INSERT INTO users (email, password_hash, money, created_at) VALUES (?, ?, 0, ?) "
            "RETURNING id",
            {email, hash, now()});
        std::int64_t id = row->integer(0);
        // The row starts with money 0 and the gift goes through applyDelta under the reason
        // "welcome", as it does for new social accounts. A configured balance of zero or less
        // makes no booking.
        if (config_.startingBalance > 0) applyDelta(tx, id, config_.startingBalance, "welcome");
        token = createSession(tx, id);
    });
    if (taken) return failure("mail_is_already_taken", message(Msg::MailTaken, l));
    return Json{{"result", true}, {"value", token}};
}

// Issues a four-digit code in two stages: the code and its mail are written in one transaction,
// and delivery follows after it. The checks run from cheap to costly, and the limit per address
// comes before the limits per account.
Json Api::recovery(const Json& b, const ApiRequest& req) {
    const std::string l = lang(b);
    // Refused before a code exists: a code nobody can receive would only use up the
    // account's daily allowance of codes.
    if (!mailer_.canDeliver()) return failure("mail_not_sent", message(Msg::MailUnavailable, l));
    const std::string email = normaliseEmail(stringMember(b, "email"));
    if (!plausibleEmail(email)) return failure("no_such_mail", message(Msg::NoSuchMail, l));
    // Counted for known and unknown e-mails alike: one address cannot sweep many accounts.
    bool allowed = false;
    db_.transaction(TxKind::Counter, [&](Tx& tx) {
        allowed = RateLimiter::take(tx, "recovery-address:" + clientAddress(req),
                                    config_.recoveryRequestsPerAddressPerHour, 3600, now());
    });
    if (!allowed) return failure("too_many_requests", message(Msg::TooManyCodes, l));
    // Declared outside the lambda so that the result survives it. The lambda only records what
    // happened, and the answers are built once the transaction is over.
    enum class Outcome { NoUser, TooMany, Queued } outcome = Outcome::NoUser;
    std::int64_t mailId = 0;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        outcome = Outcome::NoUser;
        auto user = tx.one("SELECT id FROM users WHERE email = ?", {email});
        if (!user) return;
        std::int64_t uid = user->integer(0);
        std::int64_t t = now();
        // Counts the codes created in a sliding window that ends now. Used and replaced codes
        // count too, so asking for a new code does not free a place.
        auto codesSince = [&](std::int64_t seconds) {
            return tx
                .one("SELECT COUNT(*) FROM recovery_codes WHERE user_id = ? AND created_at > ?",
                     {uid, t - seconds})
                ->integer(0);
        };
        // The hourly and the daily limit both apply. With 3 per hour, the fourth request within
        // 3600 seconds is refused even if the day has room left.
        if (codesSince(3600) >= config_.recoveryCodesPerHour ||
            codesSince(86400) >= config_.recoveryCodesPerDay) {
            outcome = Outcome::TooMany;
            return;
        }
        // Only the newest code counts; earlier ones stop working, and so do their mails.
        tx.exec("UPDATE recovery_codes SET used = 1 WHERE user_id = ? AND used = 0", {uid});
        // Only mails with an expiry are removed, the kind queued below for codes. Mails to the
        // same recipient without an expiry stay.
        tx.exec("DELETE FROM outbox WHERE recipient = ? AND expires_at IS NOT NULL", {email});
        // The code is kept as text, because a number would lose leading zeros: "0042" has to stay
        // four characters long for the length check in changePassword.
        std::string code = Secrets::randomDigits(4);
        // Only the salted hash is stored here, with a fresh salt for each code. The plain digits
        // go into the mail text alone.
        tx.exec(
            "INSERT INTO recovery_codes (user_id, code_hash, created_at, expires_at) VALUES (?, ?, "
            "?, ?)",
            {uid, codeHash(Secrets::newAuthToken(), code), t, t + config_.recoveryCodeSeconds});
        // The division drops the remainder: 900 seconds read as 15 minutes, and 90 seconds as 1.
        std::string body = "Your Tessellar password reset code is " + code + ".\nIt is valid for " +
                           std::to_string(config_.recoveryCodeSeconds / 60) +
                           " minutes. If you did not ask for it, ignore this mail.";
        // Queued in the same transaction as the code, so neither is stored without the other. The
        // mail expires at the same moment as the code it carries.
        mailId = mailer_.queue(tx, email, "Your Tessellar code", body, t,
                               t + config_.recoveryCodeSeconds);
        outcome = Outcome::Queued;
    });
    if (outcome == Outcome::NoUser) return failure("no_such_mail", message(Msg::NoSuchMail, l));
    if (outcome == Outcome::TooMany)
        return failure("too_many_requests", message(Msg::TooManyCodes, l));
    // Without a mail transport the code waits in the outbox for the operator: saying it was
    // mailed would send the player to a mailbox that never gets it.
    if (!mailer_.hasTransport()) return failure("mail_not_sent", message(Msg::MailInOutbox, l));
    // Delivery runs after the transaction, so a slow mail server does not hold it open. If it
    // fails, the code row remains and still counts towards the limits.
    if (!mailer_.deliver(db_, mailId, now()))
        return failure("mail_not_sent", message(Msg::MailNotSent, l));
    // Deliberately not the code: the player proves access to the mailbox by typing it.
    return Json{{"result", true}, {"message", message(Msg::CodeSent, l)}};
}

// Checks the code and consumes it in one transaction, then hashes the password and stores it in a
// second. No session is created, so the player has to sign in with the new password afterwards.
Json Api::changePassword(const Json& b) {
    const std::string l = lang(b);
    const std::string email = normaliseEmail(stringMember(b, "email"));
    const std::string password = stringMember(b, "password");
    std::string code = stringMember(b, "code");
    // The code may also arrive as a JSON integer: 4821 is turned into "4821" and then compared
    // like typed text.
    if (code.empty() && b.is_object() && b.contains("code") && b["code"].is_number_integer())
        code = std::to_string(b["code"].get<std::int64_t>());
    enum class Outcome { NoUser, BadCode, TooMany, Ok } outcome = Outcome::NoUser;
    std::int64_t uid = 0;
    // Tested before the code is looked at, so an unacceptable password costs neither the code nor
    // one of its tries.
    if (!passwordAcceptable(password))
        return failure("password_is_incorrect", message(Msg::PasswordInvalid, l));
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        outcome = Outcome::NoUser;
        auto user = plausibleEmail(email) ? tx.one("SELECT id FROM users WHERE email = ?", {email})
                                          : std::nullopt;
        if (!user) return;
        uid = user->integer(0);
        std::int64_t t = now();
        // Wrong codes of the last day, over every code: new codes do not bring new guesses.
        auto wrong = tx.one(
            "SELECT COALESCE(SUM(tries), 0) FROM recovery_codes WHERE user_id = ? AND "
            "created_at > ?",
            {uid, t - 86400});
        // The sum includes codes that are already used or replaced, since the query does not
        // filter on them. Once the limit is reached, even the right code is refused until older
        // rows drop out of the 24 hours.
        if (wrong && wrong->integer(0) >= config_.recoveryWrongCodesPerDay) {
            outcome = Outcome::TooMany;
            return;
        }
        // Set in advance, so both early returns below, for no usable code and for a wrong one,
        // give the same answer.
        outcome = Outcome::BadCode;
        auto c = tx.one(
            "SELECT id, code_hash, tries FROM recovery_codes WHERE user_id = ? AND used = 0 AND "
            "expires_at > ? AND tries < ? ORDER BY id DESC LIMIT 1",
            {uid, t, static_cast<std::int64_t>(config_.recoveryMaxTries)});
        // Without an open code there is no row to count a try on, so this case leaves the tries
        // unchanged.
        if (!c) return;
        std::string stored = c->text(1);
        auto colon = stored.find(':');
        // The colon is tested first because the substr call depends on it. The salt in front of it
        // is used to hash the typed code, and the two complete strings are compared in constant
        // time.
        bool match = colon != std::string::npos && code.size() == 4 &&
                     Secrets::equalConstantTime(stored, codeHash(stored.substr(0, colon), code));
        if (!match) {
            std::int64_t tries = c->integer(2) + 1;
            // The last permitted wrong try also closes the code: with a maximum of 5, a row at 4
            // tries goes to 5 and is marked used. The plain return afterwards lets the transaction
            // end normally, so the count is kept.
            tx.exec("UPDATE recovery_codes SET tries = ?, used = ? WHERE id = ?",
                    {tries, tries >= config_.recoveryMaxTries ? 1 : 0, c->integer(0)});
            return;
        }
        // Marked used in the same transaction that matched it, so one code changes a password only
        // once.
        tx.exec("UPDATE recovery_codes SET used = 1 WHERE id = ?", {c->integer(0)});
        outcome = Outcome::Ok;
    });
    if (outcome == Outcome::NoUser) return failure("no_such_mail", message(Msg::NoSuchMail, l));
    if (outcome == Outcome::TooMany)
        return failure("too_many_attempts", message(Msg::TooManyAttempts, l));
    if (outcome == Outcome::BadCode)
        return failure("code_is_incorrect", message(Msg::CodeIncorrect, l));
    std::string hash = secrets_.hashPassword(password);
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        tx.exec("UPDATE users SET password_hash = ? WHERE id = ?", {hash, uid});
        // Whoever knew the old password is signed out everywhere.
        tx.exec("UPDATE sessions SET revoked = 1 WHERE user_id = ?", {uid});
        // Code mails still waiting for this address serve no purpose after the change.
        tx.exec("DELETE FROM outbox WHERE recipient = ? AND expires_at IS NOT NULL", {email});
    });
    return Json{{"result", true}, {"message", message(Msg::PasswordChanged, l)}};
}

// Turns a provider's token into a subject, the provider's own id for the player, and then into a
// session. Google and Apple tokens are verified as JWTs; any other provider value takes the
// Facebook path, which asks the debug endpoint. Each failure leaves the subject empty and puts its
// cause in reason.
Json Api::socialSignIn(const std::string& provider, const Json& b) {
    const std::string l = lang(b);
    std::string subject;
    std::string reason;
    if (provider == "google" || provider == "apple") {
        const JwtVerifier& v = provider == "google" ? google_ : apple_;
        if (!v.configured())
            return failure("provider_not_configured", message(Msg::ProviderUnavailable, l));
        std::string idToken = stringMember(b, "id_token");
        if (provider == "apple") idToken = appleIdentityToken(idToken);
        auto id = v.verify(idToken, &reason, now());
        if (id) subject = id->subject;
    } else {
        // All three settings are needed: the id and the secret authorise the request, and the id
        // is also compared with the one in the answer.
        if (config_.facebookAppId.empty() || config_.facebookAppSecret.empty() ||
            config_.facebookDebugUrl.empty())
            return failure("provider_not_configured", message(Msg::ProviderUnavailable, l));
        std::string fbToken = stringMember(b, "token");
        if (fbToken.empty() || fbToken.size() > 4096) {
            reason = "no access token";
        } else {
            // The configured address may already have a query part, so the separator is chosen to
            // fit. Escaping keeps characters such as "&" or "|" in the values from altering the
            // query.
            std::string url =
                config_.facebookDebugUrl +
                (config_.facebookDebugUrl.find('?') == std::string::npos ? "?" : "&") +
                "input_token=" + urlEscape(fbToken) + "&access_token=" +
                urlEscape(config_.facebookAppId + "|" + config_.facebookAppSecret);
            auto text = httpGet(url, 10);
            // Parsing with exceptions turned off gives a discarded value for broken JSON. That is
            // not an object, so it ends in the same branch as a failed request.
            auto doc = text ? Json::parse(*text, nullptr, false) : Json();
            // Points into doc instead of copying, so doc has to outlive it.
            const Json* data = doc.is_object() && doc.contains("data") && doc["data"].is_object()
                                   ? &doc["data"]
                                   : nullptr;
            if (!data) {
                reason = "debug-token endpoint gave no answer";
            } else if (!(data->contains("is_valid") && (*data)["is_valid"] == true)) {
                // Only the JSON boolean true counts as valid; a string "true" does not.
                reason = "token not valid";
            } else if (textOf((*data), "app_id") != config_.facebookAppId) {
                // A token can be genuine and yet issued to a different app. Without this
                // comparison, such a token would sign its holder in here.
                reason = "token of another app";
            } else if (data->contains("expires_at") && (*data)["expires_at"].is_number_integer() &&
                       (*data)["expires_at"].get<std::int64_t>() != 0 &&
                       (*data)["expires_at"].get<std::int64_t>() < now()) {
                // An expires_at of 0 is treated as no expiry, which is why zero is excluded before
                // the comparison with the clock.
                reason = "token expired";
            } else {
                subject = textOf(*data, "user_id");
                if (subject.empty()) reason = "no user id";
            }
        }
    }
    // The client gets one answer for all refusals, while the exact cause goes only to the log.
    if (subject.empty()) {
        logWarning(provider + " sign-in refused: " + reason);
        return failure("token_is_incorrect", message(Msg::SignInFailed, l));
    }
    std::string token;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        std::int64_t uid = 0;
        if (auto r = tx.one("SELECT user_id FROM identities WHERE provider = ? AND subject = ?",
                            {provider, subject})) {
            // The pair of provider and subject identifies the player, so the same subject text
            // from two providers leads to two accounts.
            uid = r->integer(0);
        } else {
            // The new user has neither e-mail nor password hash. It is not joined to a password
            // account, even if both belong to one person.
            uid =
                tx.one("INSERT INTO users (money, created_at) VALUES (0, ?) RETURNING id", {now()})
                    ->integer(0);
            tx.exec("INSERT INTO identities (provider, subject, user_id) VALUES (?, ?, ?)",
                    {provider, subject, uid});
            if (config_.startingBalance > 0)
                applyDelta(tx, uid, config_.startingBalance, "welcome");
        }
        token = createSession(tx, uid);
    });
    // The member name differs by provider: Apple's answer carries the session token in "value",
    // the others in "token".
    if (provider == "apple") return Json{{"result", true}, {"value", token}};
    return Json{{"result", true}, {"token", token}};
}

// Marks the session revoked instead of deleting its row. Only the session of the given token ends;
// the player's other devices stay signed in.
Json Api::logout(const Json& b) {
    const std::string l = lang(b);
    bool ended = false;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        auto s = findSession(tx, stringMember(b, "token"));
        ended = s.has_value();
        if (s) tx.exec("UPDATE sessions SET revoked = 1 WHERE token_hash = ?", {s->tokenHash});
    });
    // The game signs out locally whatever comes back; an answer it can tell apart is enough.
    if (!ended) return failure("token_is_incorrect", message(Msg::SessionEnded, l));
    return Json{{"result", true}, {"message", message(Msg::SignedOut, l)}};
}

// Works in three steps: find the user through the session, check the password outside any
// transaction, then find the session again and erase. The address used for throttling comes from
// the user row, not from the request, so a caller cannot direct the count at another account.
Json Api::deleteAccount(const Json& b, const ApiRequest& req) {
    const std::string l = lang(b);
    const std::string token = stringMember(b, "token");
    std::int64_t uid = 0;
    std::string email;
    std::string hash;
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        auto s = findSession(tx, token);
        if (!s) return;
        auto r = tx.one("SELECT id, email, password_hash FROM users WHERE id = ?", {s->userId});
        if (!r) return;
        uid = r->integer(0);
        email = r->text(1);
        hash = r->text(2);
    });
    // Zero covers both a session that was not found and a session whose user row is gone.
    if (uid == 0) return failure("token_is_incorrect", message(Msg::SessionEnded, l));
    // A password account asks for its password as well: a token left on a shared device
    // must not be enough to destroy what the player paid for. Counted as sign-ins are.
    if (!hash.empty()) {
        // Every check here uses up a sign-in attempt. A successful one is not cleared at this
        // point; eraseAccount removes the account's count later.
        if (!countPasswordAttempt(email, req))
            return failure("too_many_attempts", message(Msg::TooManyAttempts, l));
        const std::string password = stringMember(b, "password");
        if (password.size() > 256 || !secrets_.verifyPassword(hash, password))
            return failure("wrong_credentials", message(Msg::BadCredentials, l));
    }
    bool erased = false;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        // The session may have ended while the password was checked (a password change).
        auto s = findSession(tx, token);
        // The user id is compared as well, so the account erased is the one whose password was
        // checked.
        erased = s && s->userId == uid;
        if (erased) eraseAccount(tx, uid);
    });
    if (!erased) return failure("token_is_incorrect", message(Msg::SessionEnded, l));
    logInfo("account " + std::to_string(uid) + " deleted by its player");
    return Json{{"result", true}, {"message", message(Msg::AccountDeleted, l)}};
}

// Runs entirely in the caller's transaction, so the account goes as a whole or not at all. The
// e-mail is read first, because the outbox and the limiter are keyed by it and it disappears with
// the user row.
void eraseAccount(Tx& tx, std::int64_t uid) {
    auto email = tx.one("SELECT email FROM users WHERE id = ?", {uid});
    // Accounts made by social sign-in have no e-mail, and so no mails or sign-in count to remove.
    if (email && !email->isNull(0)) {
        // Unlike recovery, this removes all queued mails for the address, with or without an
        // expiry.
        tx.exec("DELETE FROM outbox WHERE recipient = ?", {email->text(0)});
        RateLimiter::clear(tx, "login-account:" + email->text(0));
    }
    RateLimiter::clear(tx, "replay-value:" + std::to_string(uid));
    // Subscriptions are found through their devices, so they must go before push_devices is
    // emptied in the loop below.
    tx.exec(
        "DELETE FROM push_subscriptions WHERE device_id IN (SELECT id FROM push_devices WHERE "
        "user_id = ?)",
        {uid});
    // A new table with a user_id column has to be added to this list, or its rows would outlive
    // the account. The names are joined into the SQL because a placeholder cannot stand for a
    // table; they are literals, never request data.
    for (const char* table : {"push_devices", "sessions", "identities", "owned_categories",
                              "unlocked_pictures", "ledger", "pending_debits", "recovery_codes"})
        tx.exec(std::string("DELETE FROM ") + table + " WHERE user_id = ?", {uid});
    // The user row goes last, after the rows that carry its id.
    tx.exec("DELETE FROM users WHERE id = ?", {uid});
}

}  // namespace gs
