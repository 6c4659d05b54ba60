/*
 * Checks a signed token in two stages: its signature against a public key from a key set, then its
 * claims against the configured rules. verify splits and decodes the token, asks keys() for the
 * current set and looks the token's key id up in it, asking once more with a forced reload when
 * the id is missing. The set and its load times are shared by all callers under one mutex. Each
 * caller keeps its own shared_ptr to the set, so a reload can replace the set while an earlier
 * caller still uses a key from the old one.
 */
#include "jwt_verifier.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "http_fetch.h"

namespace gs {

// Collects six bits per character and emits a byte as soon as eight are waiting. "TQ" is 19 and
// 16, so buf is 19 * 64 + 16 = 1232 with 12 bits held; shifting right by 4 gives 77, "M", and the
// four bits left over are dropped. Empty input decodes to an empty string, not to nullopt.
std::optional<std::string> base64UrlDecode(const std::string& in) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned buf = 0;
    int bits = 0;
    for (char c : in) {
        // Padding is optional in this encoding; the first "=" ends the input and what follows it
        // is not looked at.
        if (c == '=') break;
        auto pos = alphabet.find(c);
        // The "+" and "/" of ordinary base64 are refused here too, as are spaces and line breaks.
        if (pos == std::string::npos) return std::nullopt;
        // Bits already emitted stay in buf and drift out at the top. That is harmless because buf
        // is unsigned and the mask below keeps just the eight bits wanted.
        buf = (buf << 6) | static_cast<unsigned>(pos);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buf >> bits) & 0xFF));
        }
    }
    return out;
}

// Owns the OpenSSL keys of one loaded set and frees them with itself. A pointer from find is
// borrowed: it is valid only as long as the caller holds the set.
class JwksKeys {
  public:
    ~JwksKeys() {
        for (auto& [kid, key] : keys_) EVP_PKEY_free(key);
    }
    // Text that is not a JSON object with a "keys" array gives an empty set, not null, so callers
    // can call find without a check. Entries that cannot serve for RS256 are skipped one by one
    // and do not spoil the rest.
    static std::shared_ptr<JwksKeys> parse(const std::string& text) {
        auto set = std::make_shared<JwksKeys>();
        auto doc = nlohmann::json::parse(text, nullptr, false);
        if (!doc.is_object() || !doc.contains("keys") || !doc["keys"].is_array()) return set;
        for (const auto& k : doc["keys"]) {
            if (!k.is_object() || k.value("kty", "") != "RSA") continue;
            // "alg" and "use" are optional in a key entry: an absent one passes, a present one has
            // to match.
            if (k.contains("alg") && k["alg"] != "RS256") continue;
            if (k.contains("use") && k["use"] != "sig") continue;
            std::string kid = k.value("kid", "");
            auto n = base64UrlDecode(k.value("n", ""));
            auto e = base64UrlDecode(k.value("e", ""));
            if (kid.empty() || !n || !e || n->empty() || e->empty()) continue;
            if (EVP_PKEY* key = rsaKey(*n, *e)) {
                // When two entries share a key id the later one wins; the earlier key is freed
                // first, since overwriting the raw pointer would leak it.
                if (auto it = set->keys_.find(kid); it != set->keys_.end())
                    EVP_PKEY_free(it->second);
                set->keys_[kid] = key;
            }
        }
        return set;
    }
    EVP_PKEY* find(const std::string& kid) const {
        auto it = keys_.find(kid);
        return it == keys_.end() ? nullptr : it->second;
    }

