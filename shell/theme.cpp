/*
 * Colours elements for the stored light or dark look and fades them when it switches. A switch
 * stores the new look and sets a shared flag; each element's update copies that flag into its own,
 * then advances its own progress and applies the blended colour. The first element to finish
 * clears the shared flag, while the others finish on their own flags. Waking or being enabled
 * outside a switch applies the look at once.
 */
#include "shell/theme.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/io/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/outline.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "shell/scene_transition.h"

namespace shell {

// The look is stored before any fade step runs, so IsDark gives the fade's target throughout, and
// a second call during a fade makes elements turn round.
void ThemeAnimationProperties::StartAnimation(bool theme) {
    anim = true;
    requestFrame_ = engine::Time::frameCount;
    engine::Prefs::SetBool("Theme", theme);
}

bool ThemeAnimationProperties::IsDark() {
    return engine::Prefs::GetBool("Theme", true);
}

bool ThemeAnimationProperties::IsTransitionOverlay(const engine::GameObject& go) {
    if (isTransitionOverlay) return isTransitionOverlay(go);
    return go.GetComponent<SceneTransition>() != nullptr;
}

void ThemeAnimationProperties::Reset() {
    speed = 2.5f;
    anim = false;
    requestFrame_ = -1;
    isTransitionOverlay = nullptr;
}

void Theme::Awake() {
    // A request left over from an earlier screen is done with; one made this very frame is
    // not, and elements that already ran their update this frame still have to see it.
    if (ThemeAnimationProperties::requestFrame_ != engine::Time::frameCount)
        ThemeAnimationProperties::anim = false;
    UpdateColor();
}

void Theme::OnEnable() {
    if (ThemeAnimationProperties::anim) return;  // a running switch takes this element along
    EndFade();
    time = 0;
    UpdateColor();
}

void Theme::Update() {
    if (ThemeAnimationProperties::anim) anim = true;
    if (!anim) return;
    const engine::Transform* parent = transform()->parent();
    // Checked on the direct parent only. The shared flag stays set here because other elements may
    // not have picked it up yet, so this branch can run again on later frames.
    if (parent && ThemeAnimationProperties::IsTransitionOverlay(*parent->gameObject())) {
        const bool dark = ThemeAnimationProperties::IsDark();
        if (auto* image = gameObject()->GetComponent<engine::Image>()) {
            engine::Color c = dark ? darkThemeAndroid : lightThemeAndroid;
            c.a = 0;
            image->color = c;
        }
        ApplyOutline(dark);
        time = 0;
        EndFade();
        return;
    }
    Animation();
}

// Leaves fade state alone: if this element is fading, its next step overwrites the colour set
// here.
void Theme::UpdateColor() {
    const bool dark = ThemeAnimationProperties::IsDark();
    ApplyOutline(dark);
    Apply(dark ? darkThemeAndroid : lightThemeAndroid);
}

void Theme::UpdateColorChilds() {
    UpdateColor();
    const engine::Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        const engine::Transform* child = t->GetChild(i);
        if (auto* theme = child->gameObject()->GetComponent<Theme>()) theme->UpdateColor();
        for (int j = 0; j < child->childCount(); ++j)
            if (auto* theme = child->GetChild(j)->gameObject()->GetComponent<Theme>())
                theme->UpdateColor();
    }
}

void Theme::Animation() {
    const bool dark = ThemeAnimationProperties::IsDark();
    if (!fadingToDark_) {
        fadingToDark_ = dark;
    } else if (*fadingToDark_ != dark) {
        // Progress is mirrored because start and end swap too: 0.3 of the way to dark becomes 0.7
        // of the way to light, which is the same colour.
        time = 1 - std::clamp(time, 0.f, 1.f);
        fadingToDark_ = dark;
    }
    // At the default speed a 0.02 s frame adds 0.05, so a fade takes about 20 steps.
    time += ThemeAnimationProperties::speed * engine::Time::unscaledDeltaTime;
    const engine::Color c = dark ? SmoothColor(lightThemeAndroid, darkThemeAndroid)
                                 : SmoothColor(darkThemeAndroid, lightThemeAndroid);
    Apply(c);
    // The flag is false here only when SmoothColor has just ended the fade, so the outline changes
    // once, on the last step.
    if (!anim) ApplyOutline(dark);
}

engine::Color Theme::SmoothColor(engine::Color start, engine::Color end) {
    if (time >= 1) {
        // Reset so that the next switch starts from the beginning.
        time = 0;
        ThemeAnimationProperties::anim = false;
        EndFade();
        return end;
    }
    return engine::Color::Lerp(start, end, std::clamp(time, 0.f, 1.f));
}

void Theme::EndFade() {
    anim = false;
    fadingToDark_.reset();
}

void Theme::ApplyOutline(bool dark) {
    if (!outline) return;
    if (auto* o = gameObject()->GetComponent<engine::Outline>())
        o->effectColor = dark ? outlineDark : outlineLight;
}

// If the object lacks the component its type names, nothing is coloured.
void Theme::Apply(engine::Color c) {
    engine::GameObject* go = gameObject();
    if (typeObject == "Image") {
        if (auto* image = go->GetComponent<engine::Image>()) image->color = c;
    } else if (typeObject == "Sprite") {
        if (auto* sprite = go->GetComponent<engine::SpriteRenderer>()) sprite->color = c;
    } else if (typeObject == "Text") {
        if (auto* text = go->GetComponent<engine::Text>()) text->color = c;
    } else if (typeObject == "Button") {
        // Only the resting colour follows the look; pressed, highlighted and disabled stay.
        if (auto* button = go->GetComponent<engine::Button>()) button->colors.normalColor = c;
    } else if (typeObject == "Camera") {
        if (engine::Camera* cam = engine::Camera::main()) cam->backgroundColor = c;
    }
}

}  // namespace shell
