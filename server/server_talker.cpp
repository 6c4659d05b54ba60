/*
 * Sends API actions to the server and leaves the answer in resp, falling back to the last answer
 * saved on disk when the request fails or brings no JSON object. PostJson and GetJson mark the
 * talker busy, wait if they are background requests, launch, and then save or load. URL and body
 * together identify an answer, both for its file and for its key in UpToDateResponses. SaveFile
 * stands apart: it writes a download straight to a file and touches neither resp nor isBusy.
 */
#include "server/server_talker.h"

#include <optional>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/md5.h"
#include "engine/io/files.h"
#include "engine/io/web_request.h"
#include "server/json_values.h"
#include "server/server_properties.h"

namespace Server {
namespace {

using engine::Json;
using engine::Log;
using engine::WebRequest;
using engine::WebRequestPtr;

// Background requests start this much later so that a screen's own requests go first. It is
// real time: a paused game (time scale 0) must not hold the music sync or the sale check.
constexpr double kBackgroundDelay = 1.0;

// Puts isBusy back to false however the routine ends: finished, stopped, or destroyed with its
// owner. It never writes to a talker that is already gone.
class BusyGuard {
  public:
    // The raw pointer may be used only while alive_ can be locked; once that has expired, the
    // talker is destroyed.
    BusyGuard(ServerTalker* talker, std::weak_ptr<char> alive)
        : talker_(talker), alive_(std::move(alive)) {}
    // A copy would clear isBusy at its own end, while the routine is still running.
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    ~BusyGuard() {
        if (auto keep = alive_.lock()) talker_->isBusy = false;
    }

