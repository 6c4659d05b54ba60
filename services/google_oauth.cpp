/*
 * Runs a sign-in through the system browser without blocking a frame, and turns the provider's
 * answer into a Google sign-in result. Start opens a loopback socket, builds the authorization
 * address around its port and opens the browser. Repeated Update calls then read browser requests
 * until one carries the expected state, after which the same Update waits for the token request
 * instead. The flow ends when outcome_ is set, and the first outcome stands. The Google class on
 * top owns one flow at a time and delivers its result from its own Update, never from within
 * SignIn or Cancel.
 */
#include "services/google_oauth.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "engine/core/log.h"
#include "services/url_opener.h"

namespace services {
namespace {

using Clock = std::chrono::steady_clock;
using Kind = GoogleSignInResult::Outcome;
using Status = GoogleSignInStatusCode;

constexpr std::string_view kGoogleAuthUrl = "https://accounts.google.com/o/oauth2/v2/auth";
constexpr std::string_view kGoogleTokenUrl = "https://oauth2.googleapis.com/token";

// A browser sends a request line and a few headers; anything longer is not the redirect.
constexpr size_t kMaxRequestBytes = 16 * 1024;
// Browsers open speculative connections that never send anything; they must not pile up.
constexpr size_t kMaxConnections = 8;
constexpr auto kConnectionTimeout = std::chrono::seconds(10);

constexpr std::string_view kDonePage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tessellar</title></head>"
    "<body style=\"font-family:sans-serif;text-align:center;margin-top:4em\">"
    "<h1>Tessellar</h1><p>You are signed in. You may close this window and return to the "
    "game.</p></body></html>";
constexpr std::string_view kNotDonePage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tessellar</title></head>"
    "<body style=\"font-family:sans-serif;text-align:center;margin-top:4em\">"
    "<h1>Tessellar</h1><p>The sign-in was not completed. You may close this window.</p>"
    "</body></html>";

// A variable that is set but empty counts as missing and gives the fallback.
std::string EnvOr(const char* name, std::string_view fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string(fallback);
}

void SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // Without MSG_NOSIGNAL, writing to a connection the browser has closed would raise
        // SIGPIPE, which by default ends the process.
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return;  // the browser went away; nothing to tell it
        data.remove_prefix(static_cast<size_t>(n));
    }
}

// Leaves the socket open: Update closes it once the request is handled. Content-Length counts the
// bytes of the page, so the browser knows where it ends.
void Respond(int fd, int status, std::string_view reason, std::string_view page) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
                       "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                       std::to_string(page.size()) +
                       "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    SendAll(fd, head);
    SendAll(fd, page);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Collects bytes in buf and emits six bits at a time from the top; bits counts those not yet
// written. The single byte 0xFF gives index 63 ('_') and leaves two bits, which are padded with
// zeros to 110000, index 48 ('w'), so the result is "_w". Old bits shifted out of the top of buf
// have already been written.
std::string Base64UrlEncode(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned buf = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        buf = (buf << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(kAlphabet[(buf >> bits) & 63]);
        }
    }
    if (bits > 0) out.push_back(kAlphabet[(buf << (6 - bits)) & 63]);
    return out;
}

std::string SecureRandomBytes(size_t count) {
    std::string out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        // A guessable verifier or state would let another program on the machine finish the
        // sign-in in the player's name: better no sign-in at all.
        throw std::runtime_error("no secure random source");
    }
    return out;
}

// 32 bytes are 256 bits: 42 full groups of six and four bits over, hence 43 characters.
std::string NewCodeVerifier() {
    return Base64UrlEncode(SecureRandomBytes(32));
}

std::string CodeChallengeS256(std::string_view verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    // The hash runs over the verifier's characters as they are later sent, not over the random
    // bytes behind them; the provider repeats this same calculation to compare.
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return Base64UrlEncode(
        std::string_view(reinterpret_cast<const char*>(digest), SHA256_DIGEST_LENGTH));
}

std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: isalnum is undefined for negative values, and c >> 4 must stay
    // within 0 to 15 to index kHex. A space (0x20) becomes "%20", and a UTF-8 letter becomes one
    // escape per byte.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string UrlDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Splits at '&' and '=' before decoding, so an escaped "%26" inside a value does not cut it short.
