/*
 * Creates, places and paints UI objects for the scene builders. The placing helpers write to an
 * object's RectTransform, the dressing helpers add an Image, Text or Button on top of that, and
 * larger pieces such as Card and AddSwitchTrack are put together from both. Rounded corners and
 * shadows come from sprites computed here rather than from picture files. Two components keep
 * working after a scene is built: KeepCardSize rescales a card, and LayoutSwitch picks the variant
 * that suits the screen.
 */
#include "scenes/scene_kit.h"

#include <algorithm>
#include <cmath>

#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "gameplay/great_screen_manager.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;

RectTransform* Rect(GameObject* go, Vector2 anchorMin, Vector2 anchorMax, Vector2 pos,
                    Vector2 size) {
    RectTransform* rt = RectTransform::Of(go);
    rt->setAnchors(anchorMin, anchorMax);
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(pos);
    return rt;
}

// Each setter keeps the others' values, so the pivot may come first.
RectTransform* Place(GameObject* go, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                     Vector2 pos, Vector2 size) {
    RectTransform::Of(go)->setPivot(pivot);
    return Rect(go, anchorMin, anchorMax, pos, size);
}

RectTransform* Span(GameObject* go, Vector2 anchorMin, Vector2 anchorMax, Vector2 offMin,
                    Vector2 offMax) {
    RectTransform* rt = RectTransform::Of(go);
    rt->setAnchors(anchorMin, anchorMax);
    rt->setPivot({0.5f, 0.5f});
    // The offsets are measured from the anchors, so they are set after them, and after the pivot
    // as well.
    rt->setOffsetMin(offMin);
    rt->setOffsetMax(offMax);
    return rt;
}

RectTransform* Box(const std::string& name, GameObject* parent, const Anchors& a) {
    return Span(Node(name, parent), a.min, a.max, a.offMin, a.offMax);
}

RectTransform* Fill(GameObject* go) {
    RectTransform* rt = RectTransform::Of(go);
    rt->Stretch();
    return rt;
}

// Alpha falls with the distance from the nearest point of an inner square that lies `radius` in
// from each edge. Rounded(36) asks for side 74, so that square runs from 36 to 38: the corner
// pixel is 50.2 away and ends up clear, while the middle pixel of an edge is 35.5 away and stays
// opaque. `side` must be at least twice `radius`, since std::clamp needs its low bound no higher
// than its high one.
std::shared_ptr<engine::Sprite> RoundedSprite(int side, float radius, float blur) {
    auto tex = std::make_shared<engine::Texture2D>(side, side);
    std::vector<engine::Color32> px(static_cast<size_t>(side) * static_cast<size_t>(side));
    const float inner = radius - blur;
    const float far = static_cast<float>(side) - radius;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Distance outside the rounded box whose corners' centres lie `radius` from each edge.
            const float cx = std::clamp(x + 0.5f, radius, far);
            const float cy = std::clamp(y + 0.5f, radius, far);
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - inner;
            // With a blur, alpha is 1 up to `inner` and reaches 0 at `radius`: Rounded(64, 40) is
            // solid for 24 pixels and fades over the next 40.
            float a = blur > 0 ? 1 - std::clamp(d / blur, 0.f, 1.f)
                               : std::clamp(0.5f - d + blur, 0.f, 1.f);
            if (blur > 0) a = a * a * (3 - 2 * a);  // a soft fall-off
            px[static_cast<size_t>(y * side + x)] = Color(1, 1, 1, a).ToColor32();
        }
    tex->SetPixels32(std::move(px));
    tex->Apply();
    return engine::Sprite::Create(
        tex, engine::Rect(0, 0, static_cast<float>(side), static_cast<float>(side)), {0.5f, 0.5f});
}

engine::Image* Paint(GameObject* go, Color color, const Shape& shape) {
    auto* img = go->AddComponent<engine::Image>();
    if (shape.sprite) {
        img->sprite = shape.sprite;
        img->type = engine::Image::Type::Sliced;
        img->border = {shape.border, shape.border, shape.border, shape.border};
    }
    img->color = color;
    return img;
}

engine::Image* Backdrop(const std::string& name, GameObject* parent, Color color) {
    GameObject* go = Node(name, parent);
    Fill(go);
    return Paint(go, color);
}

engine::Text* Label(GameObject* parent, const std::string& text, const TextLook& look,
                    const std::string& name) {
    GameObject* go = Node(name, parent);
    Fill(go);
    auto* t = go->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = look.size;
    t->color = look.color;
    t->alignment = look.align;
    t->fontStyle = look.style;
    return t;
}

engine::Text* Label(GameObject* parent, const std::string& text, const TextLook& look, Vector2 pos,
                    Vector2 box, const std::string& name) {
    engine::Text* t = Label(parent, text, look, name);
    Centred(t, pos, box);
    return t;
}

engine::Text* Label(GameObject* parent, const std::string& text, const TextLook& look,
                    const Anchors& a, const std::string& name) {
    engine::Text* t = Label(parent, text, look, name);
    Span(t->gameObject(), a.min, a.max, a.offMin, a.offMax);
    return t;
}

engine::Button* MakeButton(const std::string& name, GameObject* parent, const std::string& text,
                           Color ground, const TextLook& look, const Shape& shape) {
    GameObject* go = Node(name, parent);
    RectTransform::Of(go);
    Paint(go, ground, shape);
    auto* b = go->AddComponent<engine::Button>();
    // An empty text makes no Text child at all, so callers that look one up must have passed a
    // text.
    if (!text.empty()) Label(go, text, look);
    return b;
}

