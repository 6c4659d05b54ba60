/*
 * Answers the game client's requests: handle checks the app token and the JSON body, dispatch
 * picks a method by action name, and what that method returns goes back under "result". The
 * methods turn the player's token into a session with findSession and do their work in a database
 * transaction. Balance changes go through applyDelta, which pairs the new balance with a ledger
 * row. buyCatalog and addMoney depend on each other: a purchase debited by the first leaves a
 * pending debit that absorbs the client's own "remove" in the second. Reading actions refresh
 * last_seen only after their transaction, through touchLater.
 */
#include "api.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "log.h"
#include "messages.h"
#include "picture_codec.h"

namespace gs {
namespace {

using Json = nlohmann::json;

// A missing member or one of another type gives the fallback instead of an exception. An integer
// is taken as its decimal text, so 42 and "42" read alike.
std::string textMember(const Json& b, const char* name, const std::string& fallback = "") {
    if (!b.is_object() || !b.contains(name)) return fallback;
    const auto& v = b[name];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    return fallback;
}

// Takes a whole number in any of three forms: 5, 5.0 and "5" all give 5, while 5.5, "5x", "+5" and
// true give nothing.
std::optional<std::int64_t> intValue(const Json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        // Below 1e15 a double holds whole numbers exactly and the cast stays well inside 64 bits.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return static_cast<std::int64_t>(d);
        return std::nullopt;
    }
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        // Fifteen characters, sign included, cannot overflow std::stoll, and the digit check below
        // keeps it from throwing on other text.
        if (s.empty() || s.size() > 15) return std::nullopt;
        std::size_t i = s[0] == '-' ? 1 : 0;
        // A lone "-" has no digits for the loop to reject, and std::stoll would throw on it.
        if (i == s.size()) return std::nullopt;
        for (std::size_t k = i; k < s.size(); ++k)
            if (s[k] < '0' || s[k] > '9') return std::nullopt;
        return std::stoll(s);
    }
    return std::nullopt;
}

std::optional<std::int64_t> intMember(const Json& b, const char* name) {
    if (!b.is_object() || !b.contains(name)) return std::nullopt;
    return intValue(b[name]);
}

// Ids of a request array, in order, without repeats; nothing when any element is not an id.
std::optional<std::vector<std::int64_t>> idArray(const Json& b, const char* name, std::size_t max) {
    if (!b.is_object() || !b.contains(name) || !b[name].is_array()) return std::nullopt;
    const auto& a = b[name];
    // The limit counts elements before repeats are dropped, which also bounds the linear search
    // done for each of them.
    if (a.size() > max) return std::nullopt;
    std::vector<std::int64_t> ids;
    for (const auto& v : a) {
        auto id = intValue(v);
        // One bad element voids the whole list: [3, 0, 5] gives nothing, not 3 and 5, so an order
        // is never carried out in part.
        if (!id || *id <= 0) return std::nullopt;
        // [7, 3, 7] becomes 7, 3. buyCatalog relies on this: a repeat would add its price twice
        // and upset the comparison of wanted and offered categories.
        if (std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
    }
    return ids;
}

// A tag over 8 bytes falls back to "en". A short tag without translations passes, and the queries'
// COALESCE then picks the category's own name.
std::string language(const Json& b, const char* member) {
    std::string l = textMember(b, member, "en");
    return l.size() <= 8 ? l : "en";
}

}  // namespace

Api::Api(const Config& config, Database& db)
    : config_(config),
      db_(db),
      secrets_(config.passwordCost),
      mailer_(config),
      google_(config.googleJwks, JwtRules{{"https://accounts.google.com", "accounts.google.com"},
                                          config.googleClientIds}),
      apple_(config.appleJwks, JwtRules{{"https://appleid.apple.com"}, config.appleAudiences}),
      media_(config, db) {
    // The clock, in whole seconds since the Unix epoch. Session expiry, offers and the daily caps
    // in this file all read it, so they agree on the time.
    now = [] {
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
    };
    publicUrl_ = config.publicUrl;
}

// An action that returns this still answers with status 200; handle nests the object under its own
// "result", unlike the error answers it builds itself.
Json Api::failure(const char* errorType, const std::string& message) const {
    return Json{{"result", false}, {"errorType", errorType}, {"message", message}};
}

