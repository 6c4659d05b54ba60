/*
 * Holds the server address, the tokens and the build-time ids that requests use. The address is
 * worked out on first use and kept in one shared state; the functions that read or change it call
 * resolve() first. The auth token is instead read from the preferences at each call, so a new
 * sign-in takes effect at once.
 */
#include "server/server_properties.h"

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"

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

// A function-local static is built on first call, so the state is ready even for a caller that
// runs during static initialisation.
AddressState& addressState() {
    static AddressState s;
    return s;
}

std::string describeRefusal(std::string_view url) {
    return "Server address refused: \"" + std::string(url) +
           "\" is neither https:// nor http:// to this machine (loopback); the game does not "
           "send player data unencrypted over the network";
}

void resolve() {
    AddressState& s = addressState();
    if (s.resolved) return;
    // Set before the work, so a refused address is logged once and not again at each call; the
    // address then stays empty.
    s.resolved = true;
    s.overridden = false;
    s.address.clear();
    const std::string builtIn = TESSELLAR_SERVER_ADDRESS;
    if (ServerProperties::IsAcceptableAddress(builtIn)) {
        s.address = builtIn;
    } else {
        engine::Log::Error(describeRefusal(builtIn));
    }
    // An unset, empty or refused variable leaves the built-in address in place and overridden
    // false.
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
    // Must come first: otherwise the first later call to Address() would resolve and overwrite the
    // address set here.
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
    // Clearing the flag is enough, since resolve() resets the other fields and so drops an earlier
    // SetAddress.
    addressState().resolved = false;
    resolve();
}

bool ServerProperties::IsAcceptableAddress(std::string_view url) {
    // The same rule every redirect of every request passes.
    return engine::WebRequest::IsSecureOrLocal(url);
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
        // An empty secret would match at every position, and the guest token is an ordinary word
        // whose removal would blot out the parameter name in "&token=".
        if (secret.empty() || secret == kGuestToken) return;
        // The search resumes behind the three asterisks: with the secret "abcd", "x=abcd&y"
        // becomes "x=***&y" and goes on from position 5.
        for (size_t pos = text.find(secret); pos != std::string::npos;
             pos = text.find(secret, pos + 3))
            text.replace(pos, secret.size(), "***");
    };
    replaceAll(authToken());
    replaceAll(token());
    return text;
}

}  // namespace Server
