#pragma once
// Limits counted in the database, so every server process sharing it applies one allowance.
// A check and its record happen in one transaction under a lock on the key: however many
// requests arrive at once, no more than the limit get through.
#include <cstdint>
#include <string>

#include "database.h"

namespace gs {

class RateLimiter {
  public:
    // Counts amount against key when the events of the last `window` seconds plus amount stay
    // within limit; false (and nothing recorded) otherwise. Run it in a Counter transaction.
    static bool take(Tx& tx, const std::string& key, std::int64_t limit, std::int64_t window,
                     std::int64_t now, std::int64_t amount = 1);
    // What the events of the last `window` seconds add up to.
    static std::int64_t used(Tx& tx, const std::string& key, std::int64_t window, std::int64_t now);
    // Records without checking (the caller checked several keys under their locks first).
    static void record(Tx& tx, const std::string& key, std::int64_t now, std::int64_t amount = 1);
    static void clear(Tx& tx, const std::string& key);
    // Stored keys are hashes: the table must not become a list of e-mails and addresses.
    static std::string keyHash(const std::string& key);
    // Forgets events older than the longest window the server uses.
    static void prune(Tx& tx, std::int64_t olderThan);
};

}  // namespace gs