// Absolute addresses pass unchanged. Anything else is appended to publicUrl_ with no slash put
// between, so one of the two has to bring it.
std::string Api::link(const std::string& path) const {
    if (path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0) return path;
    return publicUrl_ + path;
}

ApiResponse Api::handle(const ApiRequest& req) {
    ApiResponse out;
    auto error = [&](int status, const char* what) {
        out.status = status;
        out.body = Json{{"result", false}, {"error", what}}.dump();
        return out;
    };
    // Checked before the body is parsed, so a request without the right app token costs little.
    // The constant-time comparison does not reveal through its duration how much of the token
    // matched.
    if (!Secrets::equalConstantTime(req.appToken, config_.appToken))
        return error(403, "unknown app token");
    Json body = Json::object();
    if (req.method == "POST") {
        // A POST with an empty body counts as an empty object, so the action sees its members as
        // missing instead of the request failing.
        if (!req.body.empty()) {
            // The false turns off parse exceptions: bad JSON comes back as a discarded value and
            // gives a 400. This line is outside the try below, so an exception here would leave
            // handle.
            body = Json::parse(req.body, nullptr, false);
            if (body.is_discarded() || !body.is_object())
                return error(400, "body is not a JSON object");
        }
    } else if (req.action != "getMusic") {
        // getMusic reads no members, which is why it alone may come with another method. The
        // method is checked before the action name, so a GET of an unknown action gives 405, not
        // 404.
        return error(405, "this action takes a POST");
    }
    try {
        int status = 200;
        Json result = dispatch(req.action, body, req, status);
        if (status != 200) return error(status, "unknown action");
        // dump throws on strings that are not valid UTF-8, so it belongs inside the try: such an
        // answer becomes a 500.
        out.body = Json{{"result", std::move(result)}}.dump();
    } catch (const std::exception& e) {
        // Statement texts and library messages may name tables, never tokens or passwords.
        logError("action " + req.action.substr(0, 40) + " failed: " + e.what());
        return error(500, "server error");
    }
    return out;
}

// Names must match exactly. A known action leaves status at the 200 set by handle; only falling
// through to the end sets 404, and the null returned with it is discarded.
Json Api::dispatch(const std::string& action, const Json& b, const ApiRequest& req, int& status) {
    if (action == "getListCatalog") return getListCatalog(b);
    if (action == "getImagesOneCatalog") return getImagesOneCatalog(b);
    if (action == "buyCatalog") return buyCatalog(b);
    if (action == "unlockPicture") return unlockPicture(b);
    if (action == "getInfoTokenGlobal") return getInfoTokenGlobal(b);
    if (action == "addMoney") return addMoney(b);
    if (action == "getOfferDay") return getOfferDay(b);
    if (action == "getSaleAvailability") return getSaleAvailability(b);
    if (action == "getMusic") return getMusic();
    if (action == "getOneMusic") return getOneMusic(b);
    if (action == "setTokenGlobal") return setTokenGlobal(b);
    if (action == "getAd") return getAd(b);
    if (action == "login") return login(b, req);
    if (action == "reg") return reg(b, req);
    if (action == "recovery") return recovery(b, req);
    if (action == "changepassword") return changePassword(b);
    if (action == "authorizationGoogle") return socialSignIn("google", b);
    if (action == "authorizationApple") return socialSignIn("apple", b);
    if (action == "authorizationFacebook") return socialSignIn("facebook", b);
    status = 404;
    return nullptr;
}

// Gives nothing for a guest, an unknown token, a revoked session or one idle too long, and callers
// cannot tell these apart. It only reads; refreshing last_seen is left to touch or touchLater.
std::optional<Session> Api::findSession(Tx& tx, const std::string& token) {
    // "token" is every guest's token: an anonymous principal with no wallet.
    if (token.empty() || token == "token" || token.size() > 128) return std::nullopt;
    // The table holds the token's hash, not the token, so the lookup goes by hash. The hash also
    // stays in the Session as the key for later updates of the row.
    std::string hash = Secrets::sha256Hex(token);
    auto row = tx.one(
        "SELECT user_id, sync_until, merge_used, replay_used, last_seen FROM sessions "
        "WHERE token_hash = ? AND revoked = 0 AND last_seen > ?",
        {hash, now() - config_.sessionIdleSeconds});
    if (!row) return std::nullopt;
    return Session{hash,
                   row->integer(0),
                   row->integer(1),
                   row->integer(4),
                   row->integer(2) != 0,
                   row->integer(3) != 0};
}

