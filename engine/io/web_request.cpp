#include "engine/io/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>

#include "engine/core/log.h"
#include "engine/io/files.h"

namespace engine {

namespace {

// Decides the queue in Send: Http goes to curl, while File and Refused wait in the driver's local
// list for the next pump.
enum class Transport { Http, File, Refused };

// Only s is lower-cased, so prefix must be given in lower case or it can never match.
bool StartsWithNoCase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

Transport TransportOf(const std::string& url) {
    if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://"))
        return Transport::Http;
    if (StartsWithNoCase(url, "file://")) return Transport::File;
    return Transport::Refused;
}

std::string PercentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A '%' without two hex digits after it is kept as it stands, so "100%" survives. The text
        // is decoded once only: "%2541" becomes "%41", not "A".
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out.push_back(
                static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The path with its escapes decoded segment by segment, or nothing when an escape would change
// which directory the path names: a decoded '/' or NUL, or a segment that decodes to "." or
// "..". The game stores names from the network as written ("%2E%2E%2Fx" is a file name in
// its store), so decoding must never turn one into a way out of the store.
std::optional<std::string> PercentDecodedPath(const std::string& path) {
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string_view raw = std::string_view(path).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start);
        std::string segment = PercentDecoded(raw);
        // The explicit length 2 puts the NUL into the search set; a plain literal would end before
        // it. "a%2Fb" is refused here, since it would turn one name into two.
        if (segment.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
            return std::nullopt;
        // Comparing with raw lets a ".." through that was written plainly and refuses one that
        // appears only by decoding, such as "%2e%2e".
        if ((segment == "." || segment == "..") && segment != raw) return std::nullopt;
        out += segment;
        if (slash == std::string::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

// "file:///a/b" and "file://localhost/a/b" name /a/b. The game builds its file URLs by plain
// concatenation, so the path is taken as written first and percent-decoded only as a fallback.
std::string FilePathOf(const std::string& url) {
    std::string path = url.substr(7);
    // Cuts nine characters, the length of "localhost", so the slash after it stays as the start of
    // the absolute path.
    if (StartsWithNoCase(path, "localhost/")) path = path.substr(9);
    return path;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The host of an http(s) URL, lower-cased, without port, user info or IPv6 brackets.
std::optional<std::string> HostOf(std::string_view url, size_t schemeLength) {
    std::string_view rest = url.substr(schemeLength);
    const size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    // "http://127.0.0.1@example.com/" goes to example.com: the host follows the last '@'.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    if (authority.empty()) return std::nullopt;
    // An IPv6 address contains colons itself, so it has to be taken from between its brackets
    // before the port is cut at the first ':'.
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        return Lower(authority.substr(1, close - 1));
    }
    return Lower(authority.substr(0, authority.find(':')));
}

// Expects the form HostOf returns: lower case, no port, no brackets. Names are not resolved, so
// another name that points to this machine does not count as loopback.
bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    // 127.0.0.0/8 written as a plain dotted quad.
    int parts = 0;
    size_t i = 0;
    int first = -1;
    // The bound includes host.size() so that a trailing dot, as in "127.0.0.1.", leads to one
    // more, empty part and is rejected by the next test.
    while (i <= host.size()) {
        size_t j = i;
        while (j < host.size() && std::isdigit(static_cast<unsigned char>(host[j]))) ++j;
        // At most three digits also keeps std::stoi within range.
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

constexpr int kMaxRedirects = 10;

// Megabytes are rounded down: 1572864 bytes read "1 MB", while 1048575 bytes are still written out
// in bytes.
std::string SizeText(size_t bytes) {
    return bytes >= (size_t{1} << 20) ? std::to_string(bytes >> 20) + " MB"
                                      : std::to_string(bytes) + " bytes";
}

}  // namespace

// The state of a request that callers do not see. curl holds plain pointers into it (requestBody,
// errorBuffer, statusLine, headerList), so these must stay in place and unchanged until
// ReleaseHandle.
struct WebRequest::Impl {
    std::string method;
    std::string requestBody;
    std::vector<std::pair<std::string, std::string>> headers;
    Decoder decode;
    // Weak, because a shared pointer to itself would keep the request alive for good. Send locks
    // it to give the driver its own reference.
    std::weak_ptr<WebRequest> self;
    Transport transport = Transport::Http;
    bool sent = false;
    std::string statusLine;  // last "HTTP/..." line, for the error text of an error status
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string refusal;  // why a request that never reached the network failed
    std::string target;   // where the current hop goes: the URL, then each redirect
    int redirects = 0;
    bool overLimit = false;  // the body outgrew maxBodyBytes
    std::chrono::steady_clock::time_point started;

    // Frees the easy handle before the header list it points to. The pointers are cleared, so a
    // second call does nothing. A handle still inside the multi handle must be removed from it
    // first.
    void ReleaseHandle() {
        if (easy) curl_easy_cleanup(easy);
        easy = nullptr;
        if (headerList) curl_slist_free_all(headerList);
        headerList = nullptr;
    }
    ~Impl() { ReleaseHandle(); }
};

// Owns the curl multi handle and keeps every request in flight alive until it is done, so a
// caller may drop its handle to a request it no longer cares about.
struct WebRequestDriver {
    CURLM* multi = nullptr;
    std::vector<std::shared_ptr<WebRequest>> network;  // easy handles inside `multi`
    std::vector<std::shared_ptr<WebRequest>> local;    // file:// and refused, done at next pump
    NetworkReachability reachability = NetworkReachability::ViaLocalAreaNetwork;

    static WebRequestDriver& Get() {
        static WebRequestDriver d;
        return d;
    }

    WebRequestDriver() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
    }
    ~WebRequestDriver() {
        // curl wants each easy handle out of the multi handle before either is cleaned up, and the
        // global cleanup last of all.
        for (auto& r : network) {
            curl_multi_remove_handle(multi, r->impl_->easy);
            r->impl_->ReleaseHandle();
        }
        network.clear();
        local.clear();
        curl_multi_cleanup(multi);
        curl_global_cleanup();
    }

    static void Finish(WebRequest& r, WebResult result, long code, std::string error) {
        r.code_ = code;
        r.error_ = std::move(error);
        r.result_ = result;
    }

    void StartNetwork(const std::shared_ptr<WebRequest>& r);
    void CompleteNetwork(const std::shared_ptr<WebRequest>& r, CURLcode rc);
    void FollowRedirect(const std::shared_ptr<WebRequest>& r, long code, std::string location);
    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    void CompleteLocal(WebRequest& r);
    void Succeed(WebRequest& r, long code);
    void Pump();
    bool Remove(WebRequest& r);
};

namespace {

// curl hands us every header line of a hop; its status line is the last one that starts with
// "HTTP/" (an interim "100 Continue" comes first).
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* line = static_cast<std::string*>(user);
    std::string text(data, size * count);
    if (text.rfind("HTTP/", 0) == 0) {
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        *line = text;
    }
    return size * count;
}

}  // namespace

size_t WebRequestDriver::OnBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<WebRequest*>(user);
    const size_t n = size * count;
    // The inner min keeps the subtraction from going below zero, and comparing with the room left
    // avoids a sum that could overflow. With a limit of 100 and 90 bytes held, 10 are left, so a
    // block of 20 is refused whole.
    if (n > r->maxBodyBytes - std::min(r->maxBodyBytes, r->body_.size())) {
        r->impl_->overLimit = true;
        return 0;  // curl ends the transfer with a write error
    }
    r->body_.append(data, n);
    return n;
}

// Starts one hop: the first one from Send, later ones from FollowRedirect. Each hop gets a new
// easy handle built from the current method, headers and target. If curl cannot start it, the
// request becomes a refused one in the local list and fails during a pump, like other refusals.
void WebRequestDriver::StartNetwork(const std::shared_ptr<WebRequest>& r) {
    WebRequest::Impl& im = *r->impl_;
    // An empty target marks the first hop. The clock is set only then, so the timeout covers the
    // whole chain of redirects and not each hop anew.
    if (im.target.empty()) {
        im.target = r->url_;
        im.started = std::chrono::steady_clock::now();
    }
    im.easy = curl_easy_init();
    if (!im.easy) {
        im.refusal = "Cannot start request";
        im.transport = Transport::Refused;
        local.push_back(r);
        return;
    }
    CURL* e = im.easy;
    curl_easy_setopt(e, CURLOPT_URL, im.target.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, r.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, im.errorBuffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Only the web: a URL from a server answer cannot reach local files or other protocols
    // through curl.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed by CompleteNetwork, one hop at a time, so each target passes
    // IsSecureOrLocal before anything is sent there.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // The empty string makes curl offer every encoding it was built with and unpack the answer, so
    // OnBody sees and counts unpacked bytes.
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    // An announced length past the limit fails before the body comes; OnBody counts the rest
    // (no length given, or a compressed body that grows when unpacked).
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r->maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &im.statusLine);
    if (r->timeout > 0) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - im.started)
                               .count();
        // With a timeout of 30 seconds and 12 already spent, this hop gets 18000 ms. The floor of
        // 1 matters because curl takes 0 as no timeout at all.
        const long left = std::max(1L, r->timeout * 1000L - static_cast<long>(spent));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, left);
    }

    bool hasAgent = false;
    for (auto& [name, value] : im.headers) {
        if (EqualsNoCase(name, "User-Agent")) hasAgent = true;
        im.headerList = curl_slist_append(im.headerList, (name + ": " + value).c_str());
    }
    if (!hasAgent) im.headerList = curl_slist_append(im.headerList, "User-Agent: Tessellar");
    if (im.method == "POST") {
        // Without this curl waits up to a second for "100 Continue" on larger bodies.
        im.headerList = curl_slist_append(im.headerList, "Expect:");
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(im.requestBody.size()));
        // curl does not copy this buffer, so requestBody may change only after the handle is
        // released, as FollowRedirect does.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, im.requestBody.data());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, im.headerList);

    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
        im.ReleaseHandle();
        im.refusal = "Cannot start request";
        im.transport = Transport::Refused;
        local.push_back(r);
        return;
    }
    network.push_back(r);
}