  private:
    // Builds a public key from the big-endian modulus and exponent. Returns null when a step fails
    // or the modulus is too short; otherwise the caller owns the key.
    static EVP_PKEY* rsaKey(const std::string& n, const std::string& e) {
        BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()),
                               static_cast<int>(n.size()), nullptr);
        BIGNUM* be = BN_bin2bn(reinterpret_cast<const unsigned char*>(e.data()),
                               static_cast<int>(e.size()), nullptr);
        OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
        EVP_PKEY* key = nullptr;
        // The bit count ignores leading zeros: a 256-byte modulus reaches 2048 only with its top
        // bit set, and a 128-byte one has at most 1024 and is refused.
        if (bn && be && bld && BN_num_bits(bn) >= 2048 &&
            OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, bn) &&
            OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, be)) {
            // The builder refers to bn and be until this conversion, so they must not be freed
            // earlier.
            OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
            EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
            if (params && ctx && EVP_PKEY_fromdata_init(ctx) > 0)
                EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
            EVP_PKEY_CTX_free(ctx);
            OSSL_PARAM_free(params);
        }
        // These free functions accept null, so success and every failure above share this one
        // cleanup.
        OSSL_PARAM_BLD_free(bld);
        BN_free(bn);
        BN_free(be);
        return key;
    }
    std::map<std::string, EVP_PKEY*> keys_;
};

JwtVerifier::JwtVerifier(std::string source, JwtRules rules)
    : source_(std::move(source)), rules_(std::move(rules)) {}
JwtVerifier::~JwtVerifier() = default;

// Returns the cached set, loading it first when it is missing, too old or forced. The mutex is
// held during the load, so threads arriving together wait for one load instead of each starting
// their own. The result is never null.
std::shared_ptr<const JwksKeys> JwtVerifier::keys(bool forceReload) const {
    std::lock_guard lock(mu_);
    auto now = std::chrono::steady_clock::now();
    bool remote = source_.rfind("http://", 0) == 0 || source_.rfind("https://", 0) == 0;
    // A token naming a key the set lacks (the provider rotated its keys) fetches the set again,
    // but at most once a minute, so forged key ids cannot turn the server into an amplifier.
    bool forced = forceReload && keys_ &&
                  (forcedAt_ == std::chrono::steady_clock::time_point{} ||
                   now - forcedAt_ > std::chrono::minutes(1));
    // A file is not reread because of its age, only on the first call or a forced reload; a remote
    // set also expires after an hour.
    bool stale = !keys_ || (remote && now - loadedAt_ > std::chrono::hours(1)) || forced;
    if (!stale) return keys_;
    // Noted before the attempt, so a reload that fails uses up the minute as well.
    if (forced) forcedAt_ = now;
    std::optional<std::string> text;
    if (remote) {
        text = httpGet(source_);
    } else {
        std::ifstream in(source_, std::ios::binary);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            text = ss.str();
        }
    }
    if (text) {
        keys_ = JwksKeys::parse(*text);
        loadedAt_ = now;
    } else if (!keys_) {
        // Reached when the very first load fails. The empty set makes the lookup in verify miss,
        // which leads it to ask for a forced reload. A failure after a good load skips this branch
        // and keeps the earlier keys.
        keys_ = JwksKeys::parse("{}");
        loadedAt_ = now;
    }
    return keys_;
}

