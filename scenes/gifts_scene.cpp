/*
 * Builds the gift screen and keeps its words and video button in step with the boxes. A tap on a
 * box runs one listener that opens the box, pays it, then has the GiftManager count and check.
 * GiftsScreen reads the boxes' flags and GiftManager::CanPay every frame and derives the status
 * line, the shut boxes and the video offer from them, so the listeners don't update these
 * themselves. The header has to be built before the boxes, because they are handed the
 * MoneyManager that sits on its coin plate. Listeners hold Ref handles and test them before use.
 */
#include "scenes/gifts_scene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/ads_manager.h"
#include "content/coin_count_updater.h"
#include "content/gifts.h"
#include "content/money_manager.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/animation.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "scenes/catalogue_page.h"
#include "scenes/menu_art.h"
#include "scenes/scene_kit.h"
#include "shell/language_parser.h"
#include "shell/scene_loader.h"
#include "shell/scene_transition.h"
#include "shell/theme.h"
#include "shell/theme_palette.h"

namespace scenes {

using engine::AnimationClip;
using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Ref;
using shell::ThemeRole;

namespace {

constexpr float kHeaderH = 150, kMargin = 40;
// A box and its gap take 340 units, so three boxes need 1020 and fit the 1080 given to MakeCanvas;
// a fourth box or a wider gap would not.
constexpr float kBoxW = 300, kBoxH = 360, kBoxGap = 40;

// A wrapped present: a red box and lid under a gold ribbon and bow, on a clear ground.
std::shared_ptr<engine::Sprite> PresentSprite(int px) {
    const Color body{0.86f, 0.24f, 0.27f, 1}, lid{0.95f, 0.33f, 0.35f, 1};
    const Color ribbon{0.99f, 0.78f, 0.25f, 1}, clear{1, 1, 1, 0};
    return DrawnSprite(px, px, [&](float u, float v) {
        // u and v are treated as fractions of the picture, with v growing upwards. The body ends
        // at v 0.6, exactly where the lid begins, and the lid sticks out 0.06 further on either
        // side.
        const bool inBody = u > 0.14f && u < 0.86f && v > 0.06f && v < 0.6f;
        const bool inLid = u > 0.08f && u < 0.92f && v >= 0.6f && v < 0.74f;
        const bool band = std::abs(u - 0.5f) < 0.07f;
        // The bow: two loops either side of the knot above the lid.
        const float du = std::abs(u - 0.5f) - 0.13f, dv = v - 0.83f;
        // Taking the distance from the middle folds the picture in half, so one ellipse test draws
        // both loops, centred at u 0.37 and 0.63. Each is about 0.11 by 0.08 in half-width and
        // half-height; the second test is the knot between them.
        const bool bow = v >= 0.74f && (du * du / 0.012f + dv * dv / 0.006f < 1 ||
                                        (std::abs(u - 0.5f) < 0.05f && v < 0.86f));
        if (bow) return ribbon;
        if (inLid) return band ? ribbon : lid;
        // The level band lies at v 0.33, halfway up a body that runs from 0.06 to 0.6.
        if (inBody) return band || std::abs(v - 0.33f) < 0.035f ? ribbon : body;
        return clear;
    });
}

// A soft round glow, `color` in the middle fading to nothing at the rim.
std::shared_ptr<engine::Sprite> GlowSprite(int px, Color color) {
    return DrawnSprite(px, px, [color](float u, float v) {
        // The distance is 0 in the middle, 1 at the middle of each side and about 1.41 in the
        // corners. Without the clamp below, squaring the negative remainder would light the
        // corners up again.
        const float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
        Color c = color;
        // Squaring makes the glow fall off quickly: halfway out, an alpha of 0.8 is down to 0.2.
        c.a *= std::clamp(1 - d, 0.f, 1.f) * std::clamp(1 - d, 0.f, 1.f);
        return c;
    });
}

// The clips of one box: the idle wobble and the opening pop.
void AddClips(engine::Animation* anim) {
    // The keys address the child node by its name, so "Box" must match the node BuildBox creates.
    // The wobble starts and ends at 0, which leaves the box upright between plays.
    auto idle = std::make_shared<AnimationClip>("Idle");
    idle->AddKey("Box", AnimationClip::Property::RotationZ, 0, 0);
    idle->AddKey("Box", AnimationClip::Property::RotationZ, 0.12f, 7);
    idle->AddKey("Box", AnimationClip::Property::RotationZ, 0.3f, -7);
    idle->AddKey("Box", AnimationClip::Property::RotationZ, 0.45f, 4);
    idle->AddKey("Box", AnimationClip::Property::RotationZ, 0.6f, 0);
    anim->AddClip(idle);
    auto open = std::make_shared<AnimationClip>(content::kOpenGiftClip);
    // A squash and stretch: wide and low, then narrow and tall, then back to 1 by 1, so the box is
    // left at its own size.
    open->AddScaleKey("Box", 0, 1, 1);
    open->AddScaleKey("Box", 0.15f, 1.15f, 0.85f);
    open->AddScaleKey("Box", 0.3f, 0.9f, 1.12f);
    open->AddScaleKey("Box", 0.4f, 1, 1);
    anim->AddClip(open);
}

// The screen's words and its video offer, from the boxes' state every frame:
//   a box open (paid)        -> "you got N coins"
//   nothing payable now      -> the boxes shut, "next gift tomorrow", the video when one is ready
//   otherwise                -> "pick a box"
class GiftsScreen : public engine::Component {
  public:
    Ref<content::GiftManager> manager;
    std::vector<Ref<content::Gift>> boxes;
    Ref<engine::Text> status;
    Ref<GameObject> video;

