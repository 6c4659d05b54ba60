#include "scenes/test_scene_finish.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "content/money_manager.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/ui/ui.h"
#include "gameplay/finish_game_manager.h"
#include "gameplay/game_controller.h"
#include "gameplay/game_menu.h"
#include "scenes/scene_ui.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

const Color kCard{0.11f, 0.13f, 0.18f, 0.97f};
const Color kLight{0.9f, 0.91f, 0.95f, 1};
const Color kCaption{0.62f, 0.66f, 0.75f, 1};

// The card's size in canvas units and its distance from the screen's edges; the same in both
// orientations, so its inside never changes.
constexpr float kCardWidth = 1000;
constexpr float kCardHeight = 1000;
constexpr float kCardMargin = 36;

// The card's parts each sit at one anchor point.
RectTransform* Place(GameObject* go, Vector2 anchor, Vector2 pivot, Vector2 pos, Vector2 size) {
    return scenes::Place(go, anchor, anchor, pivot, pos, size);
}

// A white rounded rectangle of radius r (side 2r + 2, nine-sliced by r), antialiased over one
// pixel; `blur` > 0 softens the edge over that many pixels instead, for a shadow.
std::shared_ptr<engine::Sprite> RoundedSprite(int r, float blur) {
    const int side = 2 * r + 2;
    auto tex = std::make_shared<engine::Texture2D>(side, side);
    std::vector<engine::Color32> px(static_cast<size_t>(side) * static_cast<size_t>(side));
    const float inner = static_cast<float>(r) - blur;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Distance outside the rounded box whose corners' centres lie r from each edge.
            const float cx =
                std::clamp(x + 0.5f, static_cast<float>(r), side - static_cast<float>(r));
            const float cy =
                std::clamp(y + 0.5f, static_cast<float>(r), side - static_cast<float>(r));
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - inner;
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

engine::Image* Rounded(GameObject* go, const std::shared_ptr<engine::Sprite>& sprite, float border,
                       Color color) {
    auto* img = go->AddComponent<engine::Image>();
    img->sprite = sprite;
    img->type = engine::Image::Type::Sliced;
    img->border = {border, border, border, border};
    img->color = color;
    return img;
}

engine::Text* Label(GameObject* parent, const std::string& name, const std::string& text, int size,
                    Color color, Vector2 pos, Vector2 box) {
    GameObject* go = Node(name, parent);
    Place(go, {0.5f, 1}, {0.5f, 0.5f}, pos, box);
    auto* t = go->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = engine::TextAnchor::MiddleCenter;
    t->raycastTarget = false;
    return t;
}

engine::Button* CardButton(GameObject* card, const std::string& name, const std::string& text,
                           float y, Color color, const std::shared_ptr<engine::Sprite>& shape) {
    GameObject* go = Node(name, card);
    Place(go, {0.5f, 1}, {0.5f, 0.5f}, {0, y}, {760, 132});
    Rounded(go, shape, 34, color);
    auto* b = go->AddComponent<engine::Button>();
    engine::Text* t = Label(go, "Text", text, 48, kInk, {0, 0}, {720, 120});
    RectTransform::Of(t->gameObject())->Stretch();
    t->fontStyle = engine::FontStyle::Bold;
    return b;
}

// The shadow is the card's first child so that everything else on the card draws over it.
void dressCard(GameObject* card, const std::shared_ptr<engine::Sprite>& cardShape,
               const std::shared_ptr<engine::Sprite>& shadowShape) {
    GameObject* shadow = Node("Shadow", card);
    RectTransform* srt = RectTransform::Of(shadow);
    srt->Stretch();
    srt->setOffsetMin({-40, -56});
    srt->setOffsetMax({40, 24});
    Rounded(shadow, shadowShape, 64, Color(0, 0, 0, 0.55f))->raycastTarget = false;
    Rounded(card, cardShape, 40, kCard);
}

// The canvas keeps the portrait reference box whole, which on a landscape screen shrinks a card
// to half its size (buttons under 5 mm on a phone). A card keeps the size it has on a portrait
// phone instead, a canvas unit being about a pixel there, as far as the screen's height and
// `widthShare` of its width leave room. The local scale that gives, or 0 without a canvas.
float CardScale(const engine::Component& on, Vector2 cardSize, float widthShare) {
    engine::Canvas* canvas = on.GetComponentInParent<engine::Canvas>();
    const float have = canvas ? canvas->rootCanvas()->scaleFactor() : 0;
    if (!(have > 0)) return 0;
    const float w = static_cast<float>(std::max(1, engine::Screen::width));
    const float h = static_cast<float>(std::max(1, engine::Screen::height));
    const float margin = 2 * kCardMargin * have;
    const float want =
        std::min({std::min(w, h) / 1080.f, std::sqrt((w / 1080.f) * (h / 1920.f)),
                  (h - margin) / cardSize.y, std::min(widthShare * w, w - margin) / cardSize.x});
    return want / have;
}

// A centred card that keeps its size from screen to screen.
class KeepCardSize : public engine::Component {
  public:
    void LateUpdate() override {
        const Vector2 size = RectTransform::Of(gameObject())->sizeDelta();
        if (const float k = CardScale(*this, size, 1); k > 0) transform()->setLocalScale({k, k, 1});
    }
};

// Lays the card out for the screen (below the picture in portrait, beside it in landscape) and
// eases the camera onto the finished picture in the space the card leaves, every frame the
// finish screen shows, so a turn of the device or a resized window keeps it framed.
class FinishScreen : public engine::Component {
  public:
    engine::Ref<GameObject> card;
    engine::Ref<gameplay::GameController> gameController;

    void LateUpdate() override {
        if (!card) return;
        const bool portrait = engine::Screen::width < engine::Screen::height;
        RectTransform* rt = RectTransform::Of(card.get());
        const float k = CardScale(*this, {kCardWidth, kCardHeight}, portrait ? 1.f : 0.45f);
        if (k <= 0) return;
        card->transform()->setLocalScale({k, k, 1});
        if (portrait)
            Place(card.get(), {0.5f, 0}, {0.5f, 0}, {0, kCardMargin}, {kCardWidth, kCardHeight});
        else
            Place(card.get(), {1, 0.5f}, {1, 0.5f}, {-kCardMargin, 0}, {kCardWidth, kCardHeight});
        frame(portrait, rt->worldRect());
    }

  private:
    void frame(bool portrait, engine::Rect cardRect) {
        gameplay::GameController* gc = gameController.get();
        engine::Camera* cam = gc && gc->gameCamera ? gc->gameCamera.get() : engine::Camera::main();
        if (!gc || !gc->isFinishStarted || !cam) return;
        engine::Bounds picture;
        if (gc->background && gc->background->gameObject()->activeInHierarchy())
            picture = gc->background->bounds();
        else if (gc->puzzle)
            picture = gc->puzzle->puzzleBounds;
        else
            return;
        const Vector3 size = picture.size();
        const float w = static_cast<float>(engine::Screen::width);
        const float h = static_cast<float>(engine::Screen::height);
        if (!(size.x > 0) || !(size.y > 0) || !(w > 0) || !(h > 0)) return;

        // The room the card leaves, in screen pixels, less a margin all round.
        engine::Rect room = portrait ? engine::Rect(0, cardRect.y + cardRect.height, w,
                                                    h - (cardRect.y + cardRect.height))
                                     : engine::Rect(0, 0, cardRect.x, h);
        const float margin = 0.05f * std::min(w, h);
        room = engine::Rect(room.x + margin, room.y + margin, room.width - 2 * margin,
                            room.height - 2 * margin);
        if (room.width < 1 || room.height < 1) return;

        const float pixelsPerUnit = std::min(room.width / size.x, room.height / size.y);
        const float targetSize = h / (2 * pixelsPerUnit);
        const Vector2 offset{room.x + room.width / 2 - w / 2, room.y + room.height / 2 - h / 2};
        const Vector3 c = picture.center;
        engine::Transform* t = cam->transform();
        const Vector3 target{c.x - offset.x / pixelsPerUnit, c.y - offset.y / pixelsPerUnit,
                             t->position().z};

        // About a quarter of a second to settle, whatever the frame rate.
        const float k = 1 - std::exp(-engine::Time::unscaledDeltaTime / 0.08f);
        const Vector3 p = t->position();
        t->setPosition(p + (target - p) * k);
        cam->orthographicSize += (targetSize - cam->orthographicSize) * k;
    }
};

}  // namespace

