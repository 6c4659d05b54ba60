#include "scenes/splash_scene.h"

#include <algorithm>

#include "content/primary_sync.h"
#include "content/push_init.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui.h"
#include "scenes/menu_art.h"
#include "scenes/scene_kit.h"
#include "scenes/start_scene.h"
#include "shell/language_parser.h"
#include "shell/scene_transition.h"
#include "shell/splash.h"
#include "shell/theme.h"
#include "shell/theme_palette.h"

namespace scenes {

namespace {

using engine::Color;
using engine::GameObject;

// Keeps a graphic's alpha with another's, so the name fades with the splash picture.
class FollowAlpha : public engine::Component {
  public:
    engine::Ref<engine::Graphic> leader;

    void LateUpdate() override {
        auto* self = GetComponent<engine::Graphic>();
        if (!self || !leader) return;
        self->color.a = leader->color.a;
    }
};

}  // namespace

GameObject* AddLogoWithName(GameObject* parent, float y, float side) {
    GameObject* logo = Node("Logo", parent);
    Centred(logo, {0, y + side * 0.18f}, {side, side});
    auto* picture = logo->AddComponent<engine::Image>();
    picture->raycastTarget = false;
    // The home screen's emblem, so the player meets one logo from the first frame on; drawn at
    // the size it takes on this screen.
    auto* art = logo->AddComponent<CrispArt>();
    art->draw = [](int w, int h) { return EmblemSprite(std::max(16, std::min(w, h))); };
    art->Refresh();
    engine::Text* name = Label(parent, shell::Say("AppName"),
                               {.size = static_cast<int>(side * 0.24f), .style = kBold},
                               {0, y - side * 0.5f}, {side * 2.2f, side * 0.36f}, "Name");
    Themed(name, shell::ThemeRole::Ink);
    name->gameObject()->AddComponent<FollowAlpha>()->leader = engine::Ref<engine::Graphic>(picture);
    return logo;
}

void BuildSplashScene() {
    ThemedScreenCamera();
    // The overlay that lasts the whole run is made by the first scene.
    shell::SceneTransition::Create();

    // A square reference box: the logo keeps its size on a phone held either way.
    engine::Canvas* canvas = MakeCanvas("Splash", {1080, 1080});
    GameObject* logo = AddLogoWithName(canvas->gameObject(), 40, 460);
    auto* splash = canvas->gameObject()->AddComponent<shell::Splash>();
    splash->splashTexture = logo->GetComponent<engine::Image>();
    // Once per run: tell the server this device's token, and set push messages up.
    GameObject* startup = Node("Startup", canvas->gameObject());
    startup->AddComponent<content::PrimarySync>();
    startup->AddComponent<content::InitPush>();
}

void RegisterSplashScene() {
    if (!engine::SceneManager::Exists(kSplashSceneName))
        engine::SceneManager::Register(kSplashSceneName, &BuildSplashScene);
}

}  // namespace scenes
