#include "content/picture_panel.h"

#include <memory>
#include <utility>

#include "engine/core/log.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "server/image_downloader.h"

namespace content {
namespace {

// Holds the panel by Ref: the download outlives frames, and the panel may go meanwhile.
Server::ImageDownloader::Show filler(engine::Ref<engine::RawImage> target) {
    return [target](std::shared_ptr<engine::Texture2D> picture) {
        engine::RawImage* image = target.get();
        if (!image) return;  // the panel went away while the picture was on its way
        if (engine::Transform* loading = image->transform()->Find("loading"))
            loading->gameObject()->SetActive(false);
        else
            engine::Log::Warning("The picture panel has no child \"loading\"",
                                 image->gameObject()->name());
        if (auto* button = image->GetComponent<engine::Button>()) button->setInteractable(true);
        if (picture) image->texture = std::move(picture);
    };
}

}  // namespace

engine::Routine PicturePanel::Fill(std::string url, engine::Ref<engine::RawImage> target) {
    return Server::ImageDownloader::ImageDownload(std::move(url), filler(std::move(target)));
}

}  // namespace content
