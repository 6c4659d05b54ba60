#pragma once
#include <cstdint>
#include <string>

#include "database.h"

namespace gs {

struct Config;

// Mail leaves through the outbox table, written in the caller's transaction, so a code is
// never valid without its mail on record; delivery over SMTP runs afterwards when configured.
class Mailer {
  public:
    explicit Mailer(const Config& config) : config_(config) {}
    // expiresAt (0: never) is when the mail stops being of use, as a code's mail does when
    // the code expires; it is deleted then.
    std::int64_t queue(Tx& tx, const std::string& to, const std::string& subject,
                       const std::string& body, std::int64_t now, std::int64_t expiresAt = 0);
    // False when a queued mail would reach nobody: no SMTP and nobody reading the outbox.
    bool canDeliver() const;
    // True when mail leaves the server (SMTP); otherwise it waits in the outbox.
    bool hasTransport() const;
    // True when nothing more is needed (no SMTP configured, or the server accepted the mail).
    bool deliver(Database& db, std::int64_t id, std::int64_t now);

  private:
    const Config& config_;
};

}  // namespace gs