// The decoder runs before Finish, so the request has no result until its body is decoded. A
// non-empty string from the decoder is the error text and turns the success into a
// DataProcessingError with the status code kept.
void WebRequestDriver::Succeed(WebRequest& r, long code) {
    if (r.impl_->decode) {
        std::string err = r.impl_->decode(r);
        if (!err.empty()) {
            Finish(r, WebResult::DataProcessingError, code, std::move(err));
            return;
        }
    }
    Finish(r, WebResult::Success, code, {});
}

void WebRequestDriver::FollowRedirect(const std::shared_ptr<WebRequest>& r, long code,
                                      std::string location) {
    WebRequest::Impl& im = *r->impl_;
    // Counted before the test, so ten redirects are followed and the eleventh ends the request.
    if (++im.redirects > kMaxRedirects) {
        Finish(*r, WebResult::ConnectionError, code,
               "Too many redirects (more than " + std::to_string(kMaxRedirects) + ")");
        return;
    }
    if (!WebRequest::IsSecureOrLocal(location)) {
        Finish(
            *r, WebResult::ConnectionError, code,
            "Redirect refused: " + location + " is neither https:// nor http:// to this machine");
        return;
    }
    // As browsers do: 303, and 301/302 after a POST, continue as a GET without the body;
    // 307 and 308 repeat the request as it was.
    if (code == 303 || ((code == 301 || code == 302) && im.method == "POST")) {
        im.method = "GET";
        im.requestBody.clear();
        // The type described the body that was just dropped; the caller's other headers stay for
        // the next hop.
        std::erase_if(im.headers,
                      [](const auto& h) { return EqualsNoCase(h.first, "Content-Type"); });
    }
    im.target = std::move(location);
    // The status line and body gathered so far belong to the redirect answer and would otherwise
    // mix with those of the next hop.
    im.statusLine.clear();
    r->body_.clear();
    StartNetwork(r);
}

