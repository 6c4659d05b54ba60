#include "gameplay/panels_controller.h"

#include <algorithm>

#include "engine/render/screen.h"
#include "gameplay/great_screen_manager.h"

namespace gameplay {
namespace {

engine::Ref<PanelsController> gInstance;

template <class F>
void forEachPanel(F&& fn) {
    // A switcher that outlived its scene finds the ones of the new scene.
    bool live = false;
    for (const auto& c : PanelsController::panels) live = live || static_cast<bool>(c);
    if (!live) PanelsController::Collect();
    for (const engine::Ref<Panel>& p : PanelsController::panels)
        if (Panel* panel = p.get()) fn(*panel->gameObject());
}

}  // namespace

void Panel::Update() {
    if (!vertical || !horizontal) return;
    const bool portrait = engine::Screen::height >= engine::Screen::width;
    const bool showVertical =
        portrait || GreatScreenManager::GetDeviceType() == GreatScreenManager::Tablet;
    if (vertical->activeSelf() != showVertical) vertical->SetActive(showVertical);
    if (horizontal->activeSelf() == showVertical) horizontal->SetActive(!showVertical);
}

PanelsController* PanelsController::Instance() {
    if (PanelsController* s = gInstance.get()) return s;
    if (auto* found = engine::GameObject::FindObjectOfType<PanelsController>(true)) {
        gInstance = found;
        return found;
    }
    engine::GameObject* go = engine::GameObject::Create("PanelsController");
    engine::DontDestroyOnLoad(go);
    auto* c = go->AddComponent<PanelsController>();
    gInstance = c;
    return c;
}

void PanelsController::Collect() {
    panels.clear();
    for (Panel* p : engine::GameObject::FindObjectsOfType<Panel>(true)) panels.push_back(p);
}

void PanelsController::Awake() {
    gInstance = this;
    currentPanelId = -1;
    Collect();
    if (!defaultName.empty()) ShowPanel(defaultName);
}

void PanelsController::OnDestroy() {
    if (gInstance.get() == this) gInstance.reset();
}

void PanelsController::ShowPanel(const std::string& name) {
    forEachPanel([&](engine::GameObject& go) { go.SetActive(go.name() == name); });
}

void PanelsController::ShowPanels(const std::vector<std::string>& names) {
    forEachPanel([&](engine::GameObject& go) {
        go.SetActive(std::find(names.begin(), names.end(), go.name()) != names.end());
    });
}

void PanelsController::HidePanel(const std::string& name) {
    forEachPanel([&](engine::GameObject& go) { go.SetActive(go.name() != name); });
}

void PanelsController::HidaOncePanel(const std::string& name) {
    forEachPanel([&](engine::GameObject& go) {
        if (go.name() == name) go.SetActive(false);
    });
}

void PanelsController::HideAll() {
    forEachPanel([](engine::GameObject& go) { go.SetActive(false); });
}

void PanelsController::SetActivePanel(const std::string& name) {
    forEachPanel([&](engine::GameObject& go) {
        if (go.name() == name) go.SetActive(!go.activeSelf());
    });
}

bool PanelsController::isShow(const std::string& name) const {
    engine::GameObject* p = panel(name);
    return p && p->activeSelf();
}

engine::GameObject* PanelsController::panel(const std::string& name) const {
    engine::GameObject* last = nullptr;
    forEachPanel([&](engine::GameObject& go) {
        if (go.name() == name) last = &go;
    });
    return last;
}

}  // namespace gameplay