// Looking for "b" in "a=1&b=2" skips four characters past the first pair, then returns "2". The
// first of several equal names wins. A name with no '=' gives an empty string, which callers can
// tell from nullopt for an absent name.
std::optional<std::string> QueryValue(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const size_t eq = pair.find('=');
        if (UrlDecode(pair.substr(0, eq)) == name) {
            return eq == std::string_view::npos ? std::string() : UrlDecode(pair.substr(eq + 1));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

// Takes the text between the first two dots, decodes it as base64 and reads the "email" claim from
// the JSON. A missing dot, a payload that is not a JSON object or a claim that is not a string
// gives an empty string. The signature is not looked at, so the address is good for display but
// proves nothing.
std::string EmailOfIdToken(std::string_view idToken) {
    const size_t a = idToken.find('.');
    const size_t b = a == std::string_view::npos ? a : idToken.find('.', a + 1);
    if (b == std::string_view::npos) return {};
    std::string_view part = idToken.substr(a + 1, b - a - 1);
    std::string bytes;
    unsigned buf = 0;
    int bits = 0;
    for (char c : part) {
        int v = -1;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        if (c >= '0' && c <= '9') v = c - '0' + 52;
        if (c == '-' || c == '+') v = 62;
        if (c == '_' || c == '/') v = 63;
        // Stops at the first character outside the alphabet, which includes '=' padding.
        if (v < 0) break;
        buf = (buf << 6) | static_cast<unsigned>(v);
        bits += 6;
        // A byte is ready once eight bits are waiting: two characters bring 12 bits, giving one
        // byte and leaving four for the next. Bits left over at the end are dropped.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buf >> bits) & 0xFF));
        }
    }
    const auto claims = engine::ParseJson(bytes);
    if (!claims || !claims->is_object()) return {};
    const auto it = claims->find("email");
    return it != claims->end() && it->is_string() ? it->get<std::string>() : std::string();
}

// ----- the loopback listener ----------------------------------------------------------------

struct OAuthBrowserFlow::Listener {
    // One accepted browser connection. received gathers the request across frames, as it may
    // arrive in pieces, and since is the accept time that the idle limit counts from.
    struct Connection {
        int fd;
        std::string received;
        Clock::time_point since;
    };
    // -1 means not listening; Close and Accept both test for it.
    int fd = -1;
    uint16_t port = 0;
    std::vector<Connection> connections;

    ~Listener() { Close(); }

    bool Open() {
        // Non-blocking, so that Accept returns at once when nobody is waiting. SOCK_CLOEXEC keeps
        // the socket out of programs the game starts, which could otherwise hold the port open.
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never reachable from the network
        addr.sin_port = 0;                              // an ephemeral port
        socklen_t len = sizeof addr;
        // Binding to port 0 lets the system pick a free one, so getsockname is needed to learn
        // which. It must come after bind, and Start needs the port for the redirect address.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd, 8) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            Close();
            return false;
        }
        port = ntohs(addr.sin_port);
        return true;
    }

    // May be called repeatedly: the list is emptied and fd goes back to -1, so no descriptor is
    // closed twice. It also drops connections still being read, which matters to the loop in
    // Update.
    void Close() {
        for (auto& c : connections) ::close(c.fd);
        connections.clear();
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    void Accept() {
        while (fd >= 0) {
            // Takes every waiting connection until accept4 reports none. The flags are given again
            // because on Linux an accepted socket does not inherit them from the listener, and a
            // blocking one would stall the frame in recv.
            const int c = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (c < 0) return;
            if (connections.size() >= kMaxConnections) {
                // The oldest is most likely an idle speculative connection.
                ::close(connections.front().fd);
                // The front is the oldest because new connections go to the back and erasing keeps
                // the order.
                connections.erase(connections.begin());
            }
            connections.push_back({c, {}, Clock::now()});
        }
    }
};

// ----- the flow -------------------------------------------------------------------------------

OAuthBrowserFlow::OAuthBrowserFlow(OAuthEndpoints endpoints) : endpoints_(std::move(endpoints)) {}

OAuthBrowserFlow::~OAuthBrowserFlow() {
    // Only the token request needs stopping here; the listener closes its sockets in its own
    // destructor.
    if (exchange_) exchange_->Abort();
}

void OAuthBrowserFlow::Finish(Kind kind, Status status, std::string message) {
    // The first outcome stands, so a Cancel after success changes nothing.
    if (outcome_) return;
    if (listener_) listener_->Close();
    if (exchange_ && !exchange_->IsDone()) exchange_->Abort();
    Outcome result;
    result.kind = kind;
    result.status = status;
    result.message = std::move(message);
    outcome_ = std::move(result);
}

// Each step relies on the one before: the port must be known before the redirect address, and that
// address, the state and the verifier before the page is opened. A failure at any step ends in
// Finish, so the caller learns of it through finished() and not through an exception.
void OAuthBrowserFlow::Start() {
    if (endpoints_.clientId.empty()) {
        Finish(Kind::Faulted, Status::DeveloperError, "no client id is configured");
        return;
    }
    // The player types a password into the authorization page, and the code and the verifier
    // travel to the token endpoint: both only over TLS, or to this machine (a test's provider).
    if (!engine::WebRequest::IsSecureOrLocal(endpoints_.tokenUrl) ||
        !engine::WebRequest::IsSecureOrLocal(endpoints_.authorizationUrl) ||
        !IsOpenableUrl(endpoints_.authorizationUrl)) {
        Finish(Kind::Faulted, Status::DeveloperError,
               "the sign-in endpoints must be https:// addresses");
        return;
    }
    listener_ = std::make_unique<Listener>();
    if (!listener_->Open()) {
        Finish(Kind::Faulted, Status::InternalError, "could not listen on 127.0.0.1");
        return;
    }
    redirectUri_ = "http://127.0.0.1:" + std::to_string(listener_->port) + "/";
    try {
        // 24 random bytes become 32 characters. HandleRequest compares the redirect's state with
        // this value, while the verifier stays here until the exchange and only its hash goes into
        // the address.
        state_ = Base64UrlEncode(SecureRandomBytes(24));
        verifier_ = NewCodeVerifier();
    } catch (const std::exception&) {
        Finish(Kind::Faulted, Status::InternalError, "no secure random source");
        return;
    }
    std::string url = endpoints_.authorizationUrl;
    // The configured address may already carry a query, in which case the parameters are appended
    // to it with '&'.
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += "response_type=code&client_id=" + UrlEncode(endpoints_.clientId) +
           "&redirect_uri=" + UrlEncode(redirectUri_) + "&scope=" + UrlEncode(endpoints_.scope) +
           "&state=" + UrlEncode(state_) + "&code_challenge=" + CodeChallengeS256(verifier_) +
           "&code_challenge_method=S256";
    // Covers only the time in the browser; once the token request exists, Update no longer looks
    // at it.
    deadline_ = Clock::now() + endpoints_.browserTimeout;
    if (!UrlOpener::Current().Open(url)) {
        Finish(Kind::Faulted, Status::InternalError, "the browser could not be opened");
        return;
    }
    engine::Log::Info("Sign-in page opened in the browser; waiting for it on " + redirectUri_);
}

void OAuthBrowserFlow::Cancel() {
    Finish(Kind::Cancelled, Status::Canceled, "cancelled");
}

// The target is the middle part of the request line, such as "/?code=abc&state=x". A false return
// leaves the flow waiting; a true one means it has either finished or begun the exchange. The
// descriptor stays the caller's to close.
bool OAuthBrowserFlow::HandleRequest(int fd, std::string_view target) {
    const size_t q = target.find('?');
    const std::string_view path = target.substr(0, q);
    const std::string_view query = q == std::string_view::npos ? "" : target.substr(q + 1);
    if (path != "/") {  // a favicon, a probe: not the provider's redirect
        Respond(fd, 404, "Not Found", kNotDonePage);
        return false;
    }
    // Anything without our state did not come from the page we opened (another program or a
    // web page guessing the port): refused, and the flow keeps waiting for the real answer.
    const auto state = QueryValue(query, "state");
    if (!state || *state != state_) {
        engine::Log::Warning("Sign-in redirect refused: its state does not match");
        Respond(fd, 400, "Bad Request", kNotDonePage);
        return false;
    }
    // Checked before the code because a refusal carries no code. "access_denied" is what OAuth
    // sends when the player declines, so it counts as a cancellation and not as a fault.
    if (const auto error = QueryValue(query, "error")) {
        Respond(fd, 200, "OK", kNotDonePage);
        if (*error == "access_denied") {
            Finish(Kind::Cancelled, Status::Canceled, "cancelled");
        } else {
            Finish(Kind::Faulted, Status::Error, "the provider refused: " + *error);
        }
        return true;
    }
    const auto code = QueryValue(query, "code");
    if (!code || code->empty()) {
        Respond(fd, 400, "Bad Request", kNotDonePage);
        Finish(Kind::Faulted, Status::InvalidAccount, "the provider sent no code");
        return true;
    }
    Respond(fd, 200, "OK", kDonePage);
    StartExchange(*code);
    return true;
}

void OAuthBrowserFlow::StartExchange(const std::string& code) {
    // Also empties the connection list that Update is walking; the connection being answered has
    // already been taken out of it and stays open.
    listener_->Close();  // one answer per flow
    std::string body = "grant_type=authorization_code&code=" + UrlEncode(code) +
                       "&redirect_uri=" + UrlEncode(redirectUri_) +
                       "&client_id=" + UrlEncode(endpoints_.clientId) +
                       "&code_verifier=" + UrlEncode(verifier_);
    if (!endpoints_.clientSecret.empty()) {
        body += "&client_secret=" + UrlEncode(endpoints_.clientSecret);
    }
    exchange_ = engine::WebRequest::Post(endpoints_.tokenUrl, std::move(body),
                                         "application/x-www-form-urlencoded");
    exchange_->SetRequestHeader("Accept", "application/json");
    exchange_->timeout = 30;
    exchange_->Send();
}

void OAuthBrowserFlow::FinishExchange() {
    const auto answer = engine::ParseJson(exchange_->text());
    const bool ok = exchange_->result() == engine::WebResult::Success;
    // A failed request whose body is a JSON object goes on to the "error" check below, because
    // token endpoints report refusals such as an expired code with an HTTP error status and a JSON
    // explanation.
    if (!ok && (!answer || !answer->is_object())) {
        // Only the request's error: the body of a failed exchange may echo what we sent.
        Finish(Kind::Faulted, Status::NetworkError,
               "the token endpoint could not be reached (" +
                   (exchange_->responseCode() ? "HTTP " + std::to_string(exchange_->responseCode())
                                              : exchange_->error()) +
                   ")");
        return;
    }
    if (!answer || !answer->is_object()) {
        Finish(Kind::Faulted, Status::InternalError, "the token endpoint's answer is not JSON");
        return;
    }
    if (const auto e = answer->find("error"); e != answer->end() && e->is_string()) {
        std::string message = e->get<std::string>();
        if (const auto d = answer->find("error_description");
            d != answer->end() && d->is_string()) {
            message += ": " + d->get<std::string>();
        }
        Finish(Kind::Faulted, Status::Error, message);
        return;
    }
    // Sets the outcome directly because Finish has no way to pass the token response.
    Outcome result;
    result.kind = Kind::Done;
    result.status = Status::Success;
    result.tokenResponse = *answer;
    if (listener_) listener_->Close();
    outcome_ = std::move(result);
}

// Has two phases: before the redirect it serves the loopback connections, and once exchange_
// exists it only waits for that request. Does nothing after an outcome, or before Start has made a
// listener.
void OAuthBrowserFlow::Update() {
    if (outcome_) return;
    if (exchange_) {
        if (exchange_->IsDone()) FinishExchange();
        return;
    }
    if (!listener_) return;
    if (Clock::now() > deadline_) {
        Finish(Kind::Faulted, Status::Timeout, "the sign-in in the browser took too long");
        return;
    }
    listener_->Accept();
    auto& conns = listener_->connections;
    // Stops as soon as a request settles the flow, since the list has then been emptied. i
    // advances only when a connection is kept: erasing one moves the next into the same slot.
    for (size_t i = 0; i < conns.size() && !outcome_ && !exchange_;) {
        auto& c = conns[i];
        char buf[4096];
        bool closed = false;
        // Reads until the socket has nothing more for now, the peer closes, or the request passes
        // the limit. With 4096 bytes a turn, at most 20480 are held before the size check stops
        // it.
        for (;;) {
            const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) {
                c.received.append(buf, static_cast<size_t>(n));
                if (c.received.size() > kMaxRequestBytes) break;
                continue;
            }
            // Zero means the browser closed its side. EAGAIN or EWOULDBLOCK only means no data
            // yet, so the connection is kept for the next frame.
            closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        // An empty line ends the headers, and a GET has no body to wait for. This is tested before
        // closed, so a browser that sends its request and hangs up at once is still answered.
        const size_t end = c.received.find("\r\n\r\n");
        const bool complete = end != std::string::npos;
        if (complete || c.received.size() > kMaxRequestBytes) {
            // The descriptor and text are moved out and the entry erased before handling, because
            // HandleRequest may close the listener with all its connections. Were this one still
            // listed, its descriptor would be closed there and again below. After the erase, c
            // must not be used.
            const int fd = c.fd;
            const std::string request = std::move(c.received);
            conns.erase(conns.begin() + static_cast<std::ptrdiff_t>(i));
            // "GET /?code=...&state=... HTTP/1.1"
            const size_t sp1 = request.find(' ');
            const size_t sp2 = sp1 == std::string::npos ? sp1 : request.find(' ', sp1 + 1);
            if (complete && sp2 != std::string::npos && request.compare(0, sp1, "GET") == 0) {
                // For "GET /?code=abc&state=x HTTP/1.1" the spaces are at 3 and 22, so the target
                // is the 18 characters from position 4.
                HandleRequest(fd, std::string_view(request).substr(sp1 + 1, sp2 - sp1 - 1));
            } else {
                Respond(fd, 400, "Bad Request", kNotDonePage);
            }
            ::close(fd);
            continue;
        }
        // Reached only while the request is incomplete, so a silent connection is dropped after
        // ten seconds without ending the flow.
        if (closed || Clock::now() - c.since > kConnectionTimeout) {
            ::close(c.fd);
            conns.erase(conns.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

// ----- Google -----------------------------------------------------------------------------------

OAuthEndpoints DesktopGoogleSignIn::EndpointsFromEnvironment() {
    OAuthEndpoints e;
    e.authorizationUrl = EnvOr("TESSELLAR_GOOGLE_AUTH_URL", kGoogleAuthUrl);
    e.tokenUrl = EnvOr("TESSELLAR_GOOGLE_TOKEN_URL", kGoogleTokenUrl);
    e.clientId = EnvOr("TESSELLAR_GOOGLE_CLIENT_ID", "");
    e.clientSecret = EnvOr("TESSELLAR_GOOGLE_CLIENT_SECRET", "");
    e.scope = "openid email";
    return e;
}

DesktopGoogleSignIn::DesktopGoogleSignIn(OAuthEndpoints endpoints)
    : endpoints_(std::move(endpoints)) {}

DesktopGoogleSignIn::~DesktopGoogleSignIn() = default;

void DesktopGoogleSignIn::SetConfiguration(const GoogleSignInConfiguration& configuration) {
    configuration_ = configuration;
}

void DesktopGoogleSignIn::SignIn(Done done) {
    // A sign-in is still running: its flow is dropped, which closes its port, and its callback is
    // set aside for the next Update so that it does not run inside this call.
    if (done_) {
        flow_.reset();
        cancelled_ = std::exchange(done_, {});
    }
    done_ = std::move(done);
    // Works on a copy, so the configured id and added scope apply to this attempt only and a later
    // SetConfiguration still takes effect.
    OAuthEndpoints e = endpoints_;
    if (e.clientId.empty()) e.clientId = configuration_.webClientId;
    if (configuration_.requestEmail && e.scope.find("email") == std::string::npos) {
        e.scope += " email";
    }
    flow_ = std::make_unique<OAuthBrowserFlow>(std::move(e));
    // May fail at once, but the callback still hears of it only from Update.
    flow_->Start();
}

void DesktopGoogleSignIn::Cancel() {
    // Only marks the flow as cancelled; the callback follows at the next Update.
    if (flow_) flow_->Cancel();
}

void DesktopGoogleSignIn::Update() {
    // Emptied before the call, so the callback runs once even if it starts another sign-in.
    if (auto cancelled = std::exchange(cancelled_, {})) cancelled(GoogleSignInResult::Cancelled());
    if (!flow_) return;
    flow_->Update();
    if (!flow_->finished() || !done_) return;
    const auto& o = flow_->outcome();
    GoogleSignInResult result;
    if (o.kind == Kind::Done) {
        const auto it = o.tokenResponse.find("id_token");
        // A token answer without an id token is a failure here, even though the exchange itself
        // succeeded.
        if (it != o.tokenResponse.end() && it->is_string() && !it->get<std::string>().empty()) {
            result = GoogleSignInResult::Signed(it->get<std::string>(),
                                                EmailOfIdToken(it->get<std::string>()));
        } else {
            result = GoogleSignInResult::Failed(Status::InternalError,
                                                "the token endpoint sent no id token");
        }
    } else if (o.kind == Kind::Cancelled) {
        result = GoogleSignInResult::Cancelled();
    } else {
        result = GoogleSignInResult::Failed(o.status, o.message);
    }
    if (result.outcome == Kind::Faulted) {
        engine::Log::Warning("Google sign-in failed: " + result.errorText);
    }
    // The flow and done_ are cleared before the callback runs, so it may call SignIn again without
    // cancelling itself. result holds its own values by then, since o refers into the flow just
    // destroyed.
    flow_.reset();
    auto done = std::exchange(done_, {});
    done(result);
}

}  // namespace services
