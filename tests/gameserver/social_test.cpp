// Social sign-in: ID tokens are checked against the configured keys, Facebook tokens against
// the configured debug-token endpoint; keys and endpoint are made here, on loopback.
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rsa.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "server_fixture.h"
#include "tests/support/base64url.h"

namespace gstest {
namespace {

// Gives the number as big-endian bytes without leading zeros, the form a JWK needs before
// base64url: an exponent of 65537 becomes the three bytes 01 00 01. OpenSSL allocates the number
// because `bn` starts null, so it is freed here.
std::string bnBytes(EVP_PKEY* key, const char* name) {
    BIGNUM* bn = nullptr;
    EVP_PKEY_get_bn_param(key, name, &bn);
    std::string s(static_cast<std::size_t>(BN_num_bytes(bn)), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(s.data()));
    BN_free(bn);
    return s;
}

// A fresh RSA key pair for each object. It owns the raw pointer and frees it, so pass it by
// reference: a copy would free the same key twice.
struct Key {
    EVP_PKEY* pkey = EVP_RSA_gen(2048);
    ~Key() { EVP_PKEY_free(pkey); }
    // Only the public half, modulus and exponent, goes into the key set.
    Json jwk(const std::string& kid) const {
        return {{"kty", "RSA"},
                {"kid", kid},
                {"alg", "RS256"},
                {"use", "sig"},
                {"n", testsupport::Base64Url(bnBytes(pkey, OSSL_PKEY_PARAM_RSA_N))},
                {"e", testsupport::Base64Url(bnBytes(pkey, OSSL_PKEY_PARAM_RSA_E))}};
    }
    // Makes an RS256 signature, RSA with SHA-256. The first EVP_DigestSign call, with a null
    // buffer, only asks for the largest length; the second signs and sets the real one, 256 bytes
    // for a 2048-bit key.
    std::string sign(const std::string& data) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        std::size_t len = 0;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, pkey);
        EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size());
        std::string sig(len, '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size());
        EVP_MD_CTX_free(ctx);
        sig.resize(len);
        return sig;
    }
};

// Both ID-token providers get the same key "k1", so a token meant for one passes the signature
// check of the other and can be refused only for its claims.
class SocialSignIn : public ServerFixture {
  protected:
    void configure() override {
        // The inner braces around a single object make a JSON array of one element, which is the
        // shape "keys" must have.
        Json jwks = {{"keys", {key_.jwk("k1")}}};
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // the server can read it.
        std::ofstream(dir / "google.json") << jwks.dump();
        config.googleJwks = (dir / "google.json").string();
        config.googleClientIds = {"game.apps.googleusercontent.com"};
        config.appleAudiences = {"com.example.tessellar"};

        // The input token chooses the answer: "revoked" is not valid, "other-app" is valid but
        // belongs to app 1111, and any other text is valid for app 4242, so "alice" becomes user
        // "fb-user-alice". The access token must be the app id and secret joined by a bar,
        // otherwise the answer is 400.
        graph_.Get("/debug_token", [](const httplib::Request& req, httplib::Response& res) {
            if (req.get_param_value("access_token") != "4242|app-secret") {
                res.status = 400;
                return;
            }
            std::string t = req.get_param_value("input_token");
            Json data = {{"is_valid", t != "revoked"},
                         {"app_id", t == "other-app" ? "1111" : "4242"},
                         {"user_id", "fb-user-" + t}};
            res.set_content(Json{{"data", data}}.dump(), "application/json");
        });
        // Apple's key set comes from a URL, as in production; Google's from a file.
        appleKeys_ = jwks.dump();
        // Runs on a thread of the loopback server while the test may be changing the keys, hence
        // the lock. The count shows how often the game server asked.
        graph_.Get("/jwks", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(keysMu_);
            ++jwksFetches_;
            res.set_content(appleKeys_, "application/json");
        });
        // Binding comes first so that the port is known for the config before the listening thread
        // starts.
        int port = graph_.bind_to_any_port("127.0.0.1");
        config.appleJwks = "http://127.0.0.1:" + std::to_string(port) + "/jwks";
        graphThread_ = std::thread([this] { graph_.listen_after_bind(); });
        config.facebookDebugUrl = "http://127.0.0.1:" + std::to_string(port) + "/debug_token";
        config.facebookAppId = "4242";
        config.facebookAppSecret = "app-secret";
    }
    // The game server goes first, as it may still be calling the loopback endpoints. stop() then
    // ends the listening call so that join() can return; destroying a thread that was not joined
    // would end the whole test program.
    void TearDown() override {
        ServerFixture::TearDown();
        graph_.stop();
        if (graphThread_.joinable()) graphThread_.join();
    }

    // Times come from the fixture's clock, not from the system, so a token is issued "now" and
    // runs out ten minutes later by the server's own time.
    Json claims(const std::string& aud, const std::string& iss) const {
        return {{"iss", iss},
                {"aud", aud},
                {"sub", "user-17"},
                {"exp", clock + 600},
                {"iat", clock.load()}};
    }
    // The signature covers the encoded header and payload with the dot between them. It is made
    // with RS256 whatever the header says, so a test can state another "alg" or "kid" freely.
    std::string jwt(const Json& header, const Json& payload, const Key& key) const {
        std::string signedPart =
            testsupport::Base64Url(header.dump()) + "." + testsupport::Base64Url(payload.dump());
        return signedPart + "." + testsupport::Base64Url(key.sign(signedPart));
    }
    std::string google(const Json& payload) const {
        return jwt({{"alg", "RS256"}, {"kid", "k1"}, {"typ", "JWT"}}, payload, key_);
    }
    Reply googleSignIn(const std::string& idToken) {
        return post("authorizationGoogle",
                    {{"id_token", idToken}, {"client_id", "whatever"}, {"languages", "en"}});
    }

    Key key_;
    // Guards appleKeys_ and jwksFetches_, which the test and the /jwks handler both use.
    std::mutex keysMu_;
    std::string appleKeys_;
    int jwksFetches_ = 0;
    httplib::Server graph_;
    std::thread graphThread_;
};