    void Update() override {
        // Should more than one box be flagged as paid, the last in the list supplies the amount
        // shown.
        const content::Gift* chosen = nullptr;
        bool anyOpen = false;
        for (const Ref<content::Gift>& b : boxes)
            if (content::Gift* g = b.get()) {
                anyOpen = anyOpen || g->isOpen;
                if (g->paid) chosen = g;
            }
        const bool canPay = content::GiftManager::CanPay();
        // Boxes are shut here only while none is open, so an opening under way is not disturbed.
        // This class never makes a box tappable again.
        if (!canPay && !anyOpen)
            for (const Ref<content::Gift>& b : boxes)
                if (content::Gift* g = b.get(); g && g->gift)
                    if (auto* s = g->gift->GetComponent<engine::Selectable>())
                        s->setInteractable(false);
        std::string say;
        // The paid box is tested first, because CanPay may already be false while its box stands
        // open, and the sum won must take precedence over the other lines. "Gifts.Paid" covers an
        // open box with no paid one among them.
        if (chosen)
            say = shell::Fill(shell::Say("Gifts.Got"), {{"coins", std::to_string(chosen->amount)}});
        else if (!canPay)
            say = shell::Say(anyOpen ? "Gifts.Paid" : "Gifts.Tomorrow");
        else
            say = shell::Say("Gifts.Pick");
        if (engine::Text* t = status.get(); t && t->text != say) t->text = say;
        // A missing rewardedAds object counts as no video ready.
        const bool ready =
            content::AdManager::rewardedAds && content::AdManager::rewardedAds->IsLoaded();
        // This component sits on the screen's root and not on the button, so it goes on running
        // while the button is inactive and can bring it back.
        if (GameObject* v = video.get()) {
            const bool show = !canPay && ready;
            if (v->activeSelf() != show) v->SetActive(show);
        }
    }
};

void BuildHeader(GameObject* root, shell::SceneLoader* loader) {
    GameObject* header = Node("Header", root);
    Span(header, {0, 1}, {1, 1}, {kMargin, -kHeaderH}, {-kMargin, 0});
    engine::Button* back =
        MakeButton("Back", header, "\xE2\x80\xB9  " + shell::Say("Back"),
                   shell::PaletteColors(ThemeRole::Choice).dark,
                   {.size = 40, .color = Color::white(), .style = kBold}, Rounded(40));
    At(back->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {260, 96});
    ThemedRole(back->gameObject(), ThemeRole::Choice);
    if (auto* t = back->gameObject()->GetComponentInChildren<engine::Text>())
        ThemedRole(t->gameObject(), ThemeRole::OnChoice, "Text");
    Ref<shell::SceneLoader> loaderRef(loader);
    back->onClick.AddPersistentListener([loaderRef] {
        if (shell::SceneLoader* l = loaderRef.get()) l->LoadLastScene();
    });

    // The insets of 290 on both sides exceed the back button's 260 and the coin plate's 240, and
    // being equal they keep the title in the middle of the header.
    engine::Text* title = Label(header, shell::Say("Gifts.Title"), {.size = 56, .style = kBold},
                                Anchors{{0, 0}, {1, 1}, {290, 0}, {-290, 0}}, "Title");
    ThemedRole(title->gameObject(), ThemeRole::Accent, "Text");

    GameObject* coins = Node("Coins", header);
    At(coins, {1, 0.5f}, {1, 0.5f}, {0, 0}, {240, 96});
    Paint(coins, shell::PaletteColors(ThemeRole::Card).dark, Rounded(48));
    ThemedRole(coins, ThemeRole::Card);
    GameObject* coin = Node("Coin", coins);
    At(coin, {0, 0.5f}, {0, 0.5f}, {18, 0}, {64, 64});
    coin->AddComponent<engine::Image>()->sprite = CoinSprite(96);
    engine::Text* count = Label(coins, "", {.size = 44, .style = kBold},
                                Anchors{{0, 0}, {1, 1}, {92, 0}, {-18, 0}}, "CoinCount");
    ThemedRole(count->gameObject(), ThemeRole::Ink, "Text");
    // The MoneyManager and the updater that ties it to the label share the "Coins" node, from
    // which BuildGiftsScene fetches the manager for the boxes.
    auto* money = coins->AddComponent<content::MoneyManager>();
    auto* updater = coins->AddComponent<content::CoinCountUpdater>();
    updater->money = money;
    updater->label = count;
}

content::Gift* BuildBox(GameObject* row, int index, content::GiftManager* manager,
                        content::MoneyManager* money) {
    GameObject* go = Node("Gift" + std::to_string(index), row);
    // Boxes spread evenly round the middle: with three of them the places are -340, 0 and 340.
    // Dividing by 2.f keeps the half step an even number of boxes would need.
    const float x = (static_cast<float>(index) - (kGiftBoxCount - 1) / 2.f) * (kBoxW + kBoxGap);
    Centred(go, {x, 0}, {kBoxW, kBoxH});
    auto* gift = go->AddComponent<content::Gift>();

    const Color glow = shell::PaletteColors(ThemeRole::Accent).dark;
    // The outer glow is 450 wide, more than the 340 from one box to the next, so neighbouring
    // glows overlap.
    GameObject* light1 = Node("Light1", go);
    Centred(light1, {0, 0}, {kBoxW * 1.5f, kBoxW * 1.5f});
    light1->AddComponent<engine::Image>()->sprite =
        GlowSprite(256, {glow.r, glow.g, glow.b, 0.45f});
    GameObject* light = Node("Light", go);
    Centred(light, {0, 0}, {kBoxW * 0.95f, kBoxW * 0.95f});
    light->AddComponent<engine::Image>()->sprite = GlowSprite(192, {1, 0.95f, 0.7f, 0.8f});

    GameObject* coins = Node("Money", go);
    Centred(coins, {0, 0}, {kBoxW, kBoxH});
    GameObject* coin = Node("Coin", coins);
    Centred(coin, {0, 40}, {150, 150});
    coin->AddComponent<engine::Image>()->sprite = CoinSprite(192);
    engine::Text* amount = Label(coins, "", {.size = 64, .style = kBold},
                                 Anchors{{0, 0}, {1, 0}, {0, 20}, {0, 110}}, "Coins");
    ThemedRole(amount->gameObject(), ThemeRole::Ink, "Text");

    // The box is made after the glows and the money so that it covers them until it opens. It is a
    // square of 300, like the picture drawn for it.
    GameObject* box = Node("Box", go);
    Centred(box, {0, 0}, {kBoxW, kBoxW});
    auto* picture = box->AddComponent<engine::Image>();
    picture->sprite = PresentSprite(256);
    picture->preserveAspect = true;
    auto* button = box->AddComponent<engine::Button>();
    button->targetGraphic = picture;

    // The Animation goes on the parent, since its clips name "Box" as a child.
    auto* anim = go->AddComponent<engine::Animation>();
    AddClips(anim);
    auto* idle = go->AddComponent<content::GiftAnimations>();
    idle->animation = "Idle";
    // The first figure differs from box to box, 1.0, 1.7 and 2.4, so that the boxes do not wobble
    // in unison.
    idle->time = {1.f + 0.7f * static_cast<float>(index), 4.f};

    // The Gift's own `gift` field is the tappable picture; GiftsScreen looks for its Selectable
    // there to shut the box.
    gift->gift = box;
    gift->money = coins;
    gift->light = light;
    gift->light1 = light1;
    gift->giftManager = manager;
    gift->coinsText = amount;
    gift->moneyManager = money;
    // The order the boxes' logic was written for: open, pay, count, then the others.
    Ref<content::Gift> g(gift);
    Ref<content::GiftManager> m(manager);
    button->onClick.AddPersistentListener([g, m, index] {
        if (content::Gift* x = g.get()) {
            x->Click();
            x->AddMoney();
        }
        if (content::GiftManager* y = m.get()) {
            y->AddCurrentCount();
            y->Check(index);
        }
    });
    // Boxes are built in rising order, so a box's place in _gifts equals the index its listener
    // passes to Check.
    manager->_gifts.emplace_back(go);
    return gift;
}

}  // namespace

void BuildGiftsScene() {
    const shell::ThemeColors ground = shell::PaletteColors(ThemeRole::Ground);
    MakeThemedScreenCamera();
    GameObject* logic = GameObject::Create("GiftsLogic");
    auto* loader = logic->AddComponent<shell::SceneLoader>();

    engine::Canvas* canvas = MakeCanvas("Gifts", {1080, 1080});
    GameObject* root = canvas->gameObject();
    ThemedRole(Backdrop("Ground", root, ground.dark)->gameObject(), ThemeRole::Ground);
    BuildHeader(root, loader);
    // The path is resolved by node name and its result used unchecked, so "Header" and "Coins"
    // must stay as BuildHeader names them.
    auto* money = root->transform()
                      ->Find("Header/Coins")
                      ->gameObject()
                      ->GetComponent<content::MoneyManager>();

    GameObject* row = Node("Boxes", root);
    Centred(row, {0, 20}, {kGiftBoxCount * (kBoxW + kBoxGap), kBoxH});
    auto* manager = row->AddComponent<content::GiftManager>();
    auto* screen = root->AddComponent<GiftsScreen>();
    screen->manager = manager;
    for (int i = 0; i < kGiftBoxCount; ++i)
        screen->boxes.emplace_back(BuildBox(row, i, manager, money));

    // The status line spans 230 to 330 above the middle. The boxes end at 200 (centre 20 plus half
    // of 360), which leaves 30 units between them.
    engine::Text* status =
        Label(root, "", {.size = 46, .style = kBold},
              Anchors{{0, 0.5f}, {1, 0.5f}, {kMargin, 230}, {-kMargin, 330}}, "Status");
    ThemedRole(status->gameObject(), ThemeRole::Ink, "Text");
    screen->status = status;

    engine::Button* video = MakeButton(
        "Video", root, shell::Say("Gifts.Video"), shell::PaletteColors(ThemeRole::Accent).dark,
        {.size = 42, .color = Color::white(), .style = kBold}, Rounded(48));
    Centred(video->gameObject(), {0, -330}, {900, 110});
    ThemedRole(video->gameObject(), ThemeRole::Accent);
    if (auto* t = video->gameObject()->GetComponentInChildren<engine::Text>())
        ThemedRole(t->gameObject(), ThemeRole::OnAccent, "Text");
    auto* ad = video->gameObject()->AddComponent<content::GiftAdController>();
    Ref<content::GiftAdController> adRef(ad);
    video->onClick.AddPersistentListener([adRef] {
        if (content::GiftAdController* a = adRef.get()) a->Click();
    });
    Ref<content::GiftManager> managerRef(manager);
    // The extra opening is granted even if the manager has gone by the time the video ends; only
    // the reset needs the boxes to be there still.
    ad->showedAd.AddPersistentListener([managerRef] {
        content::GiftManager::GrantExtraOpening();
        if (content::GiftManager* m = managerRef.get()) m->ResetBoxes();
    });
    // Starts hidden, so the offer does not flash up before the first Update has decided on it.
    video->gameObject()->SetActive(false);
    screen->video = video->gameObject();
}

void RegisterGiftsScene() {
    // The test lets this be called more than once: a scene already registered under the name is
    // kept.
    if (!engine::SceneManager::Exists(kGiftsSceneName))
        engine::SceneManager::Register(kGiftsSceneName, &BuildGiftsScene);
}

}  // namespace scenes
