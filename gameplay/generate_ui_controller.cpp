#include "gameplay/generate_ui_controller.h"

#include <algorithm>

#include "engine/render/screen.h"
#include "engine/scene/transform.h"

namespace gameplay {
namespace {

// The bare switcher made on first use when the scene has none. It is kept across scenes, like
// the static lists it works on.
engine::Ref<GenerateUIController> gInstance;

template <class F>
void forEachCanvas(F&& fn) {
    // A switcher that outlived its scene finds the canvases of the new one.
    bool live = false;
    for (const auto& c : GenerateUIController::canvases) live = live || static_cast<bool>(c);
    if (!live) GenerateUIController::Collect();
    for (const engine::Ref<CanvasUI>& c : GenerateUIController::canvases)
        if (CanvasUI* canvas = c.get()) fn(*canvas->gameObject());
}

}  // namespace

void CanvasUI::Update() {
    if (!vertical || !horizontal) return;
    const bool portrait = engine::Screen::width < engine::Screen::height;
    if (vertical->activeSelf() != portrait) vertical->SetActive(portrait);
    if (horizontal->activeSelf() == portrait) horizontal->SetActive(!portrait);
}

GenerateUIController* GenerateUIController::Instance() {
    if (GenerateUIController* s = gInstance.get()) return s;
    if (auto* found = engine::GameObject::FindObjectOfType<GenerateUIController>(true)) {
        gInstance = found;
        return found;
    }
    engine::GameObject* go = engine::GameObject::Create("GenerateUIController");
    engine::DontDestroyOnLoad(go);
    auto* c = go->AddComponent<GenerateUIController>();
    gInstance = c;
    return c;
}

void GenerateUIController::Collect() {
    canvases.clear();
    for (CanvasUI* c : engine::GameObject::FindObjectsOfType<CanvasUI>(true)) canvases.push_back(c);
}

void GenerateUIController::Awake() {
    gInstance = this;
    Collect();
    if (!defaultName.empty()) ShowCanvas(defaultName);
}

void GenerateUIController::Start() {
    start.Invoke();
}

void GenerateUIController::OnDestroy() {
    if (gInstance.get() == this) gInstance.reset();
}

void GenerateUIController::ShowCanvas(const std::string& name) {
    forEachCanvas([&](engine::GameObject& go) { go.SetActive(go.name() == name); });
}

void GenerateUIController::ShowCanvases(const std::vector<std::string>& names) {
    forEachCanvas([&](engine::GameObject& go) {
        go.SetActive(std::find(names.begin(), names.end(), go.name()) != names.end());
    });
}

void GenerateUIController::AddShowCanvas(const std::string& name) {
    forEachCanvas([&](engine::GameObject& go) {
        if (go.name() == name) go.SetActive(true);
    });
}

void GenerateUIController::HideCanvas(const std::string& name) {
    forEachCanvas([&](engine::GameObject& go) { go.SetActive(go.name() != name); });
}

void GenerateUIController::AddHideCanvas(const std::string& name) {
    forEachCanvas([&](engine::GameObject& go) {
        if (go.name() == name) go.SetActive(false);
    });
}

void GenerateUIController::SetPuzzle(bool away) {
    engine::GameObject* main = engine::GameObject::FindWithTag("Puzzle_Main");
    if (!main) return;
    engine::Transform* t = main->transform();
    const engine::Vector3 right = t->localRotation() * engine::Vector3::right();
    t->setLocalPosition(t->localPosition() + right * (away ? 500.f : -500.f));
}

bool GenerateUIController::IsShown(const std::string& name) {
    bool shown = false;
    forEachCanvas([&](engine::GameObject& go) {
        if (go.name() == name && go.activeSelf()) shown = true;
    });
    return shown;
}

}  // namespace gameplay
