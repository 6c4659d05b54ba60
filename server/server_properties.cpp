#include "server/server_properties.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "engine/core/log.h"
#include "engine/io/prefs.h"

#ifndef TESSELLAR_SERVER_ADDRESS
#define TESSELLAR_SERVER_ADDRESS "http://127.0.0.1:8080/api/Api.php"
#endif
#ifndef TESSELLAR_APP_TOKEN
#define TESSELLAR_APP_TOKEN "qmw52k8zpxlnbc43jvhs0tyruea71do"
#endif
#ifndef TESSELLAR_GOOGLE_CLIENT_ID
#define TESSELLAR_GOOGLE_CLIENT_ID ""
#endif
#ifndef TESSELLAR_REWARDED_ID
#define TESSELLAR_REWARDED_ID ""
#endif

namespace Server {
namespace {

struct AddressState {
    std::string address;
    bool overridden = false;
    bool resolved = false;
};

AddressState& addressState() {
    static AddressState s;
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The host of an http(s) URL, lower-cased, without port, user info or IPv6 brackets.
std::optional<std::string> hostOf(std::string_view url, size_t schemeLength) {
    std::string_view rest = url.substr(schemeLength);
    const size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    // "http://127.0.0.1@example.com/" goes to example.com: the host follows the last '@'.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    if (authority.empty()) return std::nullopt;
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        return lower(authority.substr(1, close - 1));
    }
    return lower(authority.substr(0, authority.find(':')));
}

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    // 127.0.0.0/8 written as a plain dotted quad.
    int parts = 0;
    size_t i = 0;
    int first = -1;
    while (i <= host.size()) {
        size_t j = i;
        while (j < host.size() && std::isdigit(static_cast<unsigned char>(host[j]))) ++j;
        if (j == i || j - i > 3) return false;
        const int value = std::stoi(host.substr(i, j - i));
        if (value > 255) return false;
        if (parts == 0) first = value;
        ++parts;
        if (j == host.size()) break;
        if (host[j] != '.') return false;
        i = j + 1;
    }
    return parts == 4 && first == 127;
}

std::string describeRefusal(std::string_view url) {
    return "Server address refused: \"" + std::string(url) +
           "\" is neither https:// nor http:// to this machine (loopback); the game does not "
           "send player data unencrypted over the network";
}

void resolve() {
    AddressState& s = addressState();
    if (s.resolved) return;
    s.resolved = true;
    s.overridden = false;
    s.address.clear();
    const std::string builtIn = TESSELLAR_SERVER_ADDRESS;
    if (ServerProperties::IsAcceptableAddress(builtIn)) {
        s.address = builtIn;
    } else {
        engine::Log::Error(describeRefusal(builtIn));
    }
    if (const char* env = std::getenv("TESSELLAR_SERVER"); env && *env) {
        if (ServerProperties::IsAcceptableAddress(env)) {
            s.address = env;
            s.overridden = true;
        } else {
            engine::Log::Error(describeRefusal(env) + " (from TESSELLAR_SERVER)");
        }
    }
}

}  // namespace

const std::string& ServerProperties::Address() {
    resolve();
    return addressState().address;
}

bool ServerProperties::SetAddress(const std::string& url) {
    resolve();
    if (!IsAcceptableAddress(url)) {
        engine::Log::Error(describeRefusal(url));
        return false;
    }
    addressState().address = url;
    addressState().overridden = true;
    return true;
}

bool ServerProperties::addressOverridden() {
    resolve();
    return addressState().overridden;
}

void ServerProperties::ResetAddress() {
    addressState().resolved = false;
    resolve();
}

bool ServerProperties::IsAcceptableAddress(std::string_view url) {
    const std::string scheme = lower(url.substr(0, std::min<size_t>(url.size(), 8)));
    if (scheme.starts_with("https://")) return hostOf(url, 8).has_value();
    if (scheme.starts_with("http://")) {
        const auto host = hostOf(url, 7);
        return host && isLoopbackHost(*host);
    }
    return false;
}

const std::string& ServerProperties::token() {
    static const std::string t = TESSELLAR_APP_TOKEN;
    return t;
}

std::string ServerProperties::authToken() {
    if (engine::Prefs::HasKey("authToken")) return engine::Prefs::GetString("authToken");
    return kGuestToken;
}

void ServerProperties::setAuthToken(const std::string& value) {
    engine::Prefs::SetString("authToken", value);
    engine::Prefs::Save();
}

const std::string& ServerProperties::googleClientID() {
    static const std::string id = TESSELLAR_GOOGLE_CLIENT_ID;
    return id;
}

const std::string& ServerProperties::rewardedId() {
    static const std::string id = TESSELLAR_REWARDED_ID;
    return id;
}

std::string ServerProperties::Redact(std::string text) {
    auto replaceAll = [&text](const std::string& secret) {
        if (secret.empty() || secret == kGuestToken) return;
        for (size_t pos = text.find(secret); pos != std::string::npos;
             pos = text.find(secret, pos + 3))
            text.replace(pos, secret.size(), "***");
    };
    replaceAll(authToken());
    replaceAll(token());
    return text;
}

}  // namespace Server
