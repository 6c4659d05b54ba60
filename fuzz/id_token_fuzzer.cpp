// A sign-in's ID token and the provider's key set, as the game server reads them. A token the
// fuzzer makes up fails at the signature, so most inputs are signed here with a key the set
// holds: the claims behind the signature (issuer, audience, times, subject, e-mail) get read too.
#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "jwt_verifier.h"
#include "tests/support/base64url.h"

namespace {

std::string BigNumber(const EVP_PKEY* key, const char* name) {
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &bn) != 1) std::abort();
    std::string bytes(static_cast<size_t>(BN_num_bytes(bn)), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(bn);
    return bytes;
}

struct Provider {
    EVP_PKEY* key = nullptr;
    std::string keysFile;    // the set holding the key, as a provider publishes it
    std::string fuzzedFile;  // a set the input writes
};

Provider& Instance() {
    static Provider* p = [] {
        auto* p = new Provider;
        p->key = EVP_RSA_gen(2048);
        if (!p->key) std::abort();
        const std::string dir = fuzzing::MakeScratchDir("jwks");
        p->keysFile = dir + "/keys.json";
        p->fuzzedFile = dir + "/fuzzed.json";
        nlohmann::json set = {
            {"keys",
             {{{"kty", "RSA"},
               {"alg", "RS256"},
               {"use", "sig"},
               {"kid", "k1"},
               {"n", testsupport::Base64Url(BigNumber(p->key, OSSL_PKEY_PARAM_RSA_N))},
               {"e", testsupport::Base64Url(BigNumber(p->key, OSSL_PKEY_PARAM_RSA_E))}}}}};
        std::ofstream(p->keysFile) << set.dump();
        return p;
    }();
    return *p;
}

std::string Sign(EVP_PKEY* key, const std::string& text) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t len = 0;
    std::string sig;
    if (ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size()) == 1) {
        sig.resize(len);
        if (EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                           reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1)
            std::abort();
        sig.resize(len);
    }
    EVP_MD_CTX_free(ctx);
    return sig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Provider& p = Instance();
    FuzzedDataProvider in(data, size);
    const int mode = in.ConsumeIntegralInRange<int>(0, 2);
    const std::int64_t now = in.ConsumeIntegralInRange<std::int64_t>(0, 4102444800);
    const gs::JwtRules rules{{"https://accounts.google.com"}, {"client-1", "client-2"}, 60};

    std::string token;
    std::string source = p.keysFile;
    if (mode == 0) {
        // Header and claims as the input spells them, signed with the set's key.
        const std::string header = in.ConsumeRandomLengthString(256);
        const std::string claims = in.ConsumeRemainingBytesAsString();
        const std::string signedPart =
            testsupport::Base64Url(header) + "." + testsupport::Base64Url(claims);
        token = signedPart + "." + testsupport::Base64Url(Sign(p.key, signedPart));
    } else if (mode == 1) {
        token = in.ConsumeRemainingBytesAsString();
    } else {
        token = in.ConsumeRandomLengthString(1024);
        std::ofstream(p.fuzzedFile, std::ios::binary | std::ios::trunc)
            << in.ConsumeRemainingBytesAsString();
        source = p.fuzzedFile;
    }

    gs::JwtVerifier verifier(source, rules);
    std::string reason;
    const auto identity = verifier.verify(token, &reason, now);
    if (identity) {
        // An account is keyed by the subject: a verified token always names one.
        if (identity->subject.empty()) std::abort();
    } else if (reason.empty()) {
        std::abort();
    }
    return 0;
}
