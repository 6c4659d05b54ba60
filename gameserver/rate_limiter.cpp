/*
 * Keeps allowances as rows of timed amounts in rate_events and adds up the recent ones for a key;
 * take locks, sums and records within the caller's transaction.
 */
#include "rate_limiter.h"

#include "secrets.h"

namespace gs {

std::string RateLimiter::keyHash(const std::string& key) {
    return Secrets::sha256Hex(key);
}

std::int64_t RateLimiter::used(Tx& tx, const std::string& key, std::int64_t window,
                               std::int64_t now) {
    // An event exactly window seconds old no longer counts. COALESCE turns the sum of no rows into
    // 0.
    auto r =
        tx.one("SELECT COALESCE(SUM(amount), 0) FROM rate_events WHERE key_hash = ? AND at > ?",
               {keyHash(key), now - window});
    return r ? r->integer(0) : 0;
}

bool RateLimiter::take(Tx& tx, const std::string& key, std::int64_t limit, std::int64_t window,
                       std::int64_t now, std::int64_t amount) {
    tx.lockKey(key);
    // Reaching the limit is allowed: with 4 used and limit 5, one more passes and the next is
    // refused.
    if (used(tx, key, window, now) + amount > limit) return false;
    record(tx, key, now, amount);
    return true;
}

void RateLimiter::record(Tx& tx, const std::string& key, std::int64_t now, std::int64_t amount) {
    tx.exec("INSERT INTO rate_events (key_hash, at, amount) VALUES (?, ?, ?)",
            {keyHash(key), now, amount});
}

void RateLimiter::clear(Tx& tx, const std::string& key) {
    tx.exec("DELETE FROM rate_events WHERE key_hash = ?", {keyHash(key)});
}

void RateLimiter::prune(Tx& tx, std::int64_t olderThan) {
    tx.exec("DELETE FROM rate_events WHERE at <= ?", {olderThan});
}

}  // namespace gs
