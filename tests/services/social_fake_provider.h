#pragma once
// A sign-in provider of our own on 127.0.0.1 (authorization page + token endpoint) and a
// scripted browser that really follows its HTTP redirect to the game's loopback listener.
#include <httplib.h>
#include <openssl/sha.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "services/google_oauth.h"
#include "services/url_opener.h"
#include "tests/support/base64url.h"

namespace services {

inline std::string S256(const std::string& verifier) {
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), d);
    return testsupport::Base64Url(std::string(reinterpret_cast<char*>(d), sizeof d));
}

// The provider: hands out one code per authorization and an id token for it only when the
// verifier, redirect address and client match what the authorization asked for.
class FakeProvider {
  public:
    bool deny = false;
    bool refuseToken = false;
    std::string challenge, challengeMethod, redirectUri, clientId, state, scope;
    std::string sentVerifier;
    std::atomic<int> tokenRequests{0};
    const std::string code = "code-4f8e2a";
    const std::string idToken = "eyJhbGciOiJub25lIn0." +
                                testsupport::Base64Url(R"({"email":"player@example.org"})") +
                                ".c2lnbmF0dXJl";

    FakeProvider() {
        server_.Get("/auth", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            challenge = req.get_param_value("code_challenge");
            challengeMethod = req.get_param_value("code_challenge_method");
            redirectUri = req.get_param_value("redirect_uri");
            clientId = req.get_param_value("client_id");
            state = req.get_param_value("state");
            scope = req.get_param_value("scope");
            const std::string answer = deny ? "error=access_denied" : "code=" + code;
            res.set_redirect(redirectUri + "?" + answer + "&state=" + UrlEncode(state));
        });
        server_.Post("/token", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            ++tokenRequests;
            sentVerifier = req.get_param_value("code_verifier");
            const bool good = !refuseToken &&
                              req.get_param_value("grant_type") == "authorization_code" &&
                              req.get_param_value("code") == code &&
                              req.get_param_value("redirect_uri") == redirectUri &&
                              req.get_param_value("client_id") == clientId &&
                              challengeMethod == "S256" && S256(sentVerifier) == challenge;
            if (!good) {
                res.status = 400;
                res.set_content(R"({"error":"invalid_grant","error_description":"Bad Request"})",
                                "application/json");
                return;
            }
            res.set_content(R"({"access_token":"at-1","id_token":")" + idToken + R"("})",
                            "application/json");
        });
        server_.set_keep_alive_max_count(1);  // stop() would wait out an idle keep-alive
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() before the accept loop runs would be missed and the join would hang.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeProvider() {
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    httplib::Server server_;
    std::mutex mutex_;
    int port_ = 0;
    std::thread thread_;
};

// A browser on its own thread: loads the page, then follows the redirect (after `rewrite`, to
// play a page that tampers with it) and keeps what the game's listener showed.
class ScriptedBrowser : public UrlOpener {
  public:
    std::function<std::string(std::string)> rewrite = [](std::string s) { return s; };
    std::atomic<bool> finished{false};
    std::atomic<int> opened{0};
    int landingStatus = 0;
    std::string landingPage;

    ~ScriptedBrowser() override {
        if (thread_.joinable()) thread_.join();
    }

  protected:
    bool OpenChecked(const std::string& url) override {
        ++opened;
        thread_ = std::thread([this, url] { Browse(url); });
        return true;
    }

  private:
    static std::pair<std::string, std::string> Split(const std::string& url) {
        const size_t slash = url.find('/', url.find("//") + 2);
        return {url.substr(0, slash), url.substr(slash)};
    }
    void Browse(const std::string& url) {
        auto [host, path] = Split(url);
        httplib::Client provider(host);
        auto page = provider.Get(path);
        if (page && page->status == 302) {
            auto [backHost, backPath] = Split(rewrite(page->get_header_value("Location")));
            httplib::Client game(backHost);
            game.set_read_timeout(10, 0);
            if (auto landing = game.Get(backPath)) {
                landingStatus = landing->status;
                landingPage = landing->body;
            }
        }
        finished = true;
    }
    std::thread thread_;
};

}  // namespace services
