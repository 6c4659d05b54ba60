#pragma once
// Puts the interface language's text for its key into the object's Text, and the language's
// flag into its Image, when it starts; a screen built again after a language change speaks the
// new one.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/sprite.h"
#include "engine/scene/component.h"

namespace shell {

class Localization : public engine::Component {
  public:
    std::string name;  // the text key; empty: the text is left alone
    std::shared_ptr<engine::Sprite> engSprite, rusSprite, korSprite, japSprite;
    std::string lang;
    std::vector<std::string> availableLanguages{"en", "ru", "ko", "ja", ""};

    void Start() override;
};

}  // namespace shell
