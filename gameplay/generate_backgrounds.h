#pragma once
// Fills the themes panel: one copy of the template button per picture in a resource folder.
#include <functional>
#include <string>

#include "engine/render/sprite.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace gameplay {

class GenerateBackgrounds : public engine::Component {
  public:
    std::string pathToImage;  // folder under the built-in resources, e.g. "Backgrounds"
    engine::Ref<engine::GameObject> panel;    // template; its copies get the picture as sprite
    engine::Ref<engine::GameObject> content;  // parent of the copies

    // Adds one copy of panel under content per picture (PNG/JPEG/BMP, in name order) found in
    // the folder; each copy's Image shows the picture. Returns the number of copies made.
    int Generate();

    // How a copy of the template is made (scene builders supply it; default: a bare object
    // with an Image, named after the picture).
    std::function<engine::GameObject*(engine::GameObject* parent)> clonePanel;
};

}  // namespace gameplay
