#pragma once
// The game scene's panels in the light and dark looks: the set-up card, loading and failure
// cards, the toolbars, the hints, themes and pause panels and the finish card. Every element
// carries a shell::Theme with a palette role (or one of the scene's own pairs below), so it
// shows the stored look when the scene opens and fades with everything else in 0.4 s when the
// player switches. The board itself (its background, pieces and guide picture) is not themed.
//
// Buttons get visible pressed, hovered and disabled states in both looks from ButtonLook: the
// pressed tint darkens a light ground and lightens a dark one, so a press shows on either.
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "shell/theme.h"
#include "shell/theme_palette.h"

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class Graphic;
class Text;
}  // namespace engine

namespace scenes {

// The scene's own pairs, for what the shared palette has no role for.
struct GameLook {
    // The toolbar strips: a dark bar over the board at night; a paper bar by day, whose edge
    // line (Edge role) keeps it framing the board.
    static shell::ThemeColors Bar();
    // Behind a card or panel over the board: the board dimmed, or veiled in paper white.
    static shell::ThemeColors Dim();
    // The loading cover: the ground, nearly opaque.
    static shell::ThemeColors Cover();
    // The default colour of the bar behind the tray (the first bar colour swatch).
    static shell::ThemeColors TrayBar();
    // The soft shadow under a card: deep at night, a warm grey by day.
    static shell::ThemeColors CardShadow();
    // A switch that is off: its track a plain grey, its knob a light disc.
    static shell::ThemeColors SwitchTrack();
    static shell::ThemeColors SwitchKnob();
};

// Puts a Theme on `go` that colours its `type` ("Image" or "Text") with the two colours.
shell::Theme* Themed(engine::GameObject* go, shell::ThemeColors colors,
                     const std::string& type = "Image");
shell::Theme* Themed(engine::GameObject* go, shell::ThemeRole role,
                     const std::string& type = "Image");
shell::Theme* Themed(engine::Text* text, shell::ThemeRole role);

// Gives an already themed element another role at once (a fade that is running carries on
// towards the new role's colour).
void ShowRole(engine::GameObject* go, shell::ThemeColors colors);
inline void ShowRole(engine::GameObject* go, shell::ThemeRole role) {
    ShowRole(go, shell::PaletteColors(role));
}

// Themes a card dressed by DressCard: its soft shadow and its ground. The ground moves onto a
// child drawn after the shadow (a child draws over its parent, and a shadow over a paper-white
// card greyed it); the card's own picture stays, clear, for the hits it takes.
void ThemeCard(engine::GameObject* card);

// Themes a button made by MakeButton or ToolButton: its ground in `ground`, its label, picture
// and caption in `ink`, and its states through a ButtonLook.
void DressButton(engine::Button* b, shell::ThemeRole ground = shell::ThemeRole::Choice,
                 shell::ThemeRole ink = shell::ThemeRole::OnChoice);
// The same roles as DressButton for a chosen (accent) or plain button, for looks that mark the
// chosen one of a group or a tool that is on.
void ShowChosen(engine::GameObject* button, bool chosen);

// The states of a button (or any control), visible on any ground and in both looks:
//   hovered      the ground a little lighter (dark ground) or darker (light ground)
//   pressed      clearly lighter or darker
//   disabled     the whole button (ground, picture and caption) faded to kDisabledAlpha
// The tints multiply the themed ground, so a theme fade and the state never fight.
class ButtonLook : public engine::Component {
  public:
    static constexpr float kDisabledAlpha = 0.38f;

    void Awake() override;
    // After the updates, so a state another component changed this frame shows this frame.
    void LateUpdate() override;

  private:
    engine::Ref<engine::CanvasGroup> group_;
    int lightGround_ = -1;
};

}  // namespace scenes
