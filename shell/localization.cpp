/*
 * Sets the words first and the flag second: on a first start Say stores "Language", which the flag
 * step then reads.
 */
#include "shell/localization.h"

#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "shell/language_parser.h"

namespace shell {

void Localization::Start() {
    if (!name.empty())
        if (auto* text = GetComponent<engine::Text>()) text->text = Say(name);
    if (engSprite && rusSprite) {
        const std::string code = engine::Prefs::GetString("Language");
        // The English flag stands for a code other than the three below, including an empty one.
        std::shared_ptr<engine::Sprite> flag = engSprite;
        if (code == "ru") flag = rusSprite;
        if (code == "ko") flag = korSprite;
        if (code == "ja") flag = japSprite;
        if (auto* image = GetComponent<engine::Image>()) image->sprite = flag;
    }
}

}  // namespace shell