// Has to equal the entry in config.googleClientIds, or the tokens meant to be accepted are refused
// for their audience.
const char* kGoogleAud = "game.apps.googleusercontent.com";
const char* kGoogleIss = "https://accounts.google.com";

TEST_F(SocialSignIn, GoogleTokenSignsInTheSameAccountEachTime) {
    Reply a = googleSignIn(google(claims(kGoogleAud, kGoogleIss)));
    ASSERT_EQ(a.result()["result"], true) << a.body;
    std::string token = a.result()["token"];
    EXPECT_EQ(balanceOf(token), 0);
    post("addMoney", {{"token", token}, {"action", "add"}, {"count", 7}});
    Reply b = googleSignIn(google(claims(kGoogleAud, "accounts.google.com")));
    ASSERT_EQ(b.result()["result"], true);
    EXPECT_EQ(balanceOf(b.result()["token"]), 7);
}

TEST_F(SocialSignIn, RefusedTokens) {
    Key stranger;
    Json expired = claims(kGoogleAud, kGoogleIss);
    // A whole hour in the past, so that a small allowance for clock differences would not make it
    // valid again.
    expired["exp"] = clock - 3600;
    Json noSub = claims(kGoogleAud, kGoogleIss);
    noSub.erase("sub");
    std::string good = google(claims(kGoogleAud, kGoogleIss));
    std::string tampered = good;
    {
        // Swaps the middle part and keeps the old signature. For "h.p.s" the dots are at 1 and 3:
        // the first piece is "h." and the last is ".s".
        auto d1 = good.find('.');
        auto d2 = good.find('.', d1 + 1);
        Json changed = claims(kGoogleAud, kGoogleIss);
        changed["sub"] = "someone-else";
        tampered =
            good.substr(0, d1 + 1) + testsupport::Base64Url(changed.dump()) + good.substr(d2);
    }
    // HS256 with the public key's modulus as the secret: the classic algorithm confusion.
    std::string hsPart = testsupport::Base64Url(Json{{"alg", "HS256"}, {"kid", "k1"}}.dump()) +
                         "." + testsupport::Base64Url(claims(kGoogleAud, kGoogleIss).dump());
    // The raw modulus bytes serve as the HMAC key. They are part of the public key set, so no
    // secret goes into this signature. SHA-256 gives 32 bytes, exactly the size of `mac`.
    std::string n = bnBytes(key_.pkey, OSSL_PKEY_PARAM_RSA_N);
    unsigned char mac[32];
    unsigned macLen = 0;
    HMAC(EVP_sha256(), n.data(), static_cast<int>(n.size()),
         reinterpret_cast<const unsigned char*>(hsPart.data()), hsPart.size(), mac, &macLen);
    std::string hs256 =
        hsPart + "." + testsupport::Base64Url(std::string(reinterpret_cast<char*>(mac), macLen));

    struct Case {
        const char* what;
        std::string token;
    };
    // Apart from the last two, each token departs from an acceptable one in one respect, so that a
    // single check has to refuse it. `what` names the case in a failure message.
    const Case cases[] = {
        {"wrong audience", google(claims("someone-else.apps.googleusercontent.com", kGoogleIss))},
        {"wrong issuer", google(claims(kGoogleAud, "https://evil.example.com"))},
        {"expired", google(expired)},
        {"no subject", google(noSub)},
        {"alg none", testsupport::Base64Url(Json{{"alg", "none"}, {"kid", "k1"}}.dump()) + "." +
                         testsupport::Base64Url(claims(kGoogleAud, kGoogleIss).dump()) + "."},
        {"HS256", hs256},
        {"unknown kid",
         jwt({{"alg", "RS256"}, {"kid", "k2"}}, claims(kGoogleAud, kGoogleIss), key_)},
        {"no kid", jwt({{"alg", "RS256"}}, claims(kGoogleAud, kGoogleIss), key_)},
        {"signed by another key",
         jwt({{"alg", "RS256"}, {"kid", "k1"}}, claims(kGoogleAud, kGoogleIss), stranger)},
        {"tampered payload", tampered},
        {"garbage", "not.a.jwt"},
        {"empty", ""},
    };
    // A refusal still answers normally: result false, no token and a message in text. EXPECT
    // rather than ASSERT lets the remaining cases run after a failure.
    for (const auto& c : cases) {
        Reply r = googleSignIn(c.token);
        EXPECT_EQ(r.result()["result"], false) << c.what;
        EXPECT_FALSE(r.result().contains("token")) << c.what;
        EXPECT_TRUE(r.result()["message"].is_string()) << c.what;
    }
    // The client's own "client_id" never widens the accepted audiences.
    Reply r = post("authorizationGoogle", {{"id_token", google(claims("attacker-app", kGoogleIss))},
                                           {"client_id", "attacker-app"},
                                           {"languages", "en"}});
    EXPECT_EQ(r.result()["result"], false);
}

