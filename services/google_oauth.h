#pragma once
// Signing in through a provider's web page on a desktop, the way installed apps do it (RFC 8252):
// the system browser opens the provider's authorization page; the provider sends the browser
// back to a listener of ours on 127.0.0.1 with a one-time code; the code, with the PKCE verifier
// only we know (RFC 7636, S256), is exchanged at the token endpoint for the tokens.
//
// Nothing here blocks a frame: the listener is a non-blocking socket polled from Update, and
// the exchange is a WebRequest the main loop drives. Codes, tokens, verifiers and secrets never
// reach the log.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/json.h"
#include "engine/io/web_request.h"
#include "services/social_signin.h"

namespace services {

// Base64url without padding (RFC 4648 section 5), as PKCE and JWTs use it.
std::string Base64UrlEncode(std::string_view bytes);
// `count` bytes from the system's secure random source.
std::string SecureRandomBytes(size_t count);
// A fresh PKCE code verifier: 43 characters of the unreserved set (256 random bits).
std::string NewCodeVerifier();
// BASE64URL(SHA256(verifier)), the "S256" challenge.
std::string CodeChallengeS256(std::string_view verifier);
// Percent-encodes everything but RFC 3986's unreserved characters.
std::string UrlEncode(std::string_view text);
// Decodes "%xx" and "+"; a broken escape is kept as written.
std::string UrlDecode(std::string_view text);
// The value of `name` in a query string ("a=1&b=2"), decoded; empty when absent.
std::optional<std::string> QueryValue(std::string_view query, std::string_view name);

// Where the provider lives and who we are to it: settings, never built in.
struct OAuthEndpoints {
    std::string authorizationUrl;
    std::string tokenUrl;
    std::string clientId;
    std::string clientSecret;  // empty for a public client (PKCE alone)
    std::string scope;
    // How long the player may take in the browser before the flow gives up.
    std::chrono::seconds browserTimeout{300};
};

// One browser sign-in: Start, then Update once a frame until finished().
class OAuthBrowserFlow {
  public:
    struct Outcome {
        GoogleSignInResult::Outcome kind = GoogleSignInResult::Outcome::Faulted;
        GoogleSignInStatusCode status = GoogleSignInStatusCode::Error;
        std::string message;         // why it failed, for the player; never holds a secret
        engine::Json tokenResponse;  // the token endpoint's JSON answer, when Done
    };

    explicit OAuthBrowserFlow(OAuthEndpoints endpoints);
    ~OAuthBrowserFlow();
    OAuthBrowserFlow(const OAuthBrowserFlow&) = delete;
    OAuthBrowserFlow& operator=(const OAuthBrowserFlow&) = delete;

    // Opens the listener and the browser; a failure ends the flow at once (finished()).
    void Start();
    void Update();
    // Ends the flow as Cancelled; the listener closes at once.
    void Cancel();
    bool finished() const { return outcome_.has_value(); }
    const Outcome& outcome() const { return *outcome_; }

    // The redirect address given to the provider ("http://127.0.0.1:PORT/"); empty before Start.
    const std::string& redirectUri() const { return redirectUri_; }

  private:
    struct Listener;
    void Finish(GoogleSignInResult::Outcome kind, GoogleSignInStatusCode status,
                std::string message);
    // Answers one browser request; true when it was the provider's redirect for this flow.
    bool HandleRequest(int fd, std::string_view target);
    void StartExchange(const std::string& code);
    void FinishExchange();

    OAuthEndpoints endpoints_;
    std::unique_ptr<Listener> listener_;
    std::string redirectUri_, state_, verifier_;
    std::chrono::steady_clock::time_point deadline_;
    engine::WebRequestPtr exchange_;
    std::optional<Outcome> outcome_;
};

// Google Sign-In on a desktop. The client id is the configuration's web client id unless the
// setting TESSELLAR_GOOGLE_CLIENT_ID names one; the endpoints default to Google's own and are
// settings too (TESSELLAR_GOOGLE_AUTH_URL, TESSELLAR_GOOGLE_TOKEN_URL); a client secret, which
// some desktop clients carry, comes only from TESSELLAR_GOOGLE_CLIENT_SECRET.
class DesktopGoogleSignIn : public GoogleSignIn {
  public:
    // Endpoints from the environment; the client id may still come from SetConfiguration.
    static OAuthEndpoints EndpointsFromEnvironment();
    explicit DesktopGoogleSignIn(OAuthEndpoints endpoints = EndpointsFromEnvironment());
    ~DesktopGoogleSignIn() override;

    void SetConfiguration(const GoogleSignInConfiguration& configuration) override;
    void SignIn(Done done) override;
    void Cancel() override;
    bool IsSigningIn() const override { return static_cast<bool>(done_); }
    void Update() override;

    const OAuthBrowserFlow* flow() const { return flow_.get(); }

  private:
    OAuthEndpoints endpoints_;
    GoogleSignInConfiguration configuration_;
    std::unique_ptr<OAuthBrowserFlow> flow_;
    Done done_, cancelled_;
};

// The e-mail claim of a JWT's payload (not verified: only the server trusts a token).
std::string EmailOfIdToken(std::string_view idToken);

}  // namespace services
