#pragma once
// Verifies RS256 ID tokens (Google, Apple) against a JSON Web Key Set. The algorithm is pinned:
// a token's own "alg" only has to agree, it never chooses how the signature is checked.
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gs {

struct VerifiedIdentity {
    std::string subject;
    std::string email;
};

struct JwtRules {
    std::vector<std::string> issuers;
    std::vector<std::string> audiences;
    long leewaySeconds = 60;
};

class JwksKeys;

class JwtVerifier {
  public:
    // source: a file path, or an http(s) URL fetched when first needed and again after an hour
    // or when a token names a key the set does not hold.
    JwtVerifier(std::string source, JwtRules rules);
    ~JwtVerifier();
    bool configured() const { return !source_.empty() && !rules_.audiences.empty(); }
    // The identity when the token is valid now; the reason is for the server log.
    std::optional<VerifiedIdentity> verify(const std::string& token, std::string* reason,
                                           std::int64_t nowSeconds) const;

  private:
    std::shared_ptr<const JwksKeys> keys(bool forceReload) const;
    std::string source_;
    JwtRules rules_;
    mutable std::mutex mu_;
    mutable std::shared_ptr<const JwksKeys> keys_;
    mutable std::chrono::steady_clock::time_point loadedAt_{};
    mutable std::chrono::steady_clock::time_point forcedAt_{};
};

std::optional<std::string> base64UrlDecode(const std::string& in);

}  // namespace gs
