// Operator commands on accounts. Every balance change writes its ledger row in the same
// transaction, as the game's own actions do, so the ledger keeps adding up to the balances.
#include "admin.h"
#include "api.h"
#include "rate_limiter.h"

namespace gs {

// Resolves what the operator typed to a users id, inside the caller's transaction so the row
// cannot change before it is used. Text made of digits is looked up as an id, anything else as an
// email in its normalised form. No match throws, so callers never go on without an account.
std::int64_t Admin::accountId(Tx& tx, const std::string& account) {
    // At most 18 digits always fit a signed 64-bit integer, so std::stoll below cannot overflow; a
    // longer run of digits is looked up as an email.
    bool digits = !account.empty() && account.size() < 19 &&
                  account.find_first_not_of("0123456789") == std::string::npos;
    auto r = digits ? tx.one("SELECT id FROM users WHERE id = ?", {std::stoll(account)})
                    : tx.one("SELECT id FROM users WHERE email = ?", {normaliseEmail(account)});
    if (!r) throw std::runtime_error("no account " + account);
    return r->integer(0);
}

void Admin::listUsers(std::ostream& out) {
    db_.transaction(TxKind::Read, [&](Tx& tx) {
        // The same cut that Api::findSession applies, so the sessions counted are the ones a token
        // can still open.
        const std::int64_t idleLimit = adminNow() - config_.sessionIdleSeconds;
        auto rows = tx.query(
            "SELECT u.id, COALESCE(u.email, ''), u.money, "
            "(SELECT COUNT(*) FROM sessions s WHERE s.user_id = u.id AND s.revoked = 0 AND "
            "s.last_seen > ?), "
            "(SELECT COUNT(*) FROM owned_categories o WHERE o.user_id = u.id) "
            "FROM users u ORDER BY u.id",
            {idleLimit});
        out << "id\temail\tcoins\tsessions\tcategories\tsign-in\n";
        for (const auto& r : rows) {
            std::string providers;
            for (const auto& p :
                 tx.query("SELECT provider FROM identities WHERE user_id = ? ORDER BY provider",
                          {r.integer(0)}))
                providers += (providers.empty() ? "" : ",") + p.text(0);
            // An email on the row is listed as password sign-in, ahead of the identities: an email
            // plus a Google identity reads "password,google".
            if (!r.text(1).empty())
                providers = providers.empty() ? "password" : "password," + providers;
            out << r.text(0) << "\t" << r.text(1) << "\t" << r.text(2) << "\t" << r.text(3) << "\t"
                << r.text(4) << "\t" << providers << "\n";
        }
    });
}

int Admin::revokeSessions(const std::string& account) {
    int n = 0;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        std::int64_t uid = accountId(tx, account);
        // Counted before the update, since afterwards no row of this account has revoked = 0. Idle
        // sessions are counted too.
        n = static_cast<int>(
            tx.one("SELECT COUNT(*) FROM sessions WHERE revoked = 0 AND user_id = ?", {uid})
                ->integer(0));
        tx.exec("UPDATE sessions SET revoked = 1 WHERE user_id = ?", {uid});
    });
    return n;
}

std::int64_t Admin::adjustBalance(const std::string& account, std::int64_t delta,
                                  const std::string& reason) {
    if (reason.empty() || reason.size() > 200)
        throw std::runtime_error("a balance change needs a reason of 1 to 200 bytes");
    if (delta == 0) throw std::runtime_error("a balance change is not 0");
    std::int64_t after = 0;
    db_.transaction(TxKind::Write, [&](Tx& tx) {
        std::int64_t uid = accountId(tx, account);
        std::int64_t money = tx.one("SELECT money FROM users WHERE id = ?", {uid})->integer(0);
        // Thrown before anything is written: with 30 coins a delta of -50 is refused, while -30
        // leaves exactly 0.
        if (money + delta < 0)
            throw std::runtime_error("the account has " + std::to_string(money) +
                                     " coins; a balance cannot go below 0");
        after =
            tx.one("UPDATE users SET money = money + ? WHERE id = ? RETURNING money", {delta, uid})
                ->integer(0);
        // The "operator: " prefix keeps these rows out of the 'reward' and 'guest coins' sums that
        // cap a player's day in Api::addMoney.
        tx.exec(
            "INSERT INTO ledger (user_id, delta, balance_after, reason, created_at) VALUES (?, ?, "
            "?, ?, ?)",
            {uid, delta, after, "operator: " + reason, adminNow()});
    });
    return after;
}

void Admin::deleteAccount(const std::string& account) {
    db_.transaction(TxKind::Write, [&](Tx& tx) { eraseAccount(tx, accountId(tx, account)); });
}

}  // namespace gs
