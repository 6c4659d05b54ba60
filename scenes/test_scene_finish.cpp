#include "scenes/test_scene_finish.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "content/ads_manager.h"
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
#include "scenes/scene_kit.h"
#include "scenes/test_scene_look.h"
#include "shell/house_ad_overlay.h"
#include "shell/language_parser.h"

namespace scenes {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;
using shell::ThemeRole;

// The card's size in canvas units and its distance from the screen's edges; the same in both
// orientations, so its inside never changes.
constexpr float kCardWidth = 1000;
constexpr float kCardHeight = 1000;
constexpr float kCardMargin = 36;

// The card's parts hang from its top edge.
engine::Text* CardText(GameObject* card, const std::string& name, const std::string& text,
                       const TextLook& look, Vector2 pos, Vector2 box, ThemeRole role) {
    engine::Text* t = Label(card, text, look, name);
    At(t->gameObject(), {0.5f, 1}, {0.5f, 0.5f}, pos, box);
    Themed(t, role);
    return t;
}

engine::Button* CardButton(GameObject* card, const std::string& name, const std::string& text,
                           float y, bool accent, const Shape& shape) {
    engine::Button* b = MakeButton(name, card, text, accent ? kAccent : kChoice,
                                   {.size = 48, .color = kInk, .style = kBold}, shape);
    At(b->gameObject(), {0.5f, 1}, {0.5f, 0.5f}, {0, y}, {760, 132});
    DressButton(b, accent ? ThemeRole::Accent : ThemeRole::Choice,
                accent ? ThemeRole::OnAccent : ThemeRole::OnChoice);
    return b;
}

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
        const float k =
            CardScale(*this, {kCardWidth, kCardHeight}, portrait ? 1.f : 0.45f, kCardMargin);
        if (k <= 0) return;
        card->transform()->setLocalScale({k, k, 1});
        if (portrait)
            At(card.get(), {0.5f, 0}, {0.5f, 0}, {0, kCardMargin}, {kCardWidth, kCardHeight});
        else
            At(card.get(), {1, 0.5f}, {1, 0.5f}, {-kCardMargin, 0}, {kCardWidth, kCardHeight});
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

void BuildFinishScreen(const FinishInputs& in) {
    if (!in.finishCanvas) return;
    const Shape buttonShape = Rounded(34);

    GameObject* card = Node("Card", in.finishCanvas);
    At(card, {0.5f, 0}, {0.5f, 0}, {0, kCardMargin}, {kCardWidth, kCardHeight});
    DressCard(card);
    ThemeCard(card);

    CardText(card, "Title", shell::Say("PuzzleComplete"), {.size = 76, .style = kBold}, {0, -100},
             {900, 120}, ThemeRole::Accent);

    // Four figures in a row, each under its caption.
    struct Figure {
        const char* name;
        const char* caption;
        ThemeRole role;
    } figures[] = {{"TimeText", "FinishTime", ThemeRole::Ink},
                   {"CoinsText", "FinishCoinsWon", ThemeRole::Accent},
                   {"BagCoinsText", "FinishBonus", ThemeRole::Accent},
                   {"BalanceText", "FinishBalance", ThemeRole::Ink}};
    std::vector<engine::Text*> values;
    for (int i = 0; i < 4; ++i) {
        const float x = -375.f + 250.f * static_cast<float>(i);
        CardText(card, std::string(figures[i].name) + "Caption", shell::Say(figures[i].caption),
                 {30}, {x, -230}, {240, 50}, ThemeRole::SoftInk);
        values.push_back(CardText(card, figures[i].name, "-", {.size = 66, .style = kBold},
                                  {x, -305}, {240, 96}, figures[i].role));
    }
    // A hairline between the figures and the buttons.
    GameObject* rule = Node("Rule", card);
    At(rule, {0.5f, 1}, {0.5f, 0.5f}, {0, -400}, {880, 3});
    Paint(rule, Color::white())->raycastTarget = false;
    Themed(rule, ThemeRole::Edge);

    auto* manager = in.finishCanvas->AddComponent<gameplay::FinishGameManager>();
    manager->generator = in.generator;
    manager->money = in.money;
    manager->timeText = values[0];
    manager->coinsText = values[1];
    manager->bagCoinsText = values[2];
    manager->balanceText = values[3];
    engine::Ref<gameplay::FinishGameManager> fm(manager);

    engine::Button* bag =
        CardButton(card, "BonusBag", shell::Say("Video.Bag"), -520, true, buttonShape);
    engine::Ref<engine::Button> bagRef(bag);
    engine::Ref<engine::Text> bagValue(values[2]);
    // The bag is the video's reward: it pays only once the video was watched to the end, and
    // then stays shut until the next finished puzzle.
    auto* video = bag->gameObject()->AddComponent<content::VideoButton>();
    video->button = bag;
    video->stayOffAfterReward = true;
    video->reward = [fm] {
        if (fm) fm->AddMoneyFromGift();
    };
    video->onUnavailable.AddPersistentListener([] { shell::SayVideoUnavailable(); });
    engine::Ref<content::VideoButton> videoRef(video);
    bag->onClick.AddPersistentListener([videoRef] {
        if (videoRef) videoRef->Click();
    });
    engine::Button* again =
        CardButton(card, "PlayAgainButton", shell::Say("PlayAgain"), -700, false, buttonShape);
    if (in.menu) {
        engine::Ref<gameplay::GameMenu> menu(in.menu);
        again->onClick.AddPersistentListener([menu] {
            if (menu) menu->Restart();
        });
    }
    engine::Button* leave =
        CardButton(card, "LeaveButton", shell::Say("Leave"), -880, false, buttonShape);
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
