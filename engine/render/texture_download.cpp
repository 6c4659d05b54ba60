// WebRequest::GetTexture lives with the render layer so that engine_io does not depend on it:
// whoever draws downloaded pictures links engine_render anyway.
#include <string>

#include "engine/io/web_request.h"
#include "engine/render/texture2d.h"

namespace engine {

namespace {
std::string TextureNameOf(const std::string& url) {
    const std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::shared_ptr<WebRequest> WebRequest::GetTexture(std::string url) {
    auto request = CreateDownload(std::move(url), [](WebRequest& w) -> std::string {
        std::string err;
        auto tex = Texture2D::LoadImage(w.bytes(), &err);
        if (!tex) return err.empty() ? "Cannot decode image" : "Cannot decode image: " + err;
        tex->setName(TextureNameOf(w.url_));
        w.texture_ = std::move(tex);
        return {};
    });
    // A picture file bigger than the pixels the decoder would accept from it is not one.
    request->maxBodyBytes = static_cast<size_t>(Texture2D::kMaxImagePixels) * 4;
    return request;
}

}  // namespace engine
