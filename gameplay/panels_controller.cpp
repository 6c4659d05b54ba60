/*
 * Switches a panel between its two layouts each frame and adds hiding, toggling and querying by
 * name to the shared switcher.
 */
#include "gameplay/panels_controller.h"

#include "engine/render/screen.h"
#include "gameplay/great_screen_manager.h"

namespace gameplay {

void Panel::Update() {
    if (!vertical || !horizontal) return;
    const bool portrait = engine::Screen::height >= engine::Screen::width;
    const bool showVertical =
        portrait || GreatScreenManager::GetDeviceType() == GreatScreenManager::Tablet;
    // SetActive is called only on a change, as this runs every frame.
    if (vertical->activeSelf() != showVertical) vertical->SetActive(showVertical);
    if (horizontal->activeSelf() == showVertical) horizontal->SetActive(!showVertical);
}

void PanelsController::HideAll() {
    ForEach([](engine::GameObject& go) { go.SetActive(false); });
}

// Flips each match by its own state, so two panels of one name in opposite states trade places.
void PanelsController::SetActivePanel(const std::string& name) {
    ForEach([&](engine::GameObject& go) {
        if (go.name() == name) go.SetActive(!go.activeSelf());
    });
}

bool PanelsController::isShow(const std::string& name) const {
    engine::GameObject* p = panel(name);
    return p && p->activeSelf();
}

}  // namespace gameplay
