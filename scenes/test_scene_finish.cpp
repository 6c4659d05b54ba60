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
#include "content/puzzle_code.h"
#include "engine/core/time.h"
#include "engine/io/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui.h"
#include "gameplay/finish_game_manager.h"
#include "gameplay/game_controller.h"
#include "gameplay/game_menu.h"
#include "gameplay/share_screenshot.h"
#include "scenes/scene_kit.h"
#include "scenes/share_panel.h"
#include "scenes/test_scene_look.h"
#include "scenes/test_scene_snapshot.h"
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
constexpr float kCardHeight = 1170;
constexpr float kCardMargin = 36;

// The card's parts hang from its top edge.
engine::Text* CardText(GameObject* card, const std::string& name, const std::string& text,
                       const TextLook& look, Vector2 pos, Vector2 box, ThemeRole role) {
    engine::Text* t = Label(card, text, look, name);
    At(t->gameObject(), {0.5f, 1}, {0.5f, 0.5f}, pos, box);
    Themed(t, role);
    return t;
}

// Steps a button's label down until it takes one line of `width` (canvas units): a longer
// wording (another language, say) would otherwise wrap under itself.
void FitOneLine(engine::Button* b, float width) {
    auto* t = b ? b->gameObject()->GetComponentInChildren<engine::Text>() : nullptr;
    if (!t) return;
    t->fontSize = 48;
    while (t->fontSize > 26 && t->preferredWidth() > width) t->fontSize -= 2;
}

// The bag's label: its offer, or what it paid once opened.
void SayBag(engine::Button* b, int paid) {
    auto* t = b ? b->gameObject()->GetComponentInChildren<engine::Text>() : nullptr;
    if (!t) return;
    if (paid <= 0) {
        t->text = shell::Say("Video.Bag");
    } else {
        std::string said = shell::Say("Video.BagOpened");
        const size_t at = said.find("{0}");
        if (at != std::string::npos) said.replace(at, 3, std::to_string(paid));
        t->text = said;
    }
    FitOneLine(b, 760 - 2 * 40);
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
        const float w = static_cast<float>(engine::Screen::width);
        const float h = static_cast<float>(engine::Screen::height);
        if (!card->activeSelf()) {
            // Snapshot mode hides the card: the picture takes the screen between the filter's
            // name at the top and Done at the bottom.
            const float band = (w < h ? 0.1f : 0.2f) * h;
            frame(engine::Rect(0, band, w, h - 2 * band));
            return;
        }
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
        // The room the card leaves, in screen pixels.
        const engine::Rect cardRect = rt->worldRect();
        frame(portrait ? engine::Rect(0, cardRect.y + cardRect.height, w,
                                      h - (cardRect.y + cardRect.height))
                       : engine::Rect(0, 0, cardRect.x, h));
    }

  private:
    // Eases the camera onto the finished picture inside `room` (screen pixels), less a margin.
    void frame(engine::Rect room) {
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

void AddShareButton(GameObject* view, const SharePanelParts& sharing) {
    if (!view) return;
    engine::Button* b = MakeButton("ShareButton", view, shell::Say("Share.Button"), kChoice,
                                   {.size = 48, .color = kInk, .style = kBold}, Rounded(34));
    Place(b->gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 194}, {480, 130});
    DressButton(b);
    b->onClick.AddPersistentListener([sharing] { OpenSharePanel(sharing); });
}

SharePanelParts BuildFinishScreen(const FinishInputs& in) {
    if (!in.finishCanvas) return {};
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
    SayBag(bag, 0);
    video->reward = [fm, bagRef] {
        if (!fm) return;
        const bool wasPaid = fm->bagPaid();
        const int before = content::MoneyManager::Money();
        fm->AddMoneyFromGift();
        if (!wasPaid && fm->bagPaid())
            SayBag(bagRef.get(), content::MoneyManager::Money() - before);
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

    // Sharing: the finished picture (a new watermarked copy per press) and the puzzle's code,
    // which a tap on its line copies.
    engine::Ref<board::PuzzleGenerator_Runtime> genRef(in.generator);
    const SharePanelParts sharing =
        BuildSharePanel(in.finishCanvas, [genRef]() -> std::shared_ptr<engine::Texture2D> {
            // What the screen shows: through snapshot mode's filter while it is on.
            if (std::shared_ptr<engine::Texture2D> shown = ShownFinishPicture()) return shown;
            return genRef ? genRef->GetSourceImage() : nullptr;
        });
    engine::Button* codeLine = MakeButton("CodeButton", card, shell::Say("Code.Making"),
                                          Color(0, 0, 0, 0), {.size = 34, .color = kInk});
    At(codeLine->gameObject(), {0.5f, 1}, {0.5f, 0.5f}, {0, -985}, {900, 56});
    auto* codeLabel = codeLine->gameObject()
                          ->transform()
                          ->Find("Text")
                          ->gameObject()
                          ->GetComponent<engine::Text>();
    Themed(codeLabel, ThemeRole::SoftInk);
    engine::Ref<engine::Text> codeLabelRef(codeLabel);
    sharing.codes->codeMade.AddPersistentListener([codeLabelRef](std::string code) {
        if (codeLabelRef) codeLabelRef->text = shell::Say("Code.Title") + ": " + code;
    });
    // One line here; the share panel says the whole reason.
    sharing.codes->message.AddPersistentListener([codeLabelRef](std::string key) {
        if (codeLabelRef)
            codeLabelRef->text =
                shell::Say(key == "Code.LocalPhoto" ? "Code.LocalShort" : "Code.Unavailable");
    });
    codeLine->onClick.AddPersistentListener([code = sharing.code] {
        if (!code->empty()) engine::InputField::CopyToClipboard(*code);
    });
    engine::Button* shareButton =
        CardButton(card, "ShareButton", shell::Say("Share.Button"), -1085, false, buttonShape);
    shareButton->onClick.AddPersistentListener([sharing] { OpenSharePanel(sharing); });
    engine::Ref<content::PuzzleCodeController> codesRef = sharing.codes;

    if (in.gameController) {
        engine::Ref<gameplay::GameController> gc(in.gameController);
        // Each finish offers its own bag and shows its own figures.
        in.gameController->FinishGame.AddPersistentListener(
            [fm, gc, bagRef, bagValue, codesRef, genRef] {
                if (gc && codesRef && genRef && gc->puzzle)
                    codesRef->MakeCode(engine::Prefs::GetString("Path", ""),
                                       gameplay::PuzzleCodeOf(*genRef, *gc->puzzle));
                if (!fm || !gc) return;
                fm->SetCoinsText();
                fm->ShowResult(gc->ClockValue());
                if (bagRef) bagRef->setInteractable(true);
                SayBag(bagRef.get(), 0);
                if (bagValue) bagValue->text.assign(1, '-');
            });
    }
    auto* screen = in.finishCanvas->AddComponent<FinishScreen>();
    screen->card = card;
    screen->gameController = in.gameController;
    return sharing;
}

}  // namespace scenes
