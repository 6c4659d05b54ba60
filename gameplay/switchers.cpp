/*
 * Shows a canvas or a panel by name, through its controller when that header is found at compile
 * time and otherwise by walking the game objects.
 */
#include "gameplay/switchers.h"

#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"

#if __has_include("gameplay/generate_ui_controller.h")
#include "gameplay/generate_ui_controller.h"
#define TESSELLAR_HAS_CANVAS_SWITCHER 1
#endif
#if __has_include("gameplay/panels_controller.h")
#include "gameplay/panels_controller.h"
#define TESSELLAR_HAS_PANEL_SWITCHER 1
#endif

namespace gameplay {

void ShowCanvasByName(const std::string& name) {
#ifdef TESSELLAR_HAS_CANVAS_SWITCHER
    GenerateUIController::Instance()->ShowCanvas(name);
#else
    // Only canvases without a parent are switched, so a nested canvas keeps its own flag; an
    // unknown name hides every root canvas.
    for (engine::GameObject* go : engine::GameObject::AllObjects())
        if (go->GetComponent<engine::Canvas>() && !go->transform()->parent())
            go->SetActive(go->name() == name);
#endif
}

void ShowPanelByName(const std::string& name) {
#ifdef TESSELLAR_HAS_PANEL_SWITCHER
    PanelsController::Instance()->ShowPanel(name);
#else
    for (engine::GameObject* go : engine::GameObject::AllObjects())
        if (go->name() == name) go->SetActive(true);
#endif
}

}  // namespace gameplay
