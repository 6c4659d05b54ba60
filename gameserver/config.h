#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "secrets.h"

namespace gs {

struct Config {
    std::string dataDir;  // holds the SQLite file and the served files
    std::string
        database;  // empty: SQLite in dataDir; "postgresql://..." or "host=..." for PostgreSQL
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string publicUrl;  // base of the links in answers; empty: http://host:port
    std::string apiPath = "/api/Api.php";
    // HTTPS when both are set (PEM files); plain HTTP otherwise, for loopback or behind a proxy.
    std::string tlsCert;
    std::string tlsKey;
    bool usesTls() const { return !tlsCert.empty() && !tlsKey.empty(); }
    std::string filesMount = "/files";
    // The app token every client build carries in its query string (a build setting there).
    std::string appToken = "qmw52k8zpxlnbc43jvhs0tyruea71do";

    // Workers that run the API handlers; the sign-in actions (password hashing, outside
    // fetches) have workers of their own. Connections need no thread: `ioThreads` event loops
    // serve them all.
    int threads = 16;
    int signInThreads = 16;
    int ioThreads = 0;  // 0: one per core the process may run on, at most 8
    int dbPool = 16;
    // The most a request body may hold, however it is framed (Content-Length or chunked).
    std::size_t payloadLimit = 64 * 1024;
    // A request's header must arrive within headerTimeoutSec of its first byte (of the
    // connection, for the first request), its body within bodyTimeoutSec after that; an idle
    // kept-alive connection is closed after keepAliveTimeoutSec.
    int headerTimeoutSec = 10;
    int bodyTimeoutSec = 10;
    int keepAliveTimeoutSec = 5;
    int writeTimeoutSec = 10;  // without progress
    int keepAliveMax = 1000;   // requests on one connection
    // Open connections from one address; a trusted proxy's are not counted.
    int maxConnectionsPerAddress = 128;
    // Peers whose X-Forwarded-For names the client (addresses or networks, "10.0.0.0/8").
    std::vector<std::string> trustedProxies;
    bool accessLog = true;

    PasswordCost passwordCost;

    // Coins. The largest single reward the game pays is 50 (finishing 294 pieces).
    std::int64_t startingBalance = 0;
    std::int64_t maxAddPerRequest = 50;
    std::int64_t maxAddPerDay = 3000;
    std::int64_t maxGuestMerge = 10000;
    int debitAckSeconds = 120;
    int syncWindowSeconds = 300;
    // Price-0 replays of a guest's purchases: what the replayed categories' prices may add up
    // to per account and day (the same bound as the guest coins carried in).
    std::int64_t maxReplayValuePerDay = 10000;

    // Login throttling.
    int loginFailuresPerAccount = 5;
    int loginFailuresPerAddress = 30;
    int loginFailureWindowSeconds = 900;
    int registrationsPerAddressPerHour = 20;

    // Recovery codes. 4 digits leave 10000 choices: the daily caps keep an attacker's chance
    // of guessing one account's code below one in a thousand a day.
    int recoveryCodesPerHour = 3;
    int recoveryCodesPerDay = 6;
    int recoveryWrongCodesPerDay = 10;
    int recoveryRequestsPerAddressPerHour = 20;
    int recoveryCodeSeconds = 900;
    int recoveryMaxTries = 5;

    // Sessions end after this long without use; old rows are pruned every pruneIntervalSeconds
    // (0: never by the server, only by the "prune" command).
    std::int64_t sessionIdleSeconds = std::int64_t{180} * 86400;
    std::int64_t pruneIntervalSeconds = 3600;
    // Ledger rows older than this are folded into one "carried forward" row per account, so
    // the ledger still adds up to every balance; the daily caps read only the last day.
    std::int64_t ledgerKeepSeconds = std::int64_t{400} * 86400;
    std::int64_t outboxKeepSeconds = std::int64_t{30} * 86400;

    // Mail: always into the outbox table; through SMTP as well when smtpUrl is set. Without
    // SMTP the outbox is the delivery (an operator reads or forwards it) unless outboxIsRead is
    // off, as in a server run inside the game, where nobody does: recovery then says that no
    // mail can be sent instead of claiming a code went out.
    bool outboxIsRead = true;
    std::string smtpUrl;
    std::string smtpFrom = "no-reply@tessellar.invalid";
    std::string smtpUser;
    std::string smtpPassword;  // from the environment only, never the command line

    // Push messages. A poll waits at most pushMaxWaitSeconds for news, on pushThreads workers
    // of its own (so waiting devices never hold up the catalogue); a topic keeps its newest
    // pushMessagesPerTopic messages, each for its time to live, so no device's queue grows
    // without bound.
    int pushThreads = 64;
    int pushMaxWaitSeconds = 25;
    int pushPollsPerMinute = 30;
    int pushRegistrationsPerAddressPerHour = 30;
    int pushTopicChangesPerHour = 60;
    int pushTopicsPerDevice = 16;
    int pushMessagesPerTopic = 100;
    std::int64_t pushMessageSeconds = std::int64_t{7} * 86400;

    // Social sign-in.
    std::string googleJwks;  // file path or http(s) URL
    std::vector<std::string> googleClientIds;
    std::string appleJwks;
    std::vector<std::string> appleAudiences;
    std::string facebookDebugUrl = "https://graph.facebook.com/debug_token";
    std::string facebookAppId;
    std::string facebookAppSecret;  // from the environment only

    std::string databasePath() const { return dataDir + "/gameserver.db"; }
    bool usesPostgres() const { return !database.empty(); }
};

}  // namespace gs
