#include "schema.h"

namespace gs {
namespace {

std::string dialect(std::string s, bool pg) {
    auto replaceAll = [&](const std::string& from, const std::string& to) {
        for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
            s.replace(p, from.size(), to);
    };
    replaceAll("{ID}", pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT");
    replaceAll("{INT}", pg ? "BIGINT" : "INTEGER");
    replaceAll("{REAL}", pg ? "DOUBLE PRECISION" : "REAL");
    replaceAll("{BLOB}", pg ? "BYTEA" : "BLOB");
    replaceAll("{NOW}", pg ? "CAST(EXTRACT(EPOCH FROM now()) AS BIGINT)"
                           : "CAST(strftime('%s', 'now') AS INTEGER)");
    return s;
}

const char* kStep1 = R"(
CREATE TABLE users (
  id {ID},
  email TEXT UNIQUE,
  password_hash TEXT,
  money {INT} NOT NULL DEFAULT 0 CHECK (money >= 0),
  created_at {INT} NOT NULL
);
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  user_id {INT} NOT NULL REFERENCES users(id),
  created_at {INT} NOT NULL,
  sync_until {INT} NOT NULL,
  merge_used {INT} NOT NULL DEFAULT 0,
  revoked {INT} NOT NULL DEFAULT 0,
  last_seen {INT} NOT NULL DEFAULT 0
);
CREATE INDEX sessions_user ON sessions(user_id);
CREATE TABLE identities (
  provider TEXT NOT NULL,
  subject TEXT NOT NULL,
  user_id {INT} NOT NULL REFERENCES users(id),
  PRIMARY KEY (provider, subject)
);
CREATE TABLE categories (
  id {ID},
  name TEXT NOT NULL,
  image TEXT NOT NULL DEFAULT '',
  price {INT} NOT NULL DEFAULT 0 CHECK (price >= 0),
  position {INT} NOT NULL DEFAULT 0
);
CREATE TABLE category_names (
  category_id {INT} NOT NULL REFERENCES categories(id),
  language TEXT NOT NULL,
  name TEXT NOT NULL,
  PRIMARY KEY (category_id, language)
);
CREATE TABLE pictures (
  id {ID},
  category_id {INT} NOT NULL REFERENCES categories(id),
  name TEXT NOT NULL,
  image TEXT NOT NULL,
  position {INT} NOT NULL DEFAULT 0
);
CREATE INDEX pictures_category ON pictures(category_id, position);
CREATE TABLE owned_categories (
  user_id {INT} NOT NULL REFERENCES users(id),
  category_id {INT} NOT NULL REFERENCES categories(id),
  price_paid {INT} NOT NULL,
  created_at {INT} NOT NULL,
  PRIMARY KEY (user_id, category_id)
);
CREATE TABLE unlocked_pictures (
  user_id {INT} NOT NULL REFERENCES users(id),
  picture_id {INT} NOT NULL REFERENCES pictures(id),
  created_at {INT} NOT NULL,
  PRIMARY KEY (user_id, picture_id)
);
CREATE TABLE ledger (
  id {ID},
  user_id {INT} NOT NULL REFERENCES users(id),
  delta {INT} NOT NULL,
  balance_after {INT} NOT NULL,
  reason TEXT NOT NULL,
  created_at {INT} NOT NULL
);
CREATE INDEX ledger_user_time ON ledger(user_id, created_at);
CREATE TABLE pending_debits (
  id {ID},
  user_id {INT} NOT NULL REFERENCES users(id),
  amount {INT} NOT NULL,
  expires_at {INT} NOT NULL
);
CREATE INDEX pending_debits_user ON pending_debits(user_id);
CREATE TABLE offer (
  id {INT} PRIMARY KEY CHECK (id = 1),
  price_new {INT} NOT NULL,
  ends_at {INT} NOT NULL,
  period {INT} NOT NULL DEFAULT 0
);
CREATE TABLE offer_categories (
  position {INT} NOT NULL PRIMARY KEY,
  category_id {INT} NOT NULL REFERENCES categories(id)
);
CREATE TABLE tracks (
  name TEXT PRIMARY KEY,
  file TEXT NOT NULL,
  position {INT} NOT NULL DEFAULT 0
);
CREATE TABLE files (
  url_path TEXT PRIMARY KEY,
  rel_path TEXT NOT NULL,
  content_type TEXT NOT NULL
);
CREATE TABLE recovery_codes (
  id {ID},
  user_id {INT} NOT NULL REFERENCES users(id),
  code_hash TEXT NOT NULL,
  created_at {INT} NOT NULL,
  expires_at {INT} NOT NULL,
  tries {INT} NOT NULL DEFAULT 0,
  used {INT} NOT NULL DEFAULT 0
);
CREATE INDEX recovery_user ON recovery_codes(user_id, created_at);
CREATE TABLE outbox (
  id {ID},
  recipient TEXT NOT NULL,
  subject TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at {INT} NOT NULL,
  sent_at {INT}
);
)";

// Failed sign-ins are counted in the database so that every server process sharing it
// applies one limit.
const char* kStep2 = R"(
CREATE TABLE login_failures (
  id {ID},
  key_hash TEXT NOT NULL,
  at {INT} NOT NULL
);
CREATE INDEX login_failures_key ON login_failures(key_hash, at);
CREATE INDEX login_failures_at ON login_failures(at);
)";

