#pragma once
// The game's API: one endpoint, the action in the query string, JSON bodies, answers
// {"result": ...} shaped exactly as the game reads them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "config.h"
#include "database.h"
#include "jwt_verifier.h"
#include "mailer.h"
#include "media_store.h"
#include "rate_limiter.h"
#include "secrets.h"

namespace gs {

struct ApiRequest {
    std::string method;  // "GET" or "POST"
    std::string action;
    std::string appToken;
    std::string body;
    std::string remoteAddr;
};

struct ApiResponse {
    int status = 200;
    std::string body;
};

struct Session {
    std::string tokenHash;
    std::int64_t userId = 0;
    std::int64_t syncUntil = 0;
    std::int64_t lastSeen = 0;
    bool mergeUsed = false;
    bool replayUsed = false;
};

class Api {
  public:
    Api(const Config& config, Database& db);
    ApiResponse handle(const ApiRequest& req);

    // Links in answers start with this (scheme, host and port, no trailing "/").
    void setPublicUrl(std::string url) { publicUrl_ = std::move(url); }
    const std::string& publicUrl() const { return publicUrl_; }
    // Seconds since 1970; replaceable so tests can move time.
    std::function<std::int64_t()> now;
    // Password verifications run so far (real and throwaway).
    long long passwordChecks() const { return secrets_.verifications(); }

  private:
    using Json = nlohmann::json;
    Json dispatch(const std::string& action, const Json& body, const ApiRequest& req, int& status);

    // Catalogue, coins, offer, music.
    Json getListCatalog(const Json& b);
    Json getImagesOneCatalog(const Json& b);
    Json buyCatalog(const Json& b);
    Json unlockPicture(const Json& b);
    Json getInfoTokenGlobal(const Json& b);
    Json addMoney(const Json& b);
    Json getOfferDay(const Json& b);
    Json getSaleAvailability(const Json& b);
    Json getMusic();
    Json getOneMusic(const Json& b);
    Json setTokenGlobal(const Json& b);
    // House ads: a category of this server, in turn, as a creative the game animates.
    Json getAd(const Json& b);

    // Accounts.
    Json login(const Json& b, const ApiRequest& req);
    Json reg(const Json& b, const ApiRequest& req);
    Json recovery(const Json& b, const ApiRequest& req);
    Json changePassword(const Json& b);
    Json socialSignIn(const std::string& provider, const Json& b);

    // The address limits count: the one place that decides which address a request came from.
    static const std::string& clientAddress(const ApiRequest& req) { return req.remoteAddr; }
    // Sessions unused for the configured idle time are gone; use keeps a session alive.
    std::optional<Session> findSession(Tx& tx, const std::string& token);
    void touch(Tx& tx, const Session& s);
    void touchLater(const std::optional<Session>& s);
    std::string createSession(Tx& tx, std::int64_t userId);
    std::int64_t balance(Tx& tx, std::int64_t userId);
    std::int64_t applyDelta(Tx& tx, std::int64_t userId, std::int64_t delta,
                            const std::string& reason);
    std::string link(const std::string& path) const;

    struct Offer {
        std::vector<std::int64_t> categories;
        std::int64_t priceNew = 0;
        std::int64_t finalTime = 0;
        bool active = false;
    };
    Offer loadOffer(Tx& tx);

    Json failure(const char* errorType, const std::string& message) const;

    const Config& config_;
    Database& db_;
    Secrets secrets_;
    Mailer mailer_;
    JwtVerifier google_;
    JwtVerifier apple_;
    std::string publicUrl_;
    MediaStore media_;
    std::atomic<std::uint64_t> adTurn_{0};
};

std::string normaliseEmail(const std::string& raw);
bool plausibleEmail(const std::string& email);

}  // namespace gs
