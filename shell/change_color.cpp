/*
 * Repaints the whole group on each choice, so the previous one needs no record. ChangeColor walks
 * its own list of buttons, while ColorSwitcher walks its object's direct children through Mark,
 * which hands each child and its colour to a small callback that finds the component. Both colour
 * buttons through SetNormal.
 */
#include "shell/change_color.h"

#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace shell {
namespace {

void SetNormal(engine::GameObject* go, engine::Color c) {
    if (!go) return;
    if (auto* button = go->GetComponent<engine::Button>()) button->colors.normalColor = c;
}

}  // namespace

// Touches the default button alone: the others keep the colours they already have until the first
// OnClick. A defaultId of -1 marks nothing.
void ChangeColor::Start() {
    if (defaultId >= 0 && static_cast<size_t>(defaultId) < _buttons.size())
        SetNormal(_buttons[static_cast<size_t>(defaultId)].get(), endColor);
}

void ChangeColor::OnClick(int id) {
    for (size_t i = 0; i < _buttons.size(); ++i)
        SetNormal(_buttons[i].get(), static_cast<int>(i) == id ? endColor : startColor);
}

// With three children and id 1 the colours given are default, pressed, default; an id of -1
// matches no child and so clears the mark.
template <class Paint>
void ColorSwitcher::Mark(int id, Paint paint) {
    const engine::Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i)
        paint(t->GetChild(i)->gameObject(), i == id ? pressedColor : defaultColor);
}

// The match is exact: "image" or another unlisted name colours nothing.
void ColorSwitcher::SwitchColor(int id) {
    if (typeObject == "Image")
        SetImageColor(id);
    else if (typeObject == "Sprite")
        SetSpriteColor(id);
    else if (typeObject == "Text")
        SetTextColor(id);
    else if (typeObject == "Button")
        SetButtonColor(id);
}

void ColorSwitcher::SetButtonColor(int id) {
    Mark(id, [](engine::GameObject* go, engine::Color c) { SetNormal(go, c); });
}

void ColorSwitcher::SetImageColor(int id) {
    Mark(id, [](engine::GameObject* go, engine::Color c) {
        if (auto* image = go->GetComponent<engine::Image>()) image->color = c;
    });
}

void ColorSwitcher::SetTextColor(int id) {
    Mark(id, [](engine::GameObject* go, engine::Color c) {
        if (auto* text = go->GetComponent<engine::Text>()) text->color = c;
    });
}

void ColorSwitcher::SetSpriteColor(int id) {
    Mark(id, [](engine::GameObject* go, engine::Color c) {
        if (auto* sprite = go->GetComponent<engine::SpriteRenderer>()) sprite->color = c;
    });
}

}  // namespace shell
