/*
 * Reads the chosen path once at start, waits for the download, then sizes this object and hands it
 * the texture. A failed load only logs and returns, so the size, the stored image and the raw
 * image's texture stay as they were.
 */
#include "content/image_loader.h"

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/scene/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace content {

void ImageLoader::Start() {
    // The mark goes up before the load starts, so a load that ends at once can take it down.
    if (loading) loading->SetActive(true);
    if (engine::Prefs::HasKey("Path")) {
        path = engine::Prefs::GetString("Path");
        StartCoroutine(Load());
    }
}

engine::Routine ImageLoader::Load() {
    auto req = engine::WebRequest::GetTexture(path);
    req->SetRequestHeader("User-Agent", "DefaultBrowser");
    req->Send();
    co_await *req;

    // Success alone is not enough: the code below uses the texture, so an answer without one
    // counts as a failure too.
    if (req->result() != engine::WebResult::Success || !req->texture()) {
        engine::Log::Warning("Probably this is wrong external source: " + path);
        engine::Log::Warning(
            "DON'T FORGET: the path should starts from 'http://'(for online image) or from "
            "'file://'(for local)");
        engine::Log::Warning(req->error().empty() ? std::string("Request failed") : req->error());
        co_return;
    }

    if (loading) loading->SetActive(false);
    image = req->texture();
    // The height check prevents a division by zero. A 1600 by 1200 picture on a canvas 1080 wide
    // has aspect 1.333 and gets height 810.
    if (canvas && image->height() > 0) {
        const float width = canvas->rect().width;
        const float aspect =
            static_cast<float>(image->width()) / static_cast<float>(image->height());
        engine::RectTransform* self = engine::RectTransform::Of(gameObject());
        self->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, width);
        self->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, width / aspect);
    }
    if (auto* raw = GetComponent<engine::RawImage>()) raw->texture = image;
}

}  // namespace content
