// HTTPS with the operator's certificate: the API answers over TLS and plain HTTP gets nothing.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

#include "server_fixture.h"

namespace gstest {
namespace {

// A self-signed certificate for 127.0.0.1, written as PEM files.
void writeSelfSigned(const std::string& certPath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(x, san, -1);
    X509_EXTENSION_free(san);
    X509_sign(x, key, EVP_sha256());
    FILE* f = std::fopen(certPath.c_str(), "w");
    PEM_write_X509(f, x);
    std::fclose(f);
    f = std::fopen(keyPath.c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(x);
    EVP_PKEY_free(key);
}

class OverTls : public ServerFixture {
  protected:
    void configure() override {
        config.tlsCert = (dir / "cert.pem").string();
        config.tlsKey = (dir / "key.pem").string();
        writeSelfSigned(config.tlsCert, config.tlsKey);
    }
};

TEST_F(OverTls, ApiAnswersOverHttpsAndLinksAreHttps) {
    category("Secure", 0, 1);
    httplib::SSLClient tls("127.0.0.1", server->port());
    tls.set_ca_cert_path(config.tlsCert.c_str());
    tls.enable_server_certificate_verification(true);
    auto r = tls.Post(path("getListCatalog").c_str(), R"({"language":"en","token":"token"})",
                      "application/json");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    Json j = Json::parse(r->body);
    EXPECT_EQ(j["result"][0]["image"].get<std::string>().rfind("https://", 0), 0u);

    httplib::Client plain("127.0.0.1", server->port());
    plain.set_read_timeout(2, 0);
    auto p = plain.Post(path("getListCatalog").c_str(), R"({"language":"en","token":"token"})",
                        "application/json");
    EXPECT_TRUE(!p || p->status != 200);
}

}  // namespace
}  // namespace gstest