// Expects the easy handle to be out of the multi handle already, and decides the outcome in a
// fixed order: size limit, redirect, transport error, HTTP error, success.
void WebRequestDriver::CompleteNetwork(const std::shared_ptr<WebRequest>& request, CURLcode rc) {
    WebRequest& r = *request;
    WebRequest::Impl& im = *r.impl_;
    long code = 0;
    curl_easy_getinfo(im.easy, CURLINFO_RESPONSE_CODE, &code);
    std::string location;
    // curl gives the target as an absolute URL in memory owned by the easy handle, so it is copied
    // before ReleaseHandle.
    if (char* next = nullptr;
        curl_easy_getinfo(im.easy, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next)
        location = next;
    std::string detail = im.errorBuffer;
    im.ReleaseHandle();
    // Comes before the general rc test, because stopping in OnBody makes curl report a mere write
    // error, which would hide the real reason.
    if (im.overLimit || rc == CURLE_FILESIZE_EXCEEDED) {
        r.body_.clear();
        r.body_.shrink_to_fit();
        Finish(r, WebResult::ConnectionError, code,
               "The answer of " + im.target + " is larger than " + SizeText(r.maxBodyBytes) +
                   ", the most this kind of download may be");
        return;
    }
    // Other 3xx answers, such as 304, are not followed and end in Succeed with their own code.
    if (rc == CURLE_OK && !location.empty() &&
        (code == 301 || code == 302 || code == 303 || code == 307 || code == 308)) {
        FollowRedirect(request, code, std::move(location));
        return;
    }
    if (rc != CURLE_OK) {
        std::string text = curl_easy_strerror(rc);
        // The buffer is empty or repeats the general text for some errors; it is added only when
        // it says more.
        if (!detail.empty() && detail != text) text += ": " + detail;
        Finish(r, WebResult::ConnectionError, code, std::move(text));
        return;
    }
    if (code >= 400) {
        // The body stays readable: servers explain their errors in it.
        std::string text =
            im.statusLine.empty() ? "HTTP error " + std::to_string(code) : im.statusLine;
        Finish(r, WebResult::ProtocolError, code, std::move(text));
        return;
    }
    Succeed(r, code);
}

void WebRequestDriver::CompleteLocal(WebRequest& r) {
    WebRequest::Impl& im = *r.impl_;
    if (im.transport == Transport::Refused) {
        Finish(r, WebResult::ConnectionError, 0, im.refusal);
        return;
    }
    // A file really named "a%20b.png" wins over "a b.png", which is tried only if the first cannot
    // be read. The error text names the path as written in the URL.
    std::string path = FilePathOf(r.url_);
    auto bytes = Files::ReadAllBytes(path);
    if (!bytes) {
        if (auto decoded = PercentDecodedPath(path); decoded && *decoded != path)
            bytes = Files::ReadAllBytes(*decoded);
    }
    if (!bytes) {
        std::string why = Files::DirectoryExists(path) ? "is a directory" : "no such file";
        Finish(r, WebResult::ConnectionError, 0, "Cannot read file " + path + ": " + why);
        return;
    }
    r.body_.assign(bytes->begin(), bytes->end());
    // A local read that worked answers like a web server would.
    Succeed(r, 200);
}

void WebRequestDriver::Pump() {
    if (!network.empty()) {
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // Handle and result are copied out first, since the message is no longer valid once
            // the handle is removed.
            CURL* e = msg->easy_handle;
            CURLcode rc = msg->data.result;
            curl_multi_remove_handle(multi, e);
            auto it = std::find_if(network.begin(), network.end(),
                                   [e](const auto& r) { return r->impl_->easy == e; });
            if (it == network.end()) continue;
            // The local reference keeps the request alive after the erase. It leaves the list
            // before CompleteNetwork because a redirect pushes the same request back into network,
            // which would invalidate the iterator.
            std::shared_ptr<WebRequest> r = *it;
            network.erase(it);
            CompleteNetwork(r, rc);
        }
    }
    // Runs after the network part, so a redirect hop that could not start is finished in the same
    // pump.
    if (!local.empty()) {
        std::vector<std::shared_ptr<WebRequest>> batch;
        // Decoders run inside CompleteLocal and may send new requests. Swapping the list out keeps
        // this loop's iterators valid, and what they add to local waits for the next pump.
        batch.swap(local);
        for (auto& r : batch) CompleteLocal(*r);
    }
}