// last_seen is written at most hourly: a read should not become a write on every request.
constexpr std::int64_t kTouchSeconds = 3600;

// For use inside a write transaction. Seen at 10:00, a session is not written at 10:59 but is at
// 11:00. As last_seen may lag by up to an hour, sessionIdleSeconds has to be well above that, or a
// player in constant use would be signed out.
void Api::touch(Tx& tx, const Session& s) {
    std::int64_t t = now();
    if (t - s.lastSeen < kTouchSeconds) return;
    tx.exec("UPDATE sessions SET last_seen = ? WHERE token_hash = ?", {t, s.tokenHash});
}

// For the reading actions, called once their own transaction has ended, because it opens a write
// transaction itself. It does so only when an update is due, so most requests stay read-only.
void Api::touchLater(const std::optional<Session>& s) {
    if (!s || now() - s->lastSeen < kTouchSeconds) return;
    db_.transaction(TxKind::Write, [&](Tx& tx) { touch(tx, *s); });
}

// The returned token is the only copy in plain form, as the row keeps its hash. sync_until opens
// the window in which addMoney accepts guest coins and buyCatalog accepts guest purchases.
std::string Api::createSession(Tx& tx, std::int64_t userId) {
    std::string token = Secrets::newAuthToken();
    std::int64_t t = now();
    tx.exec(
        "INSERT INTO sessions (token_hash, user_id, created_at, sync_until, last_seen) VALUES (?, "
        "?, "
        "?, ?, ?)",
        {Secrets::sha256Hex(token), userId, t, t + config_.syncWindowSeconds, t});
    return token;
}

// A missing user counts as 0 coins, so the balance checks refuse to spend for it.
std::int64_t Api::balance(Tx& tx, std::int64_t userId) {
    auto row = tx.one("SELECT money FROM users WHERE id = ?", {userId});
    return row ? row->integer(0) : 0;
}

// Changes the balance and writes its ledger row in the caller's transaction, then returns the new
// balance. It sets no lower limit: a caller passing a negative delta must have compared it with
// the balance in the same transaction. The reason matters, since addMoney sums the rows marked
// 'reward' and 'guest coins'.
std::int64_t Api::applyDelta(Tx& tx, std::int64_t userId, std::int64_t delta,
                             const std::string& reason) {
    auto row =
        tx.one("UPDATE users SET money = money + ? WHERE id = ? RETURNING money", {delta, userId});
    std::int64_t after = row ? row->integer(0) : 0;
    tx.exec(
        "INSERT INTO ledger (user_id, delta, balance_after, reason, created_at) VALUES (?, ?, ?, "
        "?, ?)",
        {userId, delta, after, reason, now()});
    return after;
}

Json Api::getListCatalog(const Json& b) {
    std::string lang = language(b, "language");
    std::string token = textMember(b, "token");
    Json list = Json::array();
    std::optional<Session> seen;
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        // Kept twice: s for this transaction, seen for touchLater after it.
        auto s = seen = findSession(tx, token);
        // A guest gets -1, meant to match no user id, so the same query serves guests and finds
        // nothing owned.
        std::int64_t uid = s ? s->userId : -1;
        auto rows = tx.query(
            "SELECT c.id, COALESCE(n.name, c.name), c.image, c.price, "
            "CASE WHEN o.user_id IS NULL THEN 0 ELSE 1 END "
            "FROM categories c "
            "LEFT JOIN category_names n ON n.category_id = c.id AND n.language = ? "
            "LEFT JOIN owned_categories o ON o.category_id = c.id AND o.user_id = ? "
            "ORDER BY c.position, c.id",
            {lang, uid});
        for (const auto& r : rows) {
            std::int64_t price = r.integer(3);
            // A free category is open to everyone, guests included.
            bool owned = r.integer(4) != 0 || price == 0;
            // A category id goes out as text, a picture id in getImagesOneCatalog as a number;
            // idArray accepts both when they come back.
            list.push_back(Json{{"id", r.text(0)},
                                {"name", r.text(1)},
                                {"image", link(r.text(2))},
                                {"price", price},
                                {"isBuy", owned}});
        }
    });
    touchLater(seen);
    return list;
}