engine::Camera* MakeScreenCamera(Color background) {
    GameObject* go = GameObject::Create("Main Camera");
    go->setTag("MainCamera");
    go->transform()->setPosition({0, 0, -10});
    auto* camera = go->AddComponent<engine::Camera>();
    camera->backgroundColor = background;
    GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    return camera;
}

engine::ToggleSwitch* AddSwitchTrack(GameObject* row, float inset, bool on) {
    GameObject* track = Node("Track", row);
    Place(track, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-inset, 0}, {132, 72});
    engine::Image* trackImg = Paint(track, Color::white(), Rounded(36));
    GameObject* knob = Node("Knob", track);
    Centred(knob, {0, 0}, {58, 58});
    // The knob lets pointer hits through, so they land on the track under it.
    Paint(knob, Color::white(), Rounded(29))->raycastTarget = false;
    auto* toggle = row->AddComponent<engine::Toggle>();
    toggle->targetGraphic = trackImg;
    // ToggleSwitch is given the track as its background to colour, so the toggle's own tinting of
    // the same image is turned off.
    toggle->transition = engine::Selectable::Transition::None;
    toggle->SetIsOnWithoutNotify(on);
    auto* sw = row->AddComponent<engine::ToggleSwitch>();
    sw->toggle = toggle;
    sw->handle = RectTransform::Of(knob);
    sw->background = trackImg;
    // The knob's centre travels 30 units each way. Its half width of 29 then reaches 59 of the
    // track's 66, which leaves 7 units at the end, the same as the (72 - 58) / 2 above and below
    // it.
    sw->handleOffX = -30;
    sw->handleOnX = 30;
    return sw;
}

engine::Canvas* MakeCanvas(const std::string& name, Vector2 reference, int order) {
    auto* c = GameObject::Create(name)->AddComponent<engine::Canvas>();
    c->scaleMode = engine::ScaleMode::ScaleWithScreenSize;
    c->referenceResolution = reference;
    c->screenMatchMode = engine::ScreenMatchMode::Expand;
    c->sortingOrder = order;
    return c;
}

float CardScale(const engine::Component& on, Vector2 cardSize, float widthShare, float margin) {
    engine::Canvas* canvas = on.GetComponentInParent<engine::Canvas>();
    const float have = canvas ? canvas->rootCanvas()->scaleFactor() : 0;
    if (!(have > 0)) return 0;
    const float w = static_cast<float>(std::max(1, engine::Screen::width));
    const float h = static_cast<float>(std::max(1, engine::Screen::height));
    // The margin is given in canvas units, while the screen's sides are in pixels.
    const float room = 2 * margin * have;
    const float want =
        std::min({std::min(w, h) / 1080.f, std::sqrt((w / 1080.f) * (h / 1920.f)),
                  (h - room) / cardSize.y, std::min(widthShare * w, w - room) / cardSize.x});
    return want / have;
}

namespace {

// A centred card that keeps its size from screen to screen.
class KeepCardSize : public engine::Component {
  public:
    void LateUpdate() override {
        // Card gives both anchors the same point, so sizeDelta is the card's full size and the
        // scale does not feed back into it. A result of 0 or less, from a missing canvas or a
        // window smaller than the margins, leaves the last scale alone.
        const Vector2 size = RectTransform::Of(gameObject())->sizeDelta();
        if (const float k = CardScale(*this, size, 1); k > 0) transform()->setLocalScale({k, k, 1});
    }
};

}  // namespace

void DressCard(GameObject* card) {
    const Shape ground = Rounded(40);
    const Shape shadowShape = Rounded(64, 40);
    GameObject* shadow = Node("Shadow", card);
    RectTransform* srt = Fill(shadow);
    // The shadow reaches 40 units beyond the card on every side and is then shifted 16 down, which
    // gives 56 below and 24 above. The 40 equals the sprite's blur, so apart from that shift the
    // fade starts at the card's edge.
    srt->setOffsetMin({-40, -56});
    srt->setOffsetMax({40, 24});
    // The shadow is larger than the card, so it must not take hits that fall outside the card.
    Paint(shadow, Color(0, 0, 0, 0.55f), shadowShape)->raycastTarget = false;
    Paint(card, kCardGround, ground);
}

GameObject* Card(GameObject* parent, Vector2 pos, Vector2 size) {
    GameObject* card = Node("Card", parent);
    Place(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    DressCard(card);
    card->AddComponent<KeepCardSize>();
    return card;
}

ScreenLayout CurrentLayout() {
    // A square screen is not taller than wide, so it gets a landscape layout.
    if (engine::Screen::height > engine::Screen::width) return kPortraitPhone;
    return gameplay::GreatScreenManager::GetDeviceType() == gameplay::GreatScreenManager::Tablet
               ? kLandscapeTablet
               : kLandscapePhone;
}

void LayoutSwitch::Apply() {
    const int current = CurrentLayout();
    // The index doubles as the ScreenLayout value, so the variants must be stored in the enum's
    // order. Comparing first means SetActive is called just when a variant has to change.
    for (int i = 0; i < 3; ++i)
        if (GameObject* v = variants[i].get())
            if (v->activeSelf() != (i == current)) v->SetActive(i == current);
}

}  // namespace scenes