GameObject* RoundedCard(GameObject* parent, Vector2 pos, Vector2 size) {
    GameObject* card = Node("Card", parent);
    Place(card, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    dressCard(card, RoundedSprite(40, 0), RoundedSprite(64, 40));
    card->AddComponent<KeepCardSize>();
    return card;
}

void BuildFinishScreen(const FinishInputs& in) {
    if (!in.finishCanvas) return;
    const auto cardShape = RoundedSprite(40, 0);
    const auto shadowShape = RoundedSprite(64, 40);
    const auto buttonShape = RoundedSprite(34, 0);

    GameObject* card = Node("Card", in.finishCanvas);
    Place(card, {0.5f, 0}, {0.5f, 0}, {0, kCardMargin}, {kCardWidth, kCardHeight});
    dressCard(card, cardShape, shadowShape);

    Label(card, "Title", "Puzzle complete!", 76, kAccent, {0, -100}, {900, 120})->fontStyle =
        engine::FontStyle::Bold;

    // Four figures in a row, each under its caption.
    struct Figure {
        const char* name;
        const char* caption;
        Color color;
    } figures[] = {{"TimeText", "TIME", kLight},
                   {"CoinsText", "COINS WON", kAccent},
                   {"BagCoinsText", "BONUS", kAccent},
                   {"BalanceText", "BALANCE", kLight}};
    std::vector<engine::Text*> values;
    for (int i = 0; i < 4; ++i) {
        const float x = -375.f + 250.f * static_cast<float>(i);
        Label(card, std::string(figures[i].name) + "Caption", figures[i].caption, 30, kCaption,
              {x, -230}, {240, 50});
        engine::Text* v =
            Label(card, figures[i].name, "-", 66, figures[i].color, {x, -305}, {240, 96});
        v->fontStyle = engine::FontStyle::Bold;
        values.push_back(v);
    }
    // A hairline between the figures and the buttons.
    GameObject* rule = Node("Rule", card);
    Place(rule, {0.5f, 1}, {0.5f, 0.5f}, {0, -400}, {880, 3});
    auto* ruleImage = rule->AddComponent<engine::Image>();
    ruleImage->color = Color(1, 1, 1, 0.08f);
    ruleImage->raycastTarget = false;

    auto* manager = in.finishCanvas->AddComponent<gameplay::FinishGameManager>();
    manager->generator = in.generator;
    manager->money = in.money;
    manager->timeText = values[0];
    manager->coinsText = values[1];
    manager->bagCoinsText = values[2];
    manager->balanceText = values[3];
    engine::Ref<gameplay::FinishGameManager> fm(manager);

    engine::Button* bag =
        CardButton(card, "BonusBag", "Open the bonus bag", -520, kAccent, buttonShape);
    engine::Ref<engine::Button> bagRef(bag);
    engine::Ref<engine::Text> bagValue(values[2]);
    bag->onClick.AddPersistentListener([fm, bagRef] {
        if (fm) fm->AddMoneyFromGift();
        if (bagRef) bagRef->setInteractable(false);  // one bag per puzzle
    });
    engine::Button* again =
        CardButton(card, "PlayAgainButton", "Play again", -700, kLight, buttonShape);
    if (in.menu) {
        engine::Ref<gameplay::GameMenu> menu(in.menu);
        again->onClick.AddPersistentListener([menu] {
            if (menu) menu->Restart();
        });
    }
    engine::Button* leave =
        CardButton(card, "LeaveButton", "Leave", -880, Color(0.62f, 0.65f, 0.72f, 1), buttonShape);
    leave->onClick.AddPersistentListener([go = in.leaveGame] {
        if (go) go();
    });

    if (in.gameController) {
        engine::Ref<gameplay::GameController> gc(in.gameController);
        // Each finish offers its own bag and shows its own figures.
        in.gameController->FinishGame.AddPersistentListener([fm, gc, bagRef, bagValue] {
            if (!fm || !gc) return;
            fm->SetCoinsText();
            fm->ShowResult(gc->ClockValue());
            if (bagRef) bagRef->setInteractable(true);
            if (bagValue) bagValue->text.assign(1, '-');
        });
    }
    auto* screen = in.finishCanvas->AddComponent<FinishScreen>();
    screen->card = card;
    screen->gameController = in.gameController;
}

}  // namespace scenes