// A missing or unknown category gives an empty list, the same answer as a category without
// pictures.
Json Api::getImagesOneCatalog(const Json& b) {
    Json list = Json::array();
    auto category = intMember(b, "catalogs_id");
    if (!category) return list;
    std::string token = textMember(b, "token");
    std::optional<Session> seen;
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        auto s = seen = findSession(tx, token);
        std::int64_t uid = s ? s->userId : -1;
        auto open = tx.one(
            "SELECT c.price, CASE WHEN o.user_id IS NULL THEN 0 ELSE 1 END FROM categories c "
            "LEFT JOIN owned_categories o ON o.category_id = c.id AND o.user_id = ? WHERE c.id = ?",
            {uid, *category});
        if (!open) return;
        // A free or bought category opens all its pictures. Otherwise each picture needs its own
        // row in unlocked_pictures.
        bool whole = open->integer(0) == 0 || open->integer(1) != 0;
        auto rows = tx.query(
            "SELECT p.id, p.image, p.name, CASE WHEN u.user_id IS NULL THEN 0 ELSE 1 END, "
            "p.author, p.license FROM pictures p LEFT JOIN unlocked_pictures u ON u.picture_id = "
            "p.id AND u.user_id = "
            "? "
            "WHERE p.category_id = ? ORDER BY p.position, p.id",
            {uid, *category});
        for (const auto& r : rows) {
            list.push_back(Json{{"id", r.integer(0)},
                                {"image", link(r.text(1))},
                                {"unlocked", whole || r.integer(3) != 0},
                                {"name", r.text(2)},
                                {"author", r.text(4)},
                                {"license", r.text(5)}});
        }
    });
    touchLater(seen);
    return list;
}

Api::Offer Api::loadOffer(Tx& tx) {
    Offer o;
    auto row = tx.one("SELECT price_new, ends_at, period FROM offer WHERE id = 1");
    if (!row) return o;
    o.priceNew = row->integer(0);
    o.finalTime = row->integer(1);
    // For a recurring offer with end 1000 and period 100, at time 1250 the end moves by (250 / 100
    // + 1) * 100 = 300 to 1300. At exactly 1200 it also becomes 1300, so the result always lies
    // ahead. The stored row stays as it is; each load works this out afresh.
    std::int64_t period = row->integer(2);
    std::int64_t t = now();
    // A recurring offer rolls on to its next end instead of running out.
    if (period > 0 && o.finalTime <= t) o.finalTime += ((t - o.finalTime) / period + 1) * period;
    for (const auto& r : tx.query("SELECT category_id FROM offer_categories ORDER BY position"))
        o.categories.push_back(r.integer(0));
    // A one-time offer past its end, or an offer with no categories, comes back inactive; callers
    // must check this before using the price.
    o.active = !o.categories.empty() && o.finalTime > t;
    return o;
}

