#pragma once
// The API client. Each screen component owns one and drives it with the busy handshake:
//
//   while (talker.isBusy) co_await NextFrame{};
//   talker.isBusy = true;
//   StartCoroutine(talker.PostJson(action, body, timelimit, prioritised, cacheEnabled));
//   while (talker.isBusy) co_await NextFrame{};
//   read talker.resp (null: neither the network nor the response cache could answer)
//
// Answers are kept in <data dir>/Responses/<md5 of "url@body">.json so screens keep working
// offline with the last answer they got. A request routine must be started by the component
// that owns the talker, so it cannot outlive it; if the talker goes first anyway the routine
// stops at its next wait without touching it.
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/io/json.h"
#include "engine/io/web_request.h"
#include "engine/scene/routine.h"

namespace Server {

class ServerTalker {
  public:
    ServerTalker();
    ServerTalker(const ServerTalker&) = delete;
    ServerTalker& operator=(const ServerTalker&) = delete;
    ~ServerTalker();

    // The last answer of this instance; null when none was available.
    engine::Json resp;
    bool isBusy = false;

    // Cache keys (md5 text) written during this run and not invalidated since.
    static inline std::set<std::string> UpToDateResponses;

    // timelimit: seconds; negative disables the same-run shortcut and the time cap.
    engine::Routine PostJson(std::string action, engine::Json data, int timelimit, bool prioritised,
                             bool cacheEnabled);
    engine::Routine GetJson(std::string action, bool prioritised);
    // Downloads url into saveLoc (written whole; an existing file is replaced only on success).
    // Touches neither isBusy nor resp, and holds no reference to any talker. It brings the
    // music tracks, so a body may be as large as WebRequest::kAudioBodyLimit.
    static engine::Routine SaveFile(std::string url, std::string saveLoc, bool prioritised);

    static void invalidateRequest(const std::string& action, const engine::Json& data);
    static void invalidateAll();

    // Writes nothing (and leaves the key out of UpToDateResponses) when the indented text
    // passes kMaxCachedAnswerBytes: a file every offline start would read again must stay the
    // size of an answer.
    static void SaveResponse(const engine::Json& resp, const std::string& uri,
                             const std::string& request);
    // Room for the largest answer the network may bring (WebRequest::kAnswerBodyLimit) once
    // indented; the read side refuses anything larger.
    static constexpr size_t kMaxCachedAnswerBytes = 2 * engine::WebRequest::kAnswerBodyLimit;
    // The cached answer, or null when there is none. A file that cannot be read, is larger than
    // kMaxCachedAnswerBytes or does not hold a JSON object is kept aside (renamed beside itself),
    // never read again nor replaced.
    static engine::Json LoadLastResponse(const std::string& uri, const std::string& request);
    static bool isResponseSaved(const std::string& uri, const std::string& request);
    static bool isRequestUpToDate(const std::string& uri, const std::string& request);

    // MD5 of the ASCII text of s (each character outside ASCII counts as one '?'), as 16
    // upper-case hex pairs joined by '-'.
    static std::string md5(std::string_view s);

    // Address + "?action=" + action + "&token=" + app token.
    static std::string RequestUrl(const std::string& action);
    // The compact JSON text sent as a POST body and used in the cache key.
    static std::string CompactBody(const engine::Json& data);
    // <data dir>/Responses/<md5 of uri@request>.json
    static std::string CachePath(const std::string& uri, const std::string& request);

  private:
    // Expires when the talker is destroyed, so a routine left running never touches it.
    std::shared_ptr<char> life_;
};

}  // namespace Server