// The session token is under "value" here, where the Google and Facebook answers use "token".
TEST_F(SocialSignIn, AppleAnswersTheTokenAsValue) {
    std::string idToken = jwt({{"alg", "RS256"}, {"kid", "k1"}},
                              claims("com.example.tessellar", "https://appleid.apple.com"), key_);
    Reply r = post("authorizationApple", {{"id_token", idToken}});
    ASSERT_EQ(r.result()["result"], true) << r.body;
    EXPECT_EQ(r.result()["value"].get<std::string>().size(), 64u);
    // Signed with a key that Apple's set also holds, so the audience and issuer are what make it
    // wrong.
    Reply wrong =
        post("authorizationApple", {{"id_token", google(claims(kGoogleAud, kGoogleIss))}});
    EXPECT_EQ(wrong.result()["result"], false);
}

// As the Apple credential of mobile clients carries it: the JWT text in standard base64.
std::string base64(const std::string& text) {
    // EVP_EncodeBlock writes four characters for every three bytes begun, then a null byte. For
    // the 11 bytes of "hello world" that is 16 plus 1; the returned count leaves out the null, and
    // the resize drops it.
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

TEST_F(SocialSignIn, AppleTokenIsAcceptedAsTheJwtAndBase64Encoded) {
    const Json appleClaims = claims("com.example.tessellar", "https://appleid.apple.com");
    const std::string idToken = jwt({{"alg", "RS256"}, {"kid", "k1"}}, appleClaims, key_);
    std::string wrapped = base64(idToken);
    // Breaks the text into lines of 76 characters. The step is 78 because each inserted line break
    // adds two: the first goes in at 76, the next at 154.
    for (std::size_t at = 76; at < wrapped.size(); at += 78) wrapped.insert(at, "\r\n");
    Key stranger;
    struct Case {
        const char* what;
        std::string token;
        bool accepted;
    };
    // Whether there is padding depends on the length of the token. Without any, find gives npos
    // and substr keeps the whole text, so the unpadded case is still a valid one.
    const Case cases[] = {
        {"the JWT", idToken, true},
        {"base64", base64(idToken), true},
        {"base64 in lines", wrapped, true},
        {"base64 without padding", base64(idToken).substr(0, base64(idToken).find('=')), true},
        {"base64 of a forged token",
         base64(jwt({{"alg", "RS256"}, {"kid", "k1"}}, appleClaims, stranger)), false},
        {"base64 of no token", base64("hello world"), false},
        {"not base64", "%%%", false},
    };
    for (const auto& c : cases) {
        Reply r = post("authorizationApple", {{"id_token", c.token}});
        EXPECT_EQ(r.result()["result"], c.accepted) << c.what << ": " << r.body;
        // A refused answer has no session token to follow up.
        if (!c.accepted) continue;
        std::string token = r.result()["value"];
        // Every form signs in the same account.
        Reply who = post("getInfoTokenGlobal", {{"token", token}});
        ASSERT_TRUE(who.result().is_object()) << c.what;
        db->transaction(gs::TxKind::Read, [&](gs::Tx& tx) {
            // The count stays at 1 through all accepted forms; a second row would mean that one
            // form was taken for another user.
            auto row = tx.one("SELECT COUNT(*) FROM identities WHERE provider = 'apple'");
            EXPECT_EQ(row->integer(0), 1) << c.what;
        });
    }
}

TEST_F(SocialSignIn, FacebookTokensAreCheckedWithTheDebugEndpoint) {
    Reply ok = post("authorizationFacebook", {{"token", "alice"}, {"languages", "en"}});
    ASSERT_EQ(ok.result()["result"], true) << ok.body;
    EXPECT_EQ(ok.result()["token"].get<std::string>().size(), 64u);
    // The loopback endpoint would call an empty token valid, so that refusal has to come from the
    // game server itself. The other two test the validity flag and the app id.
    for (const char* bad : {"revoked", "other-app", ""}) {
        Reply r = post("authorizationFacebook", {{"token", bad}, {"languages", "en"}});
        EXPECT_EQ(r.result()["result"], false) << bad;
    }
}

TEST_F(SocialSignIn, RotatedAppleKeysAreFetchedAgainButNotForEveryUnknownKid) {
    // Returns the result by value: plain `auto` drops the reference, which would otherwise point
    // into a Reply that is already gone.
    auto apple = [&](const std::string& kid, const Key& k) {
        return post("authorizationApple",
                    {{"id_token",
                      jwt({{"alg", "RS256"}, {"kid", kid}},
                          claims("com.example.tessellar", "https://appleid.apple.com"), k)}})
            .result();
    };
    EXPECT_EQ(apple("k1", key_)["result"], true);
    Key rotated;
    {
        // The lock must be released before the next sign-in. The /jwks handler takes the same
        // mutex, so holding it would leave the server waiting for its keys.
        std::lock_guard lock(keysMu_);
        appleKeys_ = Json{{"keys", {rotated.jwk("k2")}}}.dump();
    }
    EXPECT_EQ(apple("k2", rotated)["result"], true) << "the new key set is fetched";
    int fetches = 0;
    {
        std::lock_guard lock(keysMu_);
        // Taken as a starting point, so the test does not depend on how many fetches came before.
        fetches = jwksFetches_;
    }
    // The signing key is the current one; only the key ids, "forged-0" to "forged-4", are unknown.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(apple(numbered("forged-", i), rotated)["result"], false);
    std::lock_guard lock(keysMu_);
    EXPECT_EQ(jwksFetches_, fetches) << "unknown key ids do not fetch again within a minute";
}

// Keeps the default configure(), so no keys, audiences or debug endpoint are set.
class SocialUnconfigured : public ServerFixture {};

TEST_F(SocialUnconfigured, ProvidersWithoutKeysRefuseEveryToken) {
    for (const char* action :
         {"authorizationGoogle", "authorizationApple", "authorizationFacebook"}) {
        // Carries both "id_token" and "token" so that one body serves all three providers.
        Reply r = post(action, {{"id_token", "x.y.z"}, {"token", "t"}, {"languages", "en"}});
        EXPECT_EQ(r.result()["result"], false) << action;
        // The error type tells a missing setup from a bad token, as both answer result false.
        EXPECT_EQ(r.result().value("errorType", ""), "provider_not_configured") << action;
    }
}

}  // namespace
}  // namespace gstest