// Sells one or more categories in a single write transaction, by one of two ways: the one-time
// replay of guest purchases at price 0 during the sync window, or a normal purchase at a price the
// server confirms. The answer is only true or false; the reason for a refusal goes to the log.
Json Api::buyCatalog(const Json& b) {
    std::string token = textMember(b, "token");
    auto ids = idArray(b, "catalog_id_array", 200);
    auto clientPrice = intMember(b, "catalog_price");
    // The client must state the price it showed, so that a player is never charged an amount they
    // did not see.
    if (!ids || ids->empty() || !clientPrice || *clientPrice < 0) return false;
    bool ok = false;
    std::string refusal;
    std::int64_t userForLog = 0;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        // Outcome variables live outside the transaction, so they are reset here in case the body
        // is run more than once.
        ok = false;
        refusal.clear();
        auto s = findSession(tx, token);
        if (!s) {
            refusal = "no signed-in player";
            return;
        }
        touch(tx, *s);
        userForLog = s->userId;
        std::int64_t t = now();
        std::int64_t sum = 0;
        std::int64_t ownedValue = 0;
        std::size_t owned = 0;
        for (auto id : *ids) {
            auto r = tx.one(
                "SELECT c.price, CASE WHEN o.user_id IS NULL THEN 0 ELSE 1 END FROM categories c "
                "LEFT JOIN owned_categories o ON o.category_id = c.id AND o.user_id = ? "
                "WHERE c.id = ?",
                {s->userId, id});
            if (!r) {
                refusal = "unknown category";
                return;
            }
            // With prices 30 and 50 and the first one owned, the loop ends with sum 80, ownedValue
            // 30 and owned 1. An unknown id stops the purchase before anything is charged or
            // granted.
            sum += r->integer(0);
            owned += r->integer(1) != 0 ? 1 : 0;
            ownedValue += r->integer(1) != 0 ? r->integer(0) : 0;
        }
        // A category already owned keeps its first row and price_paid. Each new row carries the
        // price of the whole purchase, not of its own category.
        auto grant = [&](std::int64_t paid) {
            for (auto id : *ids)
                tx.exec(
                    "INSERT INTO owned_categories (user_id, category_id, price_paid, created_at) "
                    "VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING",
                    {s->userId, id, paid, t});
        };
        // Replay of a guest's purchases right after signing in: the guest paid on the device,
        // which the server cannot check. Bounded as the guest coins are: the first replay of
        // a sign-in only, and a day's worth of category prices per account.
        if (*clientPrice == 0 && t <= s->syncUntil) {
            if (s->replayUsed) {
                refusal = "guest purchases replayed already for this sign-in";
                return;
            }
            tx.exec("UPDATE sessions SET replay_used = 1 WHERE token_hash = ?", {s->tokenHash});
            // Only what the player gains counts against the daily cap: 80 less 30 already owned
            // takes 50. A replay of nothing but owned or free categories takes none of it.
            std::int64_t value = sum - ownedValue;
            if (value > 0 && !RateLimiter::take(tx, "replay-value:" + std::to_string(s->userId),
                                                config_.maxReplayValuePerDay, 86400, t, value)) {
                // Committed with replay_used set: the one replay of this sign-in is spent.
                refusal = "guest purchases above the daily value cap";
                return;
            }
            grant(0);
            ok = true;
            return;
        }
        // The server's price: the offer's for exactly the offered bundle, else the categories'.
        Offer offer = loadOffer(tx);
        // Compared as sets, so the order in which the client lists the bundle does not matter.
        std::set<std::int64_t> wanted(ids->begin(), ids->end());
        std::set<std::int64_t> offered(offer.categories.begin(), offer.categories.end());
        // With prices 30 and 50 and an active offer of 60 for both, the pair may be bought at 80
        // or 60, but 60 for one of them or for a larger list is refused.
        bool priceOk = *clientPrice == sum ||
                       (offer.active && wanted == offered && *clientPrice == offer.priceNew);
        if (!priceOk) {
            refusal = "price " + std::to_string(*clientPrice) + " does not match";
            return;
        }
        std::int64_t price = *clientPrice;
        // Drops only debits past their time; one that expires at exactly t still counts, matching
        // the >= in addMoney.
        tx.exec("DELETE FROM pending_debits WHERE user_id = ? AND expires_at < ?", {s->userId, t});
        if (owned == ids->size()) {
            // Bought already (an answer lost on the way): nothing is charged again. The first
            // purchase's pending debit absorbs the client's "remove"; adding another here would
            // let every repeat absorb a real spend of the same amount.
            ok = true;
            return;
        }
        // Read in the same write transaction as the debit below, so applyDelta cannot take the
        // balance under 0.
        if (balance(tx, s->userId) < price) {
            refusal = "not enough coins";
            return;
        }
        // A free purchase moves no coins, so it leaves neither a ledger row nor a pending debit.
        if (price > 0) {
            std::string reason = "buy";
            for (auto id : *ids) reason += " " + std::to_string(id);
            applyDelta(tx, s->userId, -price, reason);
            // The client reports the same purchase again as a "remove" to addMoney. This row lets
            // that report be recognised for debitAckSeconds; without it the player would pay
            // twice.
            tx.exec("INSERT INTO pending_debits (user_id, amount, expires_at) VALUES (?, ?, ?)",
                    {s->userId, price, t + config_.debitAckSeconds});
        }
        grant(price);
        ok = true;
    });
    if (!ok)
        logWarning("buyCatalog refused for user " + std::to_string(userForLog) + ": " + refusal);
    return ok;
}

Json Api::unlockPicture(const Json& b) {
    std::string token = textMember(b, "token");
    auto ids = idArray(b, "picture_id_array", 1000);
    if (!ids || ids->empty()) return false;
    bool ok = false;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        ok = false;
        auto s = findSession(tx, token);
        if (!s) return;
        touch(tx, *s);
        // All ids are checked before the first insert, so one unknown picture means that none of
        // the list is unlocked.
        for (auto id : *ids)
            if (!tx.one("SELECT id FROM pictures WHERE id = ?", {id})) return;
        // Pictures unlocked before are skipped by the conflict clause, so a client that lost the
        // answer can send the list again and still gets true.
        for (auto id : *ids)
            tx.exec(
                "INSERT INTO unlocked_pictures (user_id, picture_id, created_at) VALUES (?, ?, ?) "
                "ON CONFLICT DO NOTHING",
                {s->userId, id, now()});
        ok = true;
    });
    return ok;
}

