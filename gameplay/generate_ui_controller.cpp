/*
 * Keeps a canvas on the variant that fits the window's shape, answers whether a named canvas is
 * on, and slides the board object sideways.
 */
#include "gameplay/generate_ui_controller.h"

#include "engine/render/screen.h"
#include "engine/scene/transform.h"

namespace gameplay {

void CanvasUI::Update() {
    if (!vertical || !horizontal) return;
    const bool portrait = engine::Screen::width < engine::Screen::height;
    if (vertical->activeSelf() != portrait) vertical->SetActive(portrait);
    // Equal flags mean the wrong state, since horizontal must be the opposite of portrait; a
    // square window counts as landscape.
    if (horizontal->activeSelf() == portrait) horizontal->SetActive(!portrait);
}

void GenerateUIController::Start() {
    start.Invoke();
}

void GenerateUIController::SetPuzzle(bool away) {
    engine::GameObject* main = engine::GameObject::FindWithTag("Puzzle_Main");
    if (!main) return;
    engine::Transform* t = main->transform();
    // The local x axis is turned into the parent's space, where localPosition is measured. Calls
    // add up: two with true move it by 1000.
    const engine::Vector3 right = t->localRotation() * engine::Vector3::right();
    t->setLocalPosition(t->localPosition() + right * (away ? 500.f : -500.f));
}

bool GenerateUIController::IsShown(const std::string& name) {
    bool shown = false;
    ForEach([&](engine::GameObject& go) {
        if (go.name() == name && go.activeSelf()) shown = true;
    });
    return shown;
}

}  // namespace gameplay
