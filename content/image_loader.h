#pragma once
// Shows the picture chosen for the next game (the preference "Path", a "file://" or web URL)
// in the raw image on this object, as wide as its canvas and as high as the picture's aspect
// asks. The busy mark stays up when the picture cannot be loaded.
#include <memory>
#include <string>

#include "engine/render/texture2d.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class GameObject;
class RectTransform;
}  // namespace engine

namespace content {

class ImageLoader : public engine::Component {
  public:
    std::shared_ptr<engine::Texture2D> image;
    std::string path;
    engine::Ref<engine::GameObject> loading;    // optional busy mark
    engine::Ref<engine::RectTransform> canvas;  // its width sets the picture's width

    void Start() override;

  private:
    engine::Routine Load();
};

}  // namespace content
