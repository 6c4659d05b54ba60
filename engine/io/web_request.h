#pragma once
// Web requests over libcurl's multi interface, driven once a frame by the main loop (Pump).
// A routine awaits one with `co_await *request` (it is pollable) after Send().
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip;
class Texture2D;

enum class WebResult {
    InProgress = 0,
    Success = 1,
    ConnectionError = 2,
    ProtocolError = 3,
    DataProcessingError = 4
};

enum class NetworkReachability {
    NotReachable = 0,
    ViaCarrierDataNetwork = 1,
    ViaLocalAreaNetwork = 2
};

class WebRequest {
  public:
    static std::shared_ptr<WebRequest> Get(std::string url);
    // Raw body, sent as given; content type defaults to application/json.
    static std::shared_ptr<WebRequest> Post(std::string url, std::string body,
                                            std::string contentType = "application/json");
    // Downloads decoded when done: texture (PNG/JPEG), audio clip, or just bytes. A body that
    // does not decode ends as DataProcessingError. GetTexture lives in engine_render and
    // GetAudioClip in engine_audio (link them to use them), so the io layer depends on neither
    // the decoders nor the mixer. Their body limits fit their kind: a texture's is what the
    // decoder's pixel limit can need, an audio clip's kAudioBodyLimit.
    static std::shared_ptr<WebRequest> GetTexture(std::string url);
    static std::shared_ptr<WebRequest> GetAudioClip(std::string url);

    // A header whose name or value holds a line break is refused (logged), so text from outside
    // cannot add headers of its own.
    void SetRequestHeader(const std::string& name, const std::string& value);
    int timeout = 0;  // seconds, 0 = none, for the whole request with its redirects

    // The most a body from the network may hold: a broken or hostile server must not fill the
    // memory. Past it the transfer stops and ends as ConnectionError with an empty body.
    // Answers are small; a download sets a limit fitting its kind before Send().
    static constexpr size_t kAnswerBodyLimit = size_t{8} << 20;
    static constexpr size_t kAudioBodyLimit = size_t{128} << 20;  // sounds, music tracks
    size_t maxBodyBytes = kAnswerBodyLimit;

    // Where a redirect may lead: https://, or http:// to this machine (127.0.0.0/8, localhost,
    // [::1]). A redirect anywhere else ends the request as ConnectionError before it is
    // followed, so a request body or a download never travels unencrypted to another host.
    static bool IsSecureOrLocal(std::string_view url);

    // Starts the transfer; it never blocks. http(s):// goes to the network, file:// reads the
    // file; either way the result arrives in a later PumpAll. A file URL names its path as
    // written; only when no such file exists is it percent-decoded, and never where an escape
    // would become a '/', a NUL or a "." or ".." segment, so "%2E%2E%2F" in a stored name
    // cannot reach outside its directory.
    void Send();
    void Abort();
    bool isSent() const;

    bool IsDone() const { return result_ != WebResult::InProgress; }
    WebResult result() const { return result_; }
    long responseCode() const { return code_; }
    const std::string& error() const { return error_; }  // empty on success
    const std::string& text() const { return body_; }
    std::vector<uint8_t> bytes() const { return {body_.begin(), body_.end()}; }
    std::shared_ptr<Texture2D> texture() const { return texture_; }
    std::shared_ptr<AudioClip> audioClip() const { return audio_; }
    const std::string& url() const { return url_; }
    float downloadProgress() const;

    // Drives every transfer in flight; called once per frame by the main loop.
    static void PumpAll();
    // Waits (blocking) until this request is done, sending it first if needed; for tools and
    // tests outside a frame loop.
    void WaitBlocking();
    // Requests sent and not yet done.
    static int inFlight();

    // What the game reads as the device's reachability; tests switch it. While NotReachable,
    // http(s) requests end as ConnectionError without touching the network (file:// still works).
    static NetworkReachability internetReachability();
    static void SetReachability(NetworkReachability r);

    ~WebRequest();

  private:
    struct Impl;
    // Runs once a transfer has succeeded; returns an error text (empty when it decoded).
    using Decoder = std::function<std::string(WebRequest&)>;
    static std::shared_ptr<WebRequest> Create(std::string url, std::string method);
    static std::shared_ptr<WebRequest> CreateDownload(std::string url, Decoder decode);
    WebRequest();
    std::unique_ptr<Impl> impl_;
    std::string url_;
    std::string body_;
    std::string error_;
    long code_ = 0;
    WebResult result_ = WebResult::InProgress;
    std::shared_ptr<Texture2D> texture_;
    std::shared_ptr<AudioClip> audio_;
    friend struct WebRequestDriver;
};

using WebRequestPtr = std::shared_ptr<WebRequest>;

}  // namespace engine
