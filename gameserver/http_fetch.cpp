/*
 * Fetches a URL into a string through libcurl and percent-escapes text for use in URLs. Both
 * functions first make sure that the library's global setup has run.
 */
#include "http_fetch.h"

#include <curl/curl.h>

namespace gs {
namespace {
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};
void ensureCurl() {
    // A function-local static is initialised once even when several threads arrive together, and
    // is cleaned up at program exit.
    static CurlGlobal g;
}
size_t collect(char* p, size_t size, size_t n, void* user) {
    auto* out = static_cast<std::string*>(user);
    // Returning fewer bytes than were offered makes libcurl abort the transfer, so httpGet returns
    // nothing rather than a cut-off body.
    if (out->size() + size * n > 4u * 1024u * 1024u)
        return 0;  // key sets and token checks are small
    out->append(p, size * n);
    return size * n;
}
}  // namespace

std::optional<std::string> httpGet(const std::string& url, long timeoutSeconds) {
    ensureCurl();
    CURL* c = curl_easy_init();
    if (!c) return std::nullopt;
    std::string body;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, timeoutSeconds);
    // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(c);
    if (rc != CURLE_OK || status < 200 || status >= 300) return std::nullopt;
    return body;
}

std::string urlEscape(const std::string& s) {
    ensureCurl();
    char* e = curl_easy_escape(nullptr, s.data(), static_cast<int>(s.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
}

}  // namespace gs
