// HTTPS with the operator's certificate: the API answers over TLS and plain HTTP gets nothing.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "server_fixture.h"
#include "server_process.h"

namespace gstest {
namespace {

// A self-signed certificate for 127.0.0.1, written as PEM files.
void writeSelfSigned(const std::string& certPath, const std::string& keyPath) {
    // A fresh key on each call makes every certificate different, although name and serial number
    // repeat.
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* x = X509_new();
    // The field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Starts a minute in the past, so a small clock difference cannot make the certificate not yet
    // valid.
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, key);
    // Points into the certificate, so it is not freed separately.
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equal to subject makes the certificate self-signed, so it can serve as its own trust
    // root.
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // A client connecting to an address matches it against an IP entry here.
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    // Adds a copy, which is why the extension is freed right after.
    X509_add_ext(x, san, -1);
    X509_EXTENSION_free(san);
    // Signing comes last because the signature covers the fields set above.
    X509_sign(x, key, EVP_sha256());
    // Mode "w" truncates, so a second call with the same paths replaces the pair in place, as the
    // reload tests need.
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
    // The server's own certificate is the only root needed to verify it.
    tls.set_ca_cert_path(config.tlsCert.c_str());
    tls.enable_server_certificate_verification(true);
    auto r = tls.Post(path("getListCatalog").c_str(), R"({"language":"en","token":"token"})",
                      "application/json");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    Json j = Json::parse(r->body);
    // Searching backwards from position 0 can match only at the start, so 0 means the link begins
    // with https.
    EXPECT_EQ(j["result"][0]["image"].get<std::string>().rfind("https://", 0), 0u);

    httplib::Client plain("127.0.0.1", server->port());
    // Bounds the wait in case the TLS port leaves a plain request unanswered.
    plain.set_read_timeout(2, 0);
    auto p = plain.Post(path("getListCatalog").c_str(), R"({"language":"en","token":"token"})",
                        "application/json");
    EXPECT_TRUE(!p || p->status != 200);
}

// Whether a TLS connection verified against `caCert` (a self-signed certificate) reaches the
// API: true only when the server presents that very certificate.
bool answersWith(int port, const std::string& caCert) {
    // A new client per call forces a new handshake, so the answer reflects the certificate served
    // now.
    httplib::SSLClient tls("127.0.0.1", port);
    tls.set_ca_cert_path(caCert.c_str());
    tls.enable_server_certificate_verification(true);
    tls.set_connection_timeout(2, 0);
    auto r = tls.Get(("/api/Api.php?action=getMusic&token=" + kAppToken).c_str());
    return r && r->status == 200;
}

TEST_F(OverTls, ReloadTakesANewCertificateAndKeepsTheOldOneWhenTheNewIsBroken) {
    const std::string first = (dir / "first.pem").string();
    // The configured path is about to be overwritten, so a copy is kept to verify against later.
    std::filesystem::copy_file(config.tlsCert, first);
    ASSERT_TRUE(answersWith(server->port(), first));

    // Renewed in place, as certbot or an operator does.
    writeSelfSigned(config.tlsCert, config.tlsKey);
    const std::string second = (dir / "second.pem").string();
    std::filesystem::copy_file(config.tlsCert, second);
    // The file is already new, but the server still presents the pair it loaded earlier.
    EXPECT_FALSE(answersWith(server->port(), second)) << "nothing changes before the reload";
    ASSERT_TRUE(server->reloadTls());
    EXPECT_TRUE(answersWith(server->port(), second));
    EXPECT_FALSE(answersWith(server->port(), first));

    // A key that does not belong to the certificate, then a missing file: refused, and the
    // server goes on with the pair it has.
    writeSelfSigned((dir / "other.pem").string(), config.tlsKey);
    // The certificate file still holds the second certificate while the key file now belongs to
    // other.pem, so the two do not match.
    EXPECT_FALSE(server->reloadTls());
    std::filesystem::remove(config.tlsCert);
    EXPECT_FALSE(server->reloadTls());
    // Verifies against the copy, which the removal above did not touch.
    EXPECT_TRUE(answersWith(server->port(), second));
}

TEST(TlsProcess, SighupReloadsTheCertificateAndTheServerGoesOn) {
    auto dir = makeTempDir("sighup");
    const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    writeSelfSigned(cert, key);
    ServerProcess server({"--data-dir", dir.string(), "--tls-cert", cert, "--tls-key", key});
    writeSelfSigned(cert, key);
    // Shows the old certificate is still served, so a later success must be due to the signal.
    ASSERT_FALSE(answersWith(server.port(), cert));
    kill(server.pid(), SIGHUP);
    bool renewed = false;
    // The signal is handled asynchronously, so this polls: up to 50 tries with 50 ms pauses, about
    // 2.5 seconds plus connection time.
    for (int i = 0; i < 50 && !renewed; ++i) {
        renewed = answersWith(server.port(), cert);
        if (!renewed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(renewed);
    // The process uses this directory for its data, so it is stopped before the removal.
    server.stop();
    // With an error code the removal does not throw, and a leftover file does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace gstest
