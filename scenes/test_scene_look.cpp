/*
 * Colours the game scene's panels and buttons for the dark and light looks. Themed attaches or
 * refills a shell::Theme with a dark and light pair, while ShowRole only changes a Theme that is
 * already there. ThemeCard and DressButton apply these to whole widgets, and ShowChosen later
 * swaps the roles of a button that DressButton has prepared. ButtonLook then reads the ground
 * colour the Theme left on the button's Image and picks hover and press tints to suit it.
 */
#include "scenes/test_scene_look.h"

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace scenes {
namespace {

using engine::Color;
using shell::ThemeColors;
using shell::ThemeRole;

// Takes 0xRRGGBB with opacity passed separately: 0x1A1C26 gives red 0x1A = 26, so 26 / 255 =
// 0.102.
constexpr Color Hex(unsigned rgb, float a = 1) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.f,
            static_cast<float>((rgb >> 8) & 0xFF) / 255.f, static_cast<float>(rgb & 0xFF) / 255.f,
            a};
}

// Perceived lightness of a colour, 0 to 1, enough to tell a light ground from a dark one.
float Lightness(Color c) {
    // Alpha is ignored, so a translucent ground is judged by its own colour and not by what shows
    // through it.
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

// A button's parts that carry its ink: the label of MakeButton, the picture and caption of a
// tool button.
constexpr const char* kInkParts[] = {"Text", "Icon", "Caption"};

}  // namespace

// In each of these pairs the dark look's colour comes first and the light look's second.
ThemeColors GameLook::Bar() {
    return {Hex(0x1A1C26, 0.9f), Hex(0xF7F4EE, 0.96f)};
}
ThemeColors GameLook::Dim() {
    return {Color(0, 0, 0, 0.72f), Hex(0xF4F1EA, 0.86f)};
}
ThemeColors GameLook::Cover() {
    return {Hex(0x161A23, 0.94f), Hex(0xF4F1EA, 0.95f)};
}
ThemeColors GameLook::TrayBar() {
    return {Hex(0x1A1C26, 0.88f), Hex(0xE9E5DC, 0.92f)};
}
ThemeColors GameLook::CardShadow() {
    return {Color(0, 0, 0, 0.55f), Hex(0x5A5040, 0.26f)};
}
ThemeColors GameLook::SwitchTrack() {
    return {Hex(0x4A5266), Hex(0xB9B3A6)};
}
ThemeColors GameLook::SwitchKnob() {
    return {Hex(0xE6E8F2), Hex(0xFFFFFF)};
}

shell::Theme* Themed(engine::GameObject* go, ThemeColors colors, const std::string& type) {
    if (!go) return nullptr;
    auto* theme = go->GetComponent<shell::Theme>();
    // An existing Theme is reused, so theming an element twice replaces its colours instead of
    // stacking a second component.
    if (!theme) theme = go->AddComponent<shell::Theme>();
    theme->typeObject = type;
    theme->darkThemeAndroid = theme->darkThemeIos = colors.dark;
    theme->lightThemeAndroid = theme->lightThemeIos = colors.light;
    theme->UpdateColor();
    return theme;
}

shell::Theme* Themed(engine::GameObject* go, ThemeRole role, const std::string& type) {
    return Themed(go, shell::PaletteColors(role), type);
}

shell::Theme* Themed(engine::Text* text, ThemeRole role) {
    return text ? Themed(text->gameObject(), role, "Text") : nullptr;
}

void ShowRole(engine::GameObject* go, ThemeColors colors) {
    auto* theme = go ? go->GetComponent<shell::Theme>() : nullptr;
    if (!theme) return;
    theme->darkThemeAndroid = theme->darkThemeIos = colors.dark;
    theme->lightThemeAndroid = theme->lightThemeIos = colors.light;
    // During a fade only the targets change; updating the colour here would cut the fade short.
    if (!theme->anim) theme->UpdateColor();
}

// Call once per card, after its Shadow child and picture exist: each call creates another Ground.
void ThemeCard(engine::GameObject* card) {
    if (!card) return;
    auto* own = card->GetComponent<engine::Image>();
    if (!own) return;
    engine::Transform* shadow = card->transform()->Find("Shadow");
    if (shadow) Themed(shadow->gameObject(), GameLook::CardShadow());
    engine::GameObject* ground = engine::GameObject::Create("Ground", card->transform());
    auto* rt = engine::RectTransform::Of(ground);
    rt->Stretch();
    auto* img = ground->AddComponent<engine::Image>();
    img->sprite = own->sprite;
    img->type = own->type;
    img->border = own->border;
    img->raycastTarget = false;
    // Right after the shadow, which is expected to be the first child, and before the card's
    // content, which would otherwise be covered.
    ground->transform()->SetSiblingIndex(shadow ? 1 : 0);
    Themed(ground, ThemeRole::Card);
    own->color = Color(0, 0, 0, 0);
}

void DressButton(engine::Button* b, ThemeRole ground, ThemeRole ink) {
    if (!b) return;
    engine::GameObject* go = b->gameObject();
    Themed(go, ground);
    for (const char* part : kInkParts)
        if (engine::Transform* t = go->transform()->Find(part)) {
            engine::GameObject* p = t->gameObject();
            // The Theme must be told which component to colour: labels and captions hold a Text,
            // the icon an Image.
            Themed(p, ink, p->GetComponent<engine::Text>() ? "Text" : "Image");
        }
    if (!go->GetComponent<ButtonLook>()) go->AddComponent<ButtonLook>();
}

void ShowChosen(engine::GameObject* button, bool chosen) {
    if (!button) return;
    // An unchosen button gets the Choice roles, whatever roles DressButton gave it.
    ShowRole(button, chosen ? ThemeRole::Accent : ThemeRole::Choice);
    for (const char* part : kInkParts)
        if (engine::Transform* t = button->transform()->Find(part))
            ShowRole(t->gameObject(), chosen ? ThemeRole::OnAccent : ThemeRole::OnChoice);
}

void ButtonLook::Awake() {
    auto* group = GetComponent<engine::CanvasGroup>();
    if (!group) group = gameObject()->AddComponent<engine::CanvasGroup>();
    group_ = group;
    LateUpdate();
}

void ButtonLook::LateUpdate() {
    auto* button = GetComponent<engine::Selectable>();
    if (!button) return;
    if (engine::CanvasGroup* g = group_.get())
        g->alpha = button->IsInteractable() ? 1.f : kDisabledAlpha;
    const auto* ground = GetComponent<engine::Image>();
    const int light = ground && Lightness(ground->color) > 0.45f ? 1 : 0;
    // The tints are rewritten only when the ground crosses the threshold, also midway through a
    // theme fade. lightGround_ starts at -1, so the first pass always sets them. The TrayBar pair
    // falls on either side of 0.45: about 0.11 dark and 0.90 light.
    if (light == lightGround_) return;
    lightGround_ = light;
    // The tints multiply the ground: below 1 darkens a light ground, above 1 lightens a dark one
    // (the product is taken before the colour is clamped).
    const float hover = light ? 0.92f : 1.2f;
    // For TrayBar's red channel, a press takes 0.91 down to 0.68 in the light look and 0.10 up to
    // 0.16 in the dark one.
    const float press = light ? 0.74f : 1.6f;
    engine::ColorBlock& c = button->colors;
    c.normalColor = Color::white();
    c.highlightedColor = c.selectedColor = Color(hover, hover, hover, 1);
    c.pressedColor = Color(press, press, press, 1);
    // The group fades the whole button; the ground keeps its colour.
    c.disabledColor = Color::white();
}

}  // namespace scenes