// Every limit counted in one table shared by all server processes (amount: 1 per attempt,
// or a value such as coins); a price-0 replay is allowed once per sign-in; sessions now end
// when idle, and last_seen was written only by setTokenGlobal before, so every live session
// starts its idle time at the upgrade; served files are content-addressed, their bytes in
// blobs when the database is shared by several hosts.
const char* kStep3 = R"(
CREATE TABLE rate_events (
  id {ID},
  key_hash TEXT NOT NULL,
  at {INT} NOT NULL,
  amount {INT} NOT NULL DEFAULT 1
);
CREATE INDEX rate_events_key ON rate_events(key_hash, at);
CREATE INDEX rate_events_at ON rate_events(at);
INSERT INTO rate_events (key_hash, at) SELECT key_hash, at FROM login_failures;
DROP TABLE login_failures;
ALTER TABLE sessions ADD COLUMN replay_used {INT} NOT NULL DEFAULT 0;
UPDATE sessions SET last_seen = {NOW} WHERE revoked = 0;
CREATE INDEX sessions_last_seen ON sessions(last_seen);
CREATE TABLE blobs (
  sha256 TEXT PRIMARY KEY,
  size {INT} NOT NULL,
  data {BLOB} NOT NULL
);
ALTER TABLE files ADD COLUMN sha256 TEXT NOT NULL DEFAULT '';
ALTER TABLE files ADD COLUMN size {INT} NOT NULL DEFAULT 0;
CREATE INDEX outbox_created ON outbox(created_at);
)";

// Who made a picture and under which licence it may be passed on, shown beside it.
const char* kStep4 = R"(
ALTER TABLE pictures ADD COLUMN author TEXT NOT NULL DEFAULT '';
ALTER TABLE pictures ADD COLUMN license TEXT NOT NULL DEFAULT '';
)";

// Tracks name who made them and under which licence, for the music panel to show.
const char* kStep5 = R"(
ALTER TABLE tracks ADD COLUMN author TEXT NOT NULL DEFAULT '';
ALTER TABLE tracks ADD COLUMN license TEXT NOT NULL DEFAULT '';
)";

}  // namespace

std::vector<std::string> schemaSteps(bool postgres) {
    return {dialect(kStep1, postgres), dialect(kStep2, postgres), dialect(kStep3, postgres),
            dialect(kStep4, postgres), dialect(kStep5, postgres)};
}

}  // namespace gs
