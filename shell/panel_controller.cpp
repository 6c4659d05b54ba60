#include "shell/panel_controller.h"

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"

namespace shell {

namespace {

// The guest rule of the server client ("authToken" missing, or the literal guest token), read
// from the preference itself: the shell sits below the server module.
bool IsGuest() {
    return !engine::Prefs::HasKey("authToken") || engine::Prefs::GetString("authToken") == "token";
}

}  // namespace

void PanelController::Awake() {
    _panels.clear();
    for (PanelDA* page : engine::GameObject::FindObjectsOfType<PanelDA>(true))
        _panels.emplace_back(page);
    ShowDefault();
}

void PanelController::ShowPanel(const std::string& name) {
    bool found = false;
    for (const engine::Ref<PanelDA>& page : _panels)
        if (page && page->gameObject()->name() == name) found = true;
    if (!found) {
        engine::Log::Warning("PanelController: there is no page named \"" + name + "\"");
        return;
    }
    for (const engine::Ref<PanelDA>& page : _panels)
        if (PanelDA* p = page.get()) p->gameObject()->SetActive(p->gameObject()->name() == name);
}

void PanelController::OpenPanel() {
    if (IsGuest()) gameObject()->SetActive(true);
}

void PanelController::ClosePanels() {
    gameObject()->SetActive(false);
}

void PanelController::DestroyPanels() {
    engine::Destroy(gameObject());
}

}  // namespace shell
