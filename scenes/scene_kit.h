#pragma once
// The scene kit: the pieces every scene builder is made of, so a new screen is a short list of
// what it shows. A builder creates objects with Node (or Box), places them with Place, At,
// Centred, Rect, Span or Fill, and dresses them with Paint, Backdrop, Label, MakeButton and Card;
// the three screen layouts (portrait phone, landscape phone, landscape tablet) are switched by
// LayoutSwitch.
//
// Every helper adds what it names and nothing else: text never takes pointer hits (Text's own
// default), images do. Label and Backdrop fill their parent until placed; Node and MakeButton
// leave the object at the centre of its parent, sized zero, for the builder to place.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

namespace scenes {

// ---- palette: one for the game's screens, so they agree ----
inline const engine::Color kAccent{0.98f, 0.62f, 0.2f, 1};   // what is chosen or on; titles
inline const engine::Color kInk{0.1f, 0.1f, 0.12f, 1};       // text on a light ground
inline const engine::Color kChoice{0.85f, 0.87f, 0.92f, 1};  // a control's ground while off
// A Card's ground is dark: its text reads in white or kAccent, not kInk.
inline const engine::Color kCardGround{0.11f, 0.13f, 0.18f, 0.97f};

// ---- objects and places ----

// A new object under `parent` (a scene root when there is none).
inline engine::GameObject* Node(const std::string& name, engine::GameObject* parent) {
    return engine::GameObject::Create(name, parent ? parent->transform() : nullptr);
}

// Anchors, pivot, size and position of a UI object in one call.
engine::RectTransform* Place(engine::GameObject* go, engine::Vector2 anchorMin,
                             engine::Vector2 anchorMax, engine::Vector2 pivot, engine::Vector2 pos,
                             engine::Vector2 size);
// At one anchor point of the parent.
inline engine::RectTransform* At(engine::GameObject* go, engine::Vector2 anchor,
                                 engine::Vector2 pivot, engine::Vector2 pos, engine::Vector2 size) {
    return Place(go, anchor, anchor, pivot, pos, size);
}
// Centred in the parent, moved by `pos`.
inline engine::RectTransform* Centred(engine::GameObject* go, engine::Vector2 pos,
                                      engine::Vector2 size) {
    return At(go, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
}
inline engine::RectTransform* Centred(engine::Component* c, engine::Vector2 pos,
                                      engine::Vector2 size) {
    return Centred(c->gameObject(), pos, size);
}
// Anchors, size and position, keeping the object's pivot.
engine::RectTransform* Rect(engine::GameObject* go, engine::Vector2 anchorMin,
                            engine::Vector2 anchorMax, engine::Vector2 pos, engine::Vector2 size);
inline engine::RectTransform* Rect(engine::Component* c, engine::Vector2 anchorMin,
                                   engine::Vector2 anchorMax, engine::Vector2 pos,
                                   engine::Vector2 size) {
    return Rect(c->gameObject(), anchorMin, anchorMax, pos, size);
}
// Between two anchors of the parent, the edges moved in by offsets (offMin from the lower-left
// anchor, offMax from the upper-right one), pivot at the centre.
engine::RectTransform* Span(engine::GameObject* go, engine::Vector2 anchorMin,
                            engine::Vector2 anchorMax, engine::Vector2 offMin = {0, 0},
                            engine::Vector2 offMax = {0, 0});
// Two anchors of the parent and the offsets of the edges from them, as Span takes them.
struct Anchors {
    engine::Vector2 min, max;
    engine::Vector2 offMin{0, 0}, offMax{0, 0};
};
// A new UI object under `parent` spanning `anchors`.
engine::RectTransform* Box(const std::string& name, engine::GameObject* parent,
                           const Anchors& anchors);
// The whole parent, no margin.
engine::RectTransform* Fill(engine::GameObject* go);

// ---- looks ----

// A picture for a sliced Image: the sprite and the border its corners keep.
struct Shape {
    std::shared_ptr<engine::Sprite> sprite;
    float border = 0;
};

inline constexpr engine::FontStyle kBold = engine::FontStyle::Bold;

// How a label reads; builders name the fields they change: {.size = 60, .style = kBold}.
struct TextLook {
    int size = 44;
    engine::Color color = engine::Color::white();
    engine::TextAnchor align = engine::TextAnchor::MiddleCenter;
    engine::FontStyle style = engine::FontStyle::Normal;
};

// A sprite drawn by a rule: colour at (u, v) in [0, 1] across the picture (v up).
template <class F>
std::shared_ptr<engine::Sprite> DrawnSprite(int w, int h, F&& rule) {
    auto tex = std::make_shared<engine::Texture2D>(w, h);
    std::vector<engine::Color32> px(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y * w + x)] =
                rule(static_cast<float>(x) / static_cast<float>(w - 1),
                     static_cast<float>(y) / static_cast<float>(h - 1))
                    .ToColor32();
    tex->SetPixels32(std::move(px));
    tex->Apply();
    return engine::Sprite::Create(
        tex, engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), {0.5f, 0.5f});
}