// Takes the request out of whichever queue holds it and drops the driver's reference. Returns
// false when it is in neither, for example before Send.
bool WebRequestDriver::Remove(WebRequest& r) {
    auto match = [&r](const auto& p) { return p.get() == &r; };
    if (auto it = std::find_if(network.begin(), network.end(), match); it != network.end()) {
        curl_multi_remove_handle(multi, r.impl_->easy);
        r.impl_->ReleaseHandle();
        network.erase(it);
        return true;
    }
    if (auto it = std::find_if(local.begin(), local.end(), match); it != local.end()) {
        local.erase(it);
        return true;
    }
    return false;
}

WebRequest::WebRequest() : impl_(std::make_unique<Impl>()) {}

WebRequest::~WebRequest() = default;

std::shared_ptr<WebRequest> WebRequest::Create(std::string url, std::string method) {
    std::shared_ptr<WebRequest> r(new WebRequest());
    r->url_ = std::move(url);
    r->impl_->method = std::move(method);
    // Needed by Send, which has only a plain this and must pass on a shared pointer.
    r->impl_->self = r;
    return r;
}

std::shared_ptr<WebRequest> WebRequest::CreateDownload(std::string url, Decoder decode) {
    auto r = Create(std::move(url), "GET");
    r->impl_->decode = std::move(decode);
    return r;
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return Create(std::move(url), "GET");
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body,
                                             std::string contentType) {
    auto r = Create(std::move(url), "POST");
    r->impl_->requestBody = std::move(body);
    // With no type given the header is left out here, and curl then sends its own default for a
    // POST, application/x-www-form-urlencoded.
    if (!contentType.empty()) r->SetRequestHeader("Content-Type", contentType);
    return r;
}