// Runs the structural checks first, then the signature, and reads the claims only once the
// signature has matched. The first failed check decides the reason, which is stored only if the
// caller passed a pointer for it.
std::optional<VerifiedIdentity> JwtVerifier::verify(const std::string& token, std::string* reason,
                                                    std::int64_t now) const {
    auto fail = [&](const char* why) -> std::optional<VerifiedIdentity> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    if (!configured()) return fail("provider not configured");
    // Checked before decoding and parsing, so that an oversized token costs no more than this
    // comparison.
    if (token.size() > 16384) return fail("token too long");
    auto d1 = token.find('.');
    // Exactly two dots are required. In "a.b.c" d1 is 1 and d2 is 3, so the payload below is the
    // one character from index 2; with no dot at all d2 takes over npos and the next test refuses
    // the token.
    auto d2 = d1 == std::string::npos ? d1 : token.find('.', d1 + 1);
    if (d2 == std::string::npos || token.find('.', d2 + 1) != std::string::npos)
        return fail("not a signed JWT");
    auto headerText = base64UrlDecode(token.substr(0, d1));
    auto payloadText = base64UrlDecode(token.substr(d1 + 1, d2 - d1 - 1));
    auto signature = base64UrlDecode(token.substr(d2 + 1));
    if (!headerText || !payloadText || !signature) return fail("bad encoding");
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so fails the check below.
    auto header = nlohmann::json::parse(*headerText, nullptr, false);
    auto payload = nlohmann::json::parse(*payloadText, nullptr, false);
    if (!header.is_object() || !payload.is_object()) return fail("bad JSON");
    if (!header.contains("alg") || header["alg"] != "RS256") return fail("algorithm not RS256");
    // The type is tested here because converting a key id of another type to a string would throw.
    if (!header.contains("kid") || !header["kid"].is_string()) return fail("no key id");
    std::string kid = header["kid"];

    // This local shared_ptr keeps key alive until verify returns, even if another thread replaces
    // the cached set meanwhile.
    auto set = keys(false);
    EVP_PKEY* key = set->find(kid);
    if (!key) {
        // Within a minute of the last forced reload this may return the same set, and the second
        // lookup then misses again.
        set = keys(true);
        key = set->find(kid);
    }
    if (!key) return fail("unknown key id");

    // The signature covers the encoded text up to the second dot, not the decoded JSON.
    std::string signedPart = token.substr(0, d2);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Both calls are compared with 1 because OpenSSL reports errors as zero or negative values,
    // and a negative one would count as true. RSA keys get PKCS #1 v1.5 padding by default, which
    // is what RS256 uses.
    bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
              EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature->data()),
                               signature->size(),
                               reinterpret_cast<const unsigned char*>(signedPart.data()),
                               signedPart.size()) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) return fail("bad signature");

    // The issuer must equal a configured one exactly; with no issuers configured every token is
    // refused here.
    if (!payload.contains("iss") || !payload["iss"].is_string() ||
        std::find(rules_.issuers.begin(), rules_.issuers.end(),
                  payload["iss"].get<std::string>()) == rules_.issuers.end())
        return fail("wrong issuer");
    bool audOk = false;
    auto audMatches = [&](const nlohmann::json& a) {
        return a.is_string() && std::find(rules_.audiences.begin(), rules_.audiences.end(),
                                          a.get<std::string>()) != rules_.audiences.end();
    };
    // "aud" may be a single string or an array; in an array one matching entry is enough, and
    // entries that are not strings do not match.
    if (payload.contains("aud")) {
        const auto& aud = payload["aud"];
        if (aud.is_array()) {
            for (const auto& a : aud) audOk = audOk || audMatches(a);
        } else {
            audOk = audMatches(aud);
        }
    }
    if (!audOk) return fail("wrong audience");
    if (!payload.contains("exp") || !payload["exp"].is_number()) return fail("no expiry");
    // The leeway absorbs clock differences: with exp 1000 and a leeway of 60 the token still
    // passes at 1060 and is refused at 1061. Doubles are used because the claim may carry a
    // fraction.
    if (payload["exp"].get<double>() + static_cast<double>(rules_.leewaySeconds) <
        static_cast<double>(now))
        return fail("expired");
    // The same leeway in the other direction: with nbf 1000 the token is refused at 939 and passes
    // from 940 on.
    if (payload.contains("nbf") && payload["nbf"].is_number() &&
        payload["nbf"].get<double>() - static_cast<double>(rules_.leewaySeconds) >
            static_cast<double>(now))
        return fail("not yet valid");
    if (!payload.contains("sub") || !payload["sub"].is_string() ||
        payload["sub"].get<std::string>().empty())
        return fail("no subject");
    VerifiedIdentity id;
    id.subject = payload["sub"];
    if (payload.contains("email") && payload["email"].is_string()) {
        // The flag is accepted as a boolean or as the string "true". An address marked otherwise
        // is left out, and the identity is still returned with its subject and an empty e-mail.
        bool verified = !payload.contains("email_verified") || payload["email_verified"] == true ||
                        payload["email_verified"] == "true";
        if (verified) id.email = payload["email"];
    }
    return id;
}

}  // namespace gs