// A white rounded square of `side` pixels with corners of `radius`, antialiased over one pixel;
// `blur` > 0 softens the edge over that many pixels instead, for a shadow. Slice it by `radius`.
std::shared_ptr<engine::Sprite> RoundedSprite(int side, float radius, float blur = 0);
// The common case: a square just large enough for its corners, sliced by them.
inline Shape Rounded(int radius, float blur = 0) {
    return {RoundedSprite(2 * radius + 2, static_cast<float>(radius), blur),
            static_cast<float>(radius)};
}

// ---- dressing ----

// An Image on `go` in `color`, sliced by the shape when one is given.
engine::Image* Paint(engine::GameObject* go, engine::Color color, const Shape& shape = {});
// A new object filling `parent`, painted: a backdrop or a dimming layer.
engine::Image* Backdrop(const std::string& name, engine::GameObject* parent, engine::Color color);
// A text filling `parent`, on a new object named `name`.
engine::Text* Label(engine::GameObject* parent, const std::string& text, const TextLook& look,
                    const std::string& name = "Text");
// The same, `box` canvas units centred in the parent at `pos`.
engine::Text* Label(engine::GameObject* parent, const std::string& text, const TextLook& look,
                    engine::Vector2 pos, engine::Vector2 box, const std::string& name = "Text");
// The same, spanning `anchors` of the parent.
engine::Text* Label(engine::GameObject* parent, const std::string& text, const TextLook& look,
                    const Anchors& anchors, const std::string& name = "Text");
// A button painted in `ground`, its text (if any) filling it; the builder places it.
engine::Button* MakeButton(const std::string& name, engine::GameObject* parent,
                           const std::string& text, engine::Color ground = kChoice,
                           const TextLook& look = {44, kInk}, const Shape& shape = {});

// A canvas over the screen that scales with it: `reference` canvas units fit the screen with
// the whole box kept in view (the shorter side decides), drawn by `order` among canvases.
engine::Canvas* MakeCanvas(const std::string& name, engine::Vector2 reference, int order = 0);
// What every screen starts with: the main camera ("Main Camera", tagged MainCamera, looking down
// the z axis at the canvases) clearing to `background`, and the event system that routes the
// pointer and touches to the UI.
engine::Camera* MakeScreenCamera(engine::Color background);

// A settings-style switch at the right end of `row`, `inset` from its edge: a "Track" with its
// "Knob", the row's Toggle (starting `on`, before the switch reads it) and the ToggleSwitch that
// slides the knob. The caller colours it.
engine::ToggleSwitch* AddSwitchTrack(engine::GameObject* row, float inset, bool on = false);

// ---- cards ----

// The local scale that keeps a card of `cardSize` canvas units at the size it has on a portrait
// phone (a canvas unit about a pixel there) on every screen, as far as the screen's height and
// `widthShare` of its width leave room with `margin` units all round; 0 without a canvas. A
// canvas that keeps the portrait reference box whole shrinks a card to half its size on a
// landscape screen (buttons under 5 mm on a phone).
float CardScale(const engine::Component& on, engine::Vector2 cardSize, float widthShare,
                float margin = 36);
// Gives `card` its rounded ground and a soft shadow. The shadow is the card's first child, so
// everything added later draws over it.
void DressCard(engine::GameObject* card);
// A rounded card with its soft shadow, centred in `parent` at `pos`, `size` canvas units, kept at
// that size on landscape screens too. Its contents go under it.
engine::GameObject* Card(engine::GameObject* parent, engine::Vector2 pos, engine::Vector2 size);

// ---- the three screen layouts ----

// Order of every layout triple: portrait phone, landscape phone, landscape tablet.
enum ScreenLayout { kPortraitPhone = 0, kLandscapePhone = 1, kLandscapeTablet = 2 };

// The layout of the screen now: portrait whenever the screen is taller than wide, else the
// device type decides.
ScreenLayout CurrentLayout();

// Shows the variant of the current layout and hides the two others, every frame, so a turned
// device or a resized window switches at once. An empty slot is skipped.
class LayoutSwitch : public engine::Component {
  public:
    engine::Ref<engine::GameObject> variants[3];

    void Apply();
    void Awake() override { Apply(); }
    void Update() override { Apply(); }
};

}  // namespace scenes