  private:
    ServerTalker* talker_;
    std::weak_ptr<char> alive_;
};

// Why the request did not deliver an answer, or nothing when it did.
std::optional<std::string> failureOf(const WebRequest& req) {
    // Servers send a body with error statuses too, so a transfer that succeeded with status 500
    // must not be parsed as an answer.
    const bool httpError = req.responseCode() >= 400;
    if (req.result() == engine::WebResult::Success && !httpError) return std::nullopt;
    if (!req.error().empty()) return req.error();
    if (httpError) return "HTTP error " + std::to_string(req.responseCode());
    return std::string("Request failed");
}

// Sends the request unless there is nowhere to send it; the reason goes to *why.
bool launch(const WebRequestPtr& req, std::string* why) {
    // Nothing is sent in either refusal; the callers handle the reason like a network failure and
    // go to the saved answer.
    if (ServerProperties::Address().empty()) {
        *why = "No usable server address is configured";
        return false;
    }
    if (WebRequest::internetReachability() == engine::NetworkReachability::NotReachable) {
        *why = "Network is not reachable";
        return false;
    }
    req->Send();
    return true;
}

void logFailure(const std::string& why) {
    // RequestUrl puts the app token in the query, so an error text quoting the URL would carry it
    // into the log.
    Log::Warning(ServerProperties::Redact(why));
}

}  // namespace

// The value of life_ means nothing; routines hold weak pointers to it, which expire when the
// talker is destroyed.
ServerTalker::ServerTalker() : life_(std::make_shared<char>(0)) {}

ServerTalker::~ServerTalker() = default;

engine::Routine ServerTalker::PostJson(std::string action, Json data, int timelimit,
                                       bool prioritised, bool cacheEnabled) {
    // Copied into the coroutine frame before the first suspension, because life_ itself cannot be
    // read once the talker is gone.
    const std::weak_ptr<char> alive = life_;
    BusyGuard guard(this, alive);
    isBusy = true;
    if (!prioritised) {
        co_await engine::WaitSecondsRealtime(kBackgroundDelay);
        // The talker may have been destroyed during the wait, so this check has to follow each
        // suspension before a member is used.
        if (alive.expired()) co_return;
    }

    // Body and URL are built once and serve both as the request and as the cache key, so the
    // answer is saved under what was really sent.
    const std::string body = CompactBody(data);
    const std::string uri = RequestUrl(action);
    // A negative timelimit turns off the shortcut and the timeout below, but not the fallback:
    // with cacheEnabled a failed request still loads the saved answer.
    const bool cached = timelimit >= 0 && isResponseSaved(uri, body);

    // A file alone is not enough: its key must also be in UpToDateResponses, so an answer left by
    // an earlier run is asked for again.
    if (cacheEnabled && cached && isRequestUpToDate(uri, body)) {
        Log::Info("Skipping request because cached one is available");
        resp = LoadLastResponse(uri, body);
        co_return;
    }

    WebRequestPtr req = WebRequest::Post(uri, body, "application/json");
    // The limit applies only when a saved answer can take over; without one the request keeps its
    // default timeout.
    if (cacheEnabled && cached) req->timeout = timelimit;

    std::string why;
    // From here an empty why means that an answer arrived; a request that was not launched is
    // never awaited.
    if (launch(req, &why)) {
        co_await *req;
        if (alive.expired()) co_return;
        if (auto failure = failureOf(*req)) why = *failure;
    }

    if (!why.empty()) {
        logFailure(why);
        // Without the cache resp becomes null, so the answer to an earlier request cannot pass for
        // this one.
        resp = cacheEnabled ? LoadLastResponse(uri, body) : Json();
        co_return;
    }

    if (auto answer = ParseObject(req->text())) {
        resp = std::move(*answer);
        // Saves from resp, because answer has just been moved from.
        if (cacheEnabled) SaveResponse(resp, uri, body);
    } else {
        Log::Warning("The answer to \"" + action + "\" is not a JSON object" +
                     (cacheEnabled ? "; using the cached answer if there is one" : ""));
        resp = cacheEnabled ? LoadLastResponse(uri, body) : Json();
    }
}

// Follows the path of PostJson without the shortcut or a timeout: it tries the server each time,
// and the cache serves only as a fallback, under an empty body.
engine::Routine ServerTalker::GetJson(std::string action, bool prioritised) {
    const std::weak_ptr<char> alive = life_;
    BusyGuard guard(this, alive);
    isBusy = true;
    if (!prioritised) {
        co_await engine::WaitSecondsRealtime(kBackgroundDelay);
        if (alive.expired()) co_return;
    }

    const std::string uri = RequestUrl(action);
    WebRequestPtr req = WebRequest::Get(uri);

    std::string why;
    if (launch(req, &why)) {
        co_await *req;
        if (alive.expired()) co_return;
        if (auto failure = failureOf(*req)) why = *failure;
    }

    if (!why.empty()) {
        logFailure(why);
        resp = LoadLastResponse(uri, "");
        co_return;
    }

    Log::Info(ServerProperties::Redact("Debug " + req->text()));
    if (auto answer = ParseObject(req->text())) {
        resp = std::move(*answer);
        SaveResponse(resp, uri, "");
    } else {
        Log::Warning("The answer to \"" + action +
                     "\" is not a JSON object; using the cached answer if there is one");
        resp = LoadLastResponse(uri, "");
    }
}

// Uses no member of the talker, so unlike the JSON routines it needs no check that the talker
// still exists after a wait.
engine::Routine ServerTalker::SaveFile(std::string url, std::string saveLoc, bool prioritised) {
    if (!prioritised) co_await engine::WaitSecondsRealtime(kBackgroundDelay);
    WebRequestPtr req = WebRequest::Get(url);
    req->maxBodyBytes = WebRequest::kAudioBodyLimit;
    req->Send();
    co_await *req;
    if (auto failure = failureOf(*req)) {
        Log::Error(ServerProperties::Redact(*failure));
        co_return;
    }
    if (!engine::Files::WriteAllBytes(saveLoc, req->bytes()))
        Log::Error("Could not write the download of " + ServerProperties::Redact(url) + " to " +
                   saveLoc);
}

// The key must be composed exactly as in SaveResponse. Only the key goes: the next PostJson asks
// the server again, while the file stays as the fallback.
void ServerTalker::invalidateRequest(const std::string& action, const Json& data) {
    UpToDateResponses.erase(md5(RequestUrl(action) + "@" + CompactBody(data)));
}

void ServerTalker::invalidateAll() {
    UpToDateResponses.clear();
}

void ServerTalker::SaveResponse(const Json& resp, const std::string& uri,
                                const std::string& request) {
    const std::string dir = engine::Files::persistentDataPath() + "/Responses";
    if (!engine::Files::DirectoryExists(dir)) engine::Files::CreateDirectory(dir);
    // Invalid UTF-8 is replaced instead of making dump throw.
    const std::string text = resp.dump(2, ' ', false, Json::error_handler_t::replace);
    // The same limit applies when reading, so a file that would later be refused is not written;
    // an older saved answer stays in place.
    if (text.size() > kMaxCachedAnswerBytes) {
        Log::Warning("The answer of " + ServerProperties::Redact(uri) + " is not cached: " +
                     std::to_string(text.size()) + " bytes is more than an answer may be");
        return;
    }
    // Only a file that really holds this answer may serve the same-run shortcut.
    if (engine::Files::WriteAllText(CachePath(uri, request), text))
        UpToDateResponses.insert(md5(uri + "@" + request));
    else
        Log::Warning("Could not write the response cache file " + CachePath(uri, request));
}

Json ServerTalker::LoadLastResponse(const std::string& uri, const std::string& request) {
    // Unusable files are kept aside, not read again at every offline start nor replaced unseen.
    engine::StoredJson cached = engine::ReadStoredJson(
        CachePath(uri, request), kMaxCachedAnswerBytes, "The response cache file");
    // A null value tells the caller that there was no usable saved answer.
    return cached.status == engine::StoredJson::Status::Read ? std::move(cached.value) : Json();
}

bool ServerTalker::isResponseSaved(const std::string& uri, const std::string& request) {
    return engine::Files::Exists(CachePath(uri, request));
}

bool ServerTalker::isRequestUpToDate(const std::string& uri, const std::string& request) {
    return UpToDateResponses.contains(md5(uri + "@" + request));
}

std::string ServerTalker::md5(std::string_view s) {
    // One '?' per character outside ASCII, whatever its length in UTF-8.
    return engine::Md5Text(s);
}

// The address is part of the cache key through this URL, so answers from one server are not served
// for another. The action is inserted unescaped and must already be fit for a query.
std::string ServerTalker::RequestUrl(const std::string& action) {
    return ServerProperties::Address() + "?action=" + action +
           "&token=" + ServerProperties::token();
}

std::string ServerTalker::CompactBody(const Json& data) {
    return data.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Hashing gives a name of fixed length without the slashes and question marks of the URL.
std::string ServerTalker::CachePath(const std::string& uri, const std::string& request) {
    return engine::Files::persistentDataPath() + "/Responses/" + md5(uri + "@" + request) + ".json";
}

}  // namespace Server
