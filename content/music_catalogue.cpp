/*
 * Brings the local music folder up to date in one background coroutine that Awake starts. It first
 * asks the server about each file on disk and deletes the ones reported as withdrawn, then fetches
 * the full list and starts a download for each acceptable track that is not there yet. Both passes
 * share one talker: its isBusy flag is the lock, and once the flag drops, resp holds the answer.
 * The free functions are the filters that names, answers and links pass through on the way.
 */
#include "content/music_catalogue.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/web_request.h"
#include "engine/scene/game_object.h"

namespace content {

using engine::Json;

std::string MusicDirectory() {
    return engine::Files::persistentDataPath() + "/Music";
}

bool IsPlainTrackName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length 3 keeps the NUL in the set. Built from the literal alone, the view would
    // end before it, and a name with a NUL inside would pass.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// Both kinds of slash end the folder part, and only the last dot counts: "/data/Music/one.two.ogg"
// gives "one.two".
std::string TrackDisplayName(std::string_view pathOrName) {
    const size_t sep = pathOrName.find_last_of("/\\");
    std::string_view name = sep == std::string_view::npos ? pathOrName : pathOrName.substr(sep + 1);
    const size_t dot = name.find_last_of('.');
    // A leading dot starts a hidden file's name, not an extension.
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

bool SaysWithdrawn(const Json& answer) {
    if (!answer.is_object() || !answer.contains("result")) return false;
    const Json& result = answer["result"];
    if (result.is_boolean()) return !result.get<bool>();
    if (result.is_string()) {
        const std::string& text = result.get_ref<const std::string&>();
        return text == "False" || text == "false";
    }
    return false;
}

bool IsAllowedTrackLink(std::string_view link) {
    const bool https = link.starts_with("https://");
    const bool http = link.starts_with("http://");
    return (https || http) && engine::WebRequest::IsSecureOrLocal(link);
}

void GetMusic::Awake() {
    engine::DontDestroyOnLoad(gameObject());
    // A duplicate returns before Run starts, so two instances never work on the folder at once.
    if (playerInstance) {
        engine::Destroy(gameObject());
        return;
    }
    playerInstance = this;
    StartCoroutine(Run());
}

engine::Routine GetMusic::Run() {
    const std::string dir = MusicDirectory();
    if (!engine::Files::DirectoryExists(dir) && !engine::Files::CreateDirectory(dir)) {
        engine::Log::Error("GetMusic: could not create the music folder " + dir);
        // Set on failure too, so that whoever waits for finished does not wait for ever.
        finished = true;
        co_return;
    }
    co_await RemoveWithdrawn();
    co_await DownloadMissing();
    finished = true;
}

engine::Routine GetMusic::RemoveWithdrawn() {
    const std::string dir = MusicDirectory();
    for (const std::string& name : engine::Files::ListFiles(dir)) {
        while (serv.isBusy) co_await engine::NextFrame{};
        // Raised here, before the request starts, so that the wait below cannot pass before there
        // is an answer.
        serv.isBusy = true;
        ++tracksChecked;
        StartCoroutine(serv.PostJson("getOneMusic", Json{{"name", name}}, -1, false, true));
        while (serv.isBusy) co_await engine::NextFrame{};
        if (!SaysWithdrawn(serv.resp)) continue;
        if (engine::Files::Delete(dir + "/" + name)) {
            ++tracksRemoved;
            engine::Log::Info("GetMusic: removed the withdrawn track " + name);
        } else {
            engine::Log::Warning("GetMusic: could not remove the withdrawn track " + name);
        }
    }
}

engine::Routine GetMusic::DownloadMissing() {
    while (serv.isBusy) co_await engine::NextFrame{};
    serv.isBusy = true;
    StartCoroutine(serv.GetJson("getMusic", false));
    while (serv.isBusy) co_await engine::NextFrame{};
    if (!serv.resp.is_object() || !serv.resp.contains("result") || !serv.resp["result"].is_array())
        co_return;
    const std::string dir = MusicDirectory();
    // Copied: the talker's answer may be replaced while the downloads start.
    const Json tracks = serv.resp["result"];
    for (const Json& track : tracks) {
        if (!track.is_object()) continue;
        // A missing name or one that is not text becomes empty, which IsPlainTrackName refuses.
        const std::string name =
            track.value("name", Json()).is_string() ? track["name"].get<std::string>() : "";
        const std::string link =
            track.value("link", Json()).is_string() ? track["link"].get<std::string>() : "";
        if (!IsPlainTrackName(name)) {
            engine::Log::Warning("GetMusic: skipped a track whose name is not a plain file name");
            continue;
        }
        const std::string path = dir + "/" + name;
        // Only presence is compared: a track changed on the server under the same name is not
        // fetched again.
        if (engine::Files::Exists(path)) continue;
        if (!IsAllowedTrackLink(link)) {
            engine::Log::Warning("GetMusic: refused to download " + name +
                                 ": its address is neither https nor http to this machine");
            continue;
        }
        ++downloadsStarted;
        // SaveFile writes the file whole (renamed into place) and only once the body arrived
        // within the audio size limit, so a cut download never leaves a track that looks present.
        StartCoroutine(Server::ServerTalker::SaveFile(link, path, false));
    }
}

}  // namespace content