Json Api::getInfoTokenGlobal(const Json& b) {
    std::string token = textMember(b, "token");
    Json result = false;
    std::optional<Session> seen;
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        auto s = seen = findSession(tx, token);
        if (!s) return;
        auto row = tx.one("SELECT money, email FROM users WHERE id = ?", {s->userId});
        if (!row) return;
        result = Json{{"money", row->integer(0)}};
        // The email is left out, not sent empty, when the account has none.
        if (!row->isNull(1)) result["email"] = row->text(1);
    });
    touchLater(seen);
    return result;
}

// Applies a change the client reports and returns the balance that holds afterwards. A signed-in
// player gets that number even when the change is refused, so the client can correct its own
// count; false means there is no session.
Json Api::addMoney(const Json& b) {
    std::string token = textMember(b, "token");
    std::string action = textMember(b, "action");
    auto count = intMember(b, "count");
    Json result = false;
    std::string refusal;
    std::int64_t userForLog = 0;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        refusal.clear();
        result = false;
        auto s = findSession(tx, token);
        if (!s) return;
        touch(tx, *s);
        userForLog = s->userId;
        std::int64_t t = now();
        std::int64_t current = balance(tx, s->userId);
        result = current;
        // Checked after result is set, so a malformed change still answers with the current
        // balance.
        if (!count || *count < 0 || (action != "add" && action != "remove")) {
            refusal = "malformed change";
            return;
        }
        // The first change after signing in carries a guest's coins into the account.
        if (!s->mergeUsed && t <= s->syncUntil) {
            // Any well-formed first change uses up the merge, a "remove" or an "add" of 0
            // included; those then go on as ordinary changes below.
            tx.exec("UPDATE sessions SET merge_used = 1 WHERE token_hash = ?", {s->tokenHash});
            if (action == "add" && *count > 0) {
                // Guest coins live on the device and cannot be checked; bound what one account
                // can take in per day this way.
                auto merged = tx.one(
                    "SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE user_id = ? AND "
                    "reason = 'guest coins' AND created_at >= ?",
                    {s->userId, t - t % 86400});
                // With a cap of 500 and 450 merged today, room is 50: an "add" of 100 moves 50 and
                // the rest is logged as capped. The outer max keeps room at 0 if the cap has been
                // lowered below what was already merged.
                std::int64_t room = std::max<std::int64_t>(
                    0, config_.maxGuestMerge - (merged ? merged->integer(0) : 0));
                std::int64_t moved = std::min(*count, room);
                if (moved < *count)
                    refusal = "guest coins capped at " + std::to_string(config_.maxGuestMerge);
                if (moved > 0) result = applyDelta(tx, s->userId, moved, "guest coins");
                // Returns here so that guest coins are not booked a second time as a reward.
                return;
            }
        }
        if (action == "remove") {
            if (*count == 0) return;
            // The amount has to match exactly, and one report uses up one row, the oldest first:
            // two purchases of 50 absorb two "remove" calls of 50, and a third is a real spend.
            auto pending = tx.one(
                "SELECT id FROM pending_debits WHERE user_id = ? AND amount = ? AND expires_at >= "
                "? "
                "ORDER BY id LIMIT 1",
                {s->userId, *count, t});
            if (pending) {
                // The client reports a purchase the server has debited already.
                tx.exec("DELETE FROM pending_debits WHERE id = ?", {pending->integer(0)});
                // The balance read above already includes the debit, so it is returned unchanged.
                return;
            }
            // Refused as a whole, not cut down to what is left, which keeps the balance from going
            // below 0.
            if (*count > current) {
                refusal = "remove " + std::to_string(*count) + " exceeds the balance";
                return;
            }
            result = applyDelta(tx, s->userId, -*count, "spend");
            return;
        }
        if (*count > config_.maxAddPerRequest) {
            refusal = "add " + std::to_string(*count) + " exceeds the per-request cap";
            return;
        }
        // Days begin at midnight UTC: for t = 200000 the remainder is 27200, so the day starts at
        // 172800.
        std::int64_t dayStart = t - t % 86400;
        auto today = tx.one(
            "SELECT COALESCE(SUM(delta), 0) FROM ledger WHERE user_id = ? AND reason = 'reward' "
            "AND "
            "created_at >= ?",
            {s->userId, dayStart});
        std::int64_t earned = today ? today->integer(0) : 0;
        // All or nothing, unlike the guest merge: with a cap of 100 and 90 earned today, 20 is
        // refused and 10 is accepted.
        if (earned + *count > config_.maxAddPerDay) {
            refusal = "add " + std::to_string(*count) + " exceeds the daily cap";
            return;
        }
        // An "add" of 0 gets the balance back without leaving an empty ledger row.
        if (*count > 0) result = applyDelta(tx, s->userId, *count, "reward");
    });
    if (!refusal.empty())
        logWarning("addMoney for user " + std::to_string(userForLog) + ": " + refusal);
    return result;
}

