/*
 * Turns the picture files of one folder into children of the panel, each with an Image showing its
 * picture. An object is made only after its file has been recognised, read and decoded, so a file
 * that fails leaves no empty button behind. Earlier copies are not cleared: a second call adds a
 * second set.
 */
#include "gameplay/generate_backgrounds.h"

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/render/texture2d.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace gameplay {
namespace {

// Judges by the text after the last dot, in lower case: "Sea.JPG" gives "jpg" and passes, while a
// name without a dot is refused.
bool isPicture(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "bmp";
}

}  // namespace

int GenerateBackgrounds::Generate() {
    if (!content) return 0;
    const std::string dir = engine::Files::resourcePath() + "/" + pathToImage;
    int made = 0;
    for (const std::string& name : engine::Files::ListFiles(dir)) {
        if (!isPicture(name)) continue;
        const auto bytes = engine::Files::ReadAllBytes(dir + "/" + name);
        // An unreadable file is passed over silently; one that reads but does not decode is
        // logged.
        if (!bytes) continue;
        std::string error;
        std::shared_ptr<engine::Texture2D> texture = engine::Texture2D::LoadImage(*bytes, &error);
        if (!texture) {
            engine::Log::Warning("Theme picture " + name + " does not load: " + error,
                                 gameObject()->name());
            continue;
        }
        // The dot is certain to exist here because isPicture required one; "a.b.png" becomes
        // "a.b".
        texture->setName(name.substr(0, name.rfind('.')));
        engine::GameObject* copy = nullptr;
        if (clonePanel) {
            copy = clonePanel(content.get());
        } else {
            copy = engine::GameObject::Create(texture->name(), content->transform());
            engine::RectTransform::Of(copy);
            copy->AddComponent<engine::Image>();
            // Without clonePanel the template hands on its tag and nothing else.
            if (panel) copy->setTag(panel->tag());
        }
        // clonePanel may return null; that picture is then left out of the count.
        if (!copy) continue;
        copy->SetActive(true);
        engine::Image* image = copy->GetComponent<engine::Image>();
        if (!image) image = copy->AddComponent<engine::Image>();
        image->sprite =
            engine::Sprite::Create(texture,
                                   engine::Rect(0, 0, static_cast<float>(texture->width()),
                                                static_cast<float>(texture->height())),
                                   engine::Vector2(0.5f, 0.5f));
        ++made;
    }
    return made;
}

}  // namespace gameplay