bool WebRequest::IsSecureOrLocal(std::string_view url) {
    // Eight characters hold the longer of the two prefixes, so the rest of the URL need not be
    // copied.
    const std::string scheme = Lower(url.substr(0, std::min<size_t>(url.size(), 8)));
    if (scheme.starts_with("https://")) return HostOf(url, 8).has_value();
    if (scheme.starts_with("http://")) {
        const auto host = HostOf(url, 7);
        return host && IsLoopbackHost(*host);
    }
    return false;
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    // A line break would let a value start a header line of its own, and a colon would end the
    // name early.
    if (name.empty() || name.find_first_of("\r\n:") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
        Log::Warning("Request header refused (empty name or a line break): " + name);
        return;
    }
    // Names compare without case, so setting "content-type" replaces the value of "Content-Type"
    // and the list holds one entry per name.
    for (auto& h : impl_->headers) {
        if (EqualsNoCase(h.first, name)) {
            h.second = value;
            return;
        }
    }
    impl_->headers.emplace_back(name, value);
}

bool WebRequest::isSent() const {
    return impl_->sent;
}

// Works once per request. Even a URL that is refused at once is only queued here, so callers see
// its failure after a pump and not during Send.
void WebRequest::Send() {
    if (impl_->sent) {
        Log::Warning("Request already sent: " + url_);
        return;
    }
    impl_->sent = true;
    std::shared_ptr<WebRequest> self = impl_->self.lock();
    WebRequestDriver& d = WebRequestDriver::Get();
    impl_->transport = TransportOf(url_);
    if (impl_->transport == Transport::Refused) {
        impl_->refusal = "Unsupported URL: " + url_;
    } else if (impl_->transport == Transport::Http &&
               d.reachability == NetworkReachability::NotReachable) {
        impl_->transport = Transport::Refused;
        impl_->refusal = "Network is not reachable";
    }
    if (impl_->transport == Transport::Http) {
        d.StartNetwork(self);
    } else {
        d.local.push_back(self);
    }
}

// Does nothing once the request is done. Otherwise it is finished immediately, without waiting for
// a pump, and its decoder does not run.
void WebRequest::Abort() {
    if (IsDone()) return;
    WebRequestDriver::Get().Remove(*this);
    // Marks a request that was never sent as used, so a later Send cannot start it after it was
    // aborted.
    impl_->sent = true;
    WebRequestDriver::Finish(*this, WebResult::ConnectionError, code_, "Request aborted");
}

float WebRequest::downloadProgress() const {
    if (IsDone()) return 1.0f;
    if (!impl_->easy) return 0.0f;
    curl_off_t got = 0, total = -1;
    curl_easy_getinfo(impl_->easy, CURLINFO_SIZE_DOWNLOAD_T, &got);
    curl_easy_getinfo(impl_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    // The total is -1 while the length is unknown, and may stay so for the whole transfer;
    // progress then reads 0 until the request is done.
    if (total <= 0) return 0.0f;
    return std::min(1.0f, static_cast<float>(got) / static_cast<float>(total));
}

void WebRequest::PumpAll() {
    WebRequestDriver::Get().Pump();
}

// Each round pumps the whole driver, so other requests can finish and run their decoders during
// this wait too.
void WebRequest::WaitBlocking() {
    if (!impl_->sent) Send();
    WebRequestDriver& d = WebRequestDriver::Get();
    while (!IsDone()) {
        d.Pump();
        // Local requests finish in the first pump, and this check spares them the poll, which
        // waits its full 50 ms when curl has nothing to watch.
        if (IsDone()) break;
        curl_multi_poll(d.multi, nullptr, 0, 50, nullptr);
    }
}

int WebRequest::inFlight() {
    WebRequestDriver& d = WebRequestDriver::Get();
    return static_cast<int>(d.network.size() + d.local.size());
}

NetworkReachability WebRequest::internetReachability() {
    return WebRequestDriver::Get().reachability;
}

// Read only in Send: transfers already running, and their redirects, go on after a change to
// NotReachable.
void WebRequest::SetReachability(NetworkReachability r) {
    WebRequestDriver::Get().reachability = r;
}

}  // namespace engine