Json Api::getOfferDay(const Json& b) {
    std::string lang = language(b, "language");
    // The answer when no offer runs. It has the same members and types as a real one, with price
    // and procent as text, so the client needs no second format.
    Json result = Json{{"catalogs", Json::array()},
                       {"final", 0.0},
                       {"pricenew", 0},
                       {"price", "0"},
                       {"procent", "0"}};
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        Offer o = loadOffer(tx);
        // An ended offer is no offer: its price would no longer be honoured by buyCatalog.
        if (!o.active) return;
        std::int64_t oldPrice = 0;
        Json cats = Json::array();
        for (auto id : o.categories) {
            auto r = tx.one(
                "SELECT c.id, COALESCE(n.name, c.name), c.image, c.price FROM categories c LEFT "
                "JOIN "
                "category_names n ON n.category_id = c.id AND n.language = ? WHERE c.id = ?",
                {lang, id});
            if (!r) continue;
            oldPrice += r->integer(3);
            cats.push_back(
                Json{{"id", r->text(0)}, {"name", r->text(1)}, {"image", link(r->text(2))}});
        }
        // A bundle worth 80 offered at 60 gives 100 * 20 / 80 = 25. A worth of 0 skips the
        // division, and an offer dearer than its parts is shown as "0", not as a negative
        // discount.
        std::int64_t percent =
            oldPrice > 0 ? static_cast<std::int64_t>(
                               std::lround(100.0 * static_cast<double>(oldPrice - o.priceNew) /
                                           static_cast<double>(oldPrice)))
                         : 0;
        result = Json{{"catalogs", cats},
                      {"final", static_cast<double>(o.finalTime)},
                      {"pricenew", o.priceNew},
                      {"price", std::to_string(oldPrice)},
                      {"procent", std::to_string(std::max<std::int64_t>(percent, 0))}};
    });
    return result;
}

// True only for a signed-in player while an offer is active and none of its categories is owned
// yet; a single owned one is enough to withhold the bundle.
Json Api::getSaleAvailability(const Json& b) {
    std::string token = textMember(b, "token");
    bool available = false;
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        auto s = findSession(tx, token);
        if (!s) return;
        Offer o = loadOffer(tx);
        if (!o.active) return;
        available = true;
        for (auto id : o.categories)
            if (tx.one("SELECT 1 FROM owned_categories WHERE user_id = ? AND category_id = ?",
                       {s->userId, id}))
                available = false;
    });
    return available;
}

Json Api::getMusic() {
    Json list = Json::array();
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        for (const auto& r :
             tx.query("SELECT name, file, author, license FROM tracks ORDER BY position, name"))
            list.push_back(Json{{"name", r.text(0)},
                                {"link", link(r.text(1))},
                                {"author", r.text(2)},
                                {"license", r.text(3)}});
    });
    return list;
}

Json Api::getOneMusic(const Json& b) {
    std::string name = textMember(b, "name");
    bool offered = false;
    // Answered without a query; names over 255 bytes are not looked up.
    if (name.empty() || name.size() > 255) return false;
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        offered = tx.one("SELECT 1 FROM tracks WHERE name = ?", {name}).has_value();
    });
    return offered;
}

