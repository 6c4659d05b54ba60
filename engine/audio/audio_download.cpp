// WebRequest::GetAudioClip lives with the audio layer so that engine_io does not depend on the
// mixer: whoever plays downloaded sounds links engine_audio anyway.
#include "engine/audio/audio_clip.h"
#include "engine/io/web_request.h"

namespace engine {

namespace {
std::string ClipNameOf(const std::string& url) {
    std::string u = url.substr(0, url.find_first_of("?#"));
    size_t slash = u.find_last_of('/');
    std::string file = slash == std::string::npos ? u : u.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}
}  // namespace

std::shared_ptr<WebRequest> WebRequest::GetAudioClip(std::string url) {
    auto r = CreateDownload(std::move(url), [](WebRequest& w) -> std::string {
        std::string error;
        auto clip = AudioClip::LoadFromBytes(w.bytes(), ClipNameOf(w.url_), &error);
        if (!clip) return error.empty() ? "cannot decode sound" : error;
        w.audio_ = std::move(clip);
        return {};
    });
    r->maxBodyBytes = kAudioBodyLimit;
    return r;
}

}  // namespace engine
