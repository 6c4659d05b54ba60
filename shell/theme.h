#pragma once
// Light and dark looks. Each themed element carries a Theme with its two colours: it shows the
// stored look as soon as it wakes (a new screen never fades), and fades to the other look in
// 0.4 s when the player switches. "Theme" "True" (or no "Theme" yet) is dark.
//
// Fades run on the real clock, so a switch made while the game is paused still completes.
// An element that was hidden while a switch ran shows the current look when it is shown again,
// and an element's outline takes the new look's colour as its fade ends.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/color.h"
#include "engine/scene/component.h"

namespace engine {
class GameObject;
}

namespace shell {

// What every themed element shares: the fade's speed and the pending switch.
struct ThemeAnimationProperties {
    static inline float speed = 2.5f;  // progress per second: a fade lasts 0.4 s
    static inline bool anim = false;   // a switch was asked for and has not finished
    // Whether an object is the scene transition overlay: elements on it take the new look at
    // once with alpha 0, since the overlay's own animation owns its alpha. An object carrying a
    // SceneTransition is; a test may answer otherwise through isTransitionOverlay.
    static inline std::function<bool(const engine::GameObject&)> isTransitionOverlay;
    static bool IsTransitionOverlay(const engine::GameObject& go);

    // Fades every element to the given look (true: dark) and stores it as "Theme".
    static void StartAnimation(bool theme);
    // The stored look: true for dark, also when nothing is stored yet.
    static bool IsDark();
    // Back to a fresh start (tests).
    static void Reset();

  private:
    friend class Theme;
    static inline long long requestFrame_ = -1;
};

class Theme : public engine::Component {
  public:
    // "Image", "Sprite", "Text", "Button" (its normal colour) or "Camera" (the main camera's
    // background); anything else colours nothing.
    std::string typeObject = "Image";
    bool outline = false;  // an Outline on the object follows the look too
    bool anim = false;     // this element is fading
    engine::Color outlineDark{0, 0, 0, 0.5f}, outlineLight{0, 0, 0, 0.5f};
    engine::Color lightThemeAndroid = engine::Color::white();
    engine::Color darkThemeAndroid = engine::Color::white();
    // Kept for scenes written for another platform build; the look reads only the two above.
    engine::Color lightThemeIos = engine::Color::white();
    engine::Color darkThemeIos = engine::Color::white();
    float time = 0;  // fade progress, 0 to 1

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    // Colours the element (and its outline) for the stored look at once.
    void UpdateColor();
    // UpdateColor here and on the Theme of each child and grandchild.
    void UpdateColorChilds();
    // One fade step.
    void Animation();
    // The colour at the current progress; at the end of the fade it ends the fade and returns
    // end exactly.
    engine::Color SmoothColor(engine::Color start, engine::Color end);

  private:
    void Apply(engine::Color c);
    void ApplyOutline(bool dark);
    void EndFade();
    // The look this element is fading to; a switch back during the fade turns it round from
    // where it is instead of jumping.
    std::optional<bool> fadingToDark_;
};

}  // namespace shell