// Tells the client what its stored token is worth. "unknown token" also covers sessions that were
// revoked or have gone idle. The transaction is a write one because touch may update last_seen.
Json Api::setTokenGlobal(const Json& b) {
    std::string token = textMember(b, "token");
    if (token == "token") return "guest";
    bool known = false;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        auto s = findSession(tx, token);
        known = s.has_value();
        if (s) touch(tx, *s);
    });
    return known ? "registered" : "unknown token";
}

}  // namespace gs

namespace gs {
namespace {
// Long enough for the puzzle on the cover to put itself together with time to look at it;
// the close button pays only after it.
constexpr std::int64_t kAdWatchSeconds = 15;
constexpr std::int64_t kAdAnimationSeconds = 12;
// The number of pieces aimed at, not a promise: rounding and the limits in getAd can give a few
// more or fewer.
constexpr int kAdPieces = 12;
}  // namespace

// Picks one category to advertise and describes how its cover is put together. Candidates are read
// in one transaction, narrowed for a signed-in player, and then taken in turn; false means there
// is no category to show.
Json Api::getAd(const Json& b) {
    std::string lang = language(b, "language");
    std::string token = textMember(b, "token");
    struct Candidate {
        std::string id, name, image;
        std::int64_t price = 0;
        bool open = false;
    };
    std::vector<Candidate> candidates;
    std::optional<Session> seen;
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        candidates.clear();
        auto s = seen = findSession(tx, token);
        std::int64_t uid = s ? s->userId : -1;
        // Only a category the game can show: a cover to draw and pictures behind it.
        auto rows = tx.query(
            "SELECT c.id, COALESCE(n.name, c.name), c.image, c.price, "
            "CASE WHEN o.user_id IS NULL THEN 0 ELSE 1 END "
            "FROM categories c "
            "LEFT JOIN category_names n ON n.category_id = c.id AND n.language = ? "
            "LEFT JOIN owned_categories o ON o.category_id = c.id AND o.user_id = ? "
            "WHERE c.image <> '' AND EXISTS (SELECT 1 FROM pictures p WHERE p.category_id = c.id) "
            "ORDER BY c.position, c.id",
            {lang, uid});
        for (const auto& r : rows)
            candidates.push_back({r.text(0), r.text(1), r.text(2), r.integer(3),
                                  r.integer(4) != 0 || r.integer(3) == 0});
    });
    touchLater(seen);
    // A signed-in player is not shown what is already theirs while something else is left.
    std::vector<Candidate> fresh;
    // For a guest, fresh stays empty and the whole list is used, as it is for a player who owns
    // everything.
    if (seen)
        for (const auto& c : candidates)
            if (!c.open) fresh.push_back(c);
    const auto& pool = fresh.empty() ? candidates : fresh;
    if (pool.empty()) return false;
    // The counter runs on across requests and players, so successive requests move through the
    // categories. The modulo keeps it in range although the pool differs in size from player to
    // player.
    const Candidate& c = pool[adTurn_++ % pool.size()];

    // The pieces are cut to the cover's shape, so they come out near square.
    int cols = 4, rows = 3;
    // If the cover is not found among the media or its size cannot be read, the 4 by 3 grid stays.
    std::string path = media_.urlPathOf(c.image);
    if (auto object = path.empty() ? std::nullopt : media_.find(path)) {
        if (auto size = pictureSize(media_.read(*object, 0, 256 * 1024));
            size && size->width > 0 && size->height > 0) {
            // A cover of 1600 by 900 has aspect 1.78; the root of 12 * 1.78 is 4.6, so 5 columns,
            // and 12 / 5 rounds to 2 rows.
            double aspect = static_cast<double>(size->width) / size->height;
            cols = std::clamp(static_cast<int>(std::lround(std::sqrt(kAdPieces * aspect))), 2, 6);
            // Rows follow from the columns after clamping: a 4 to 1 cover would want 7 columns,
            // gets 6, and so has 2 rows.
            rows = std::clamp(static_cast<int>(std::lround(kAdPieces / static_cast<double>(cols))),
                              2, 6);
        }
    }
    return Json{{"creative", Json{{"id", c.id},
                                  {"name", c.name},
                                  {"image", link(c.image)},
                                  {"price", c.price},
                                  {"isBuy", c.open},
                                  {"animation", "assemble"},
                                  {"cols", cols},
                                  {"rows", rows},
                                  {"seconds", kAdAnimationSeconds}}},
                {"minWatchSeconds", kAdWatchSeconds}};
}

}  // namespace gs
