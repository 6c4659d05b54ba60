/*
 * Builds the menu page of category cards, along with the theming, scene loading and panel building
 * that the category screen also uses. MakeCataloguePage hands a CategoryController the function
 * that makes a card, and the controller's events then drive the waiting text. CataloguePanel puts
 * a panel together without data; afterwards its components keep it in shape in LateUpdate.
 * CardStrip sizes the cards, CategoryBadge turns the card's PanelProperties into a price or a
 * word, and CaptionFit shrinks text to its rectangle.
 */
#include "scenes/catalogue_page.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/catalogue.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "scenes/menu_art.h"
#include "scenes/menu_scene.h"
#include "scenes/scene_kit.h"
#include "shell/language_parser.h"
#include "shell/scene_loader.h"
#include "shell/scene_transition.h"
#include "shell/theme.h"
#include "shell/theme_palette.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using shell::ThemeRole;

namespace {

// A padlock, white on clear: the mark of a picture that is not open yet.
std::shared_ptr<engine::Sprite> LockSprite(int px) {
    // The shape is a signed distance in fractions of the sprite's side, negative inside. Two
    // shapes are joined by the smaller distance; the keyhole is cut out by the larger of the
    // distance and its own negated one.
    return DrawnSprite(px, px, [](float u, float v) {
        const float x = u - 0.5f, y = v - 0.5f;
        // The body: a rounded box in the lower half; the shackle: a ring above it.
        const float bx = std::abs(x) - 0.26f, by = std::abs(y + 0.14f) - 0.2f;
        const float box = std::min(std::max(bx, by), 0.f) +
                          std::hypot(std::max(bx, 0.f), std::max(by, 0.f)) - 0.04f;
        const float ring = std::abs(std::hypot(x, y - 0.1f) - 0.17f) - 0.055f;
        // The ring is cut off below y = 0.06. The body's top edge is at 0.1 (-0.14 + 0.2 + 0.04),
        // so the cut stays hidden behind it.
        const float shackle = y > 0.06f ? ring : 1.f;
        const float keyhole = std::hypot(x, y + 0.12f) - 0.05f;
        const float d = std::max(std::min(box, shackle), -keyhole);
        // Alpha is 0.5 on the outline, 1 at d = -1/120 and 0 at d = 1/120. For a sprite of 96
        // pixels the edge fades over 1.6 pixels.
        const float a = std::clamp(0.5f - d * 60.f, 0.f, 1.f);
        return Color(1, 1, 1, a);
    });
}

}  // namespace

void LoadWithLoader(const std::string& scene) {
    if (auto* loader = GameObject::FindObjectOfType<shell::SceneLoader>())
        loader->LoadScene(scene);
    else
        engine::SceneManager::LoadScene(scene);
}

// The role's dark and light colours go into a Theme, the same pair for Android and iOS, and
// UpdateColor applies them at once. The type has to suit the object: callers pass "Text" for
// labels and "Camera" for the camera, and leave the default for painted nodes.
shell::Theme* ThemedRole(GameObject* go, ThemeRole role, const char* type) {
    const shell::ThemeColors c = shell::PaletteColors(role);
    auto* t = go->AddComponent<shell::Theme>();
    t->typeObject = type;
    t->darkThemeAndroid = t->darkThemeIos = c.dark;
    t->lightThemeAndroid = t->lightThemeIos = c.light;
    t->UpdateColor();
    return t;
}

void MakeThemedScreenCamera() {
    const bool dark = shell::ThemeAnimationProperties::IsDark();
    const shell::ThemeColors ground = shell::PaletteColors(ThemeRole::Ground);
    const engine::Color g = dark ? ground.dark : ground.light;
    ThemedRole(MakeScreenCamera(g)->gameObject(), ThemeRole::Ground, "Camera");
    shell::SceneTransition::Create(g.r, g.g, g.b);
}

GameObject* CataloguePanel(engine::Transform* parent, bool categoryCard) {
    GameObject* panel = GameObject::Create("panel", parent);
    RectTransform::Of(panel);
    // The card's ground shows until the picture arrives.
    auto* picture = panel->AddComponent<engine::RawImage>();
    const shell::ThemeColors card = shell::PaletteColors(ThemeRole::Card);
    picture->color = Color::white();
    auto* button = panel->AddComponent<engine::Button>();
    button->targetGraphic = picture;
    // A tap does nothing while the button is disabled, so whoever fills the panel has to enable
    // it.
    button->setInteractable(false);

    GameObject* loading = Node("loading", panel);
    Fill(loading);
    Paint(loading, card.dark);
    ThemedRole(loading, ThemeRole::Card);
    Label(loading, shell::Say("Catalogue.Loading"), {.size = 34}, "Words");
    ThemedRole(loading->transform()->Find("Words")->gameObject(), ThemeRole::SoftInk, "Text");

    // A dark band keeps the caption readable over any picture, in both looks.
    // A category's name may take two lines ("WATER AND BOATS" on a narrow card): its band is
    // tall enough for both.
    const float bandH = categoryCard ? 104.f : 92.f;
    GameObject* band = Node("Band", panel);
    Span(band, {0, 0}, {1, 0}, {0, 0}, {0, bandH});
    Paint(band, Color(0, 0, 0, 0.55f))->raycastTarget = false;
    // A category caption gets 96 units of height (4 to 100) for its two lines. A picture caption
    // starts at 30 and leaves the foot of the band to the credit line.
    engine::Text* caption =
        Label(panel, "", {.size = categoryCard ? 32 : 36, .style = kBold},
              Anchors{{0, 0}, {1, 0}, {16, categoryCard ? 4.f : 30.f}, {-16, bandH - 4}}, "Text");
    if (categoryCard) caption->lineSpacing = 0.9f;
    caption->gameObject()->AddComponent<CaptionFit>();

    if (categoryCard) {
        GameObject* badge = Node("Badge", panel);
        At(badge, {1, 1}, {1, 1}, {-14, -14}, {170, 60});
        Paint(badge, shell::PaletteColors(ThemeRole::Accent).dark, Rounded(30));
        ThemedRole(badge, ThemeRole::Accent);
        GameObject* coin = Node("Coin", badge);
        At(coin, {0, 0.5f}, {0, 0.5f}, {10, 0}, {44, 44});
        auto* coinImage = coin->AddComponent<engine::Image>();
        coinImage->sprite = CoinSprite(64);
        engine::Text* amount = Label(badge, "", {.size = 34, .style = kBold},
                                     Anchors{{0, 0}, {1, 1}, {58, 0}, {-12, 0}}, "Amount");
        ThemedRole(amount->gameObject(), ThemeRole::OnAccent, "Text");
        amount->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
        amount->gameObject()->AddComponent<CaptionFit>()->minSize = 16;
        badge->AddComponent<CategoryBadge>();
    } else {
        GameObject* lock = Node("youtube", panel);
        At(lock, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {120, 120});
        Paint(lock, Color(0, 0, 0, 0.6f), Rounded(60))->raycastTarget = false;
        GameObject* glyph = Node("Glyph", lock);
        Centred(glyph, {0, 0}, {76, 76});
        auto* image = glyph->AddComponent<engine::Image>();
        image->sprite = LockSprite(96);
        image->raycastTarget = false;
        engine::Text* credit =
            Label(panel, "", {.size = 22}, Anchors{{0, 0}, {1, 0}, {16, 4}, {-16, 32}}, "Credit");
        credit->color = Color(1, 1, 1, 0.8f);
        credit->gameObject()->SetActive(false);
    }
    return panel;
}

// There is no change check, so cards added, hidden or removed are laid out afresh on the next
// frame. Children that are inactive or have no PanelProperties take up no place.
void CardStrip::LateUpdate() {
    auto* rt = RectTransform::Of(gameObject());
    const engine::Rect r = rt->rect();
    std::vector<GameObject*> cards;
    for (int i = 0; i < transform()->childCount(); ++i) {
        GameObject* c = transform()->GetChild(i)->gameObject();
        if (c->activeSelf() && c->GetComponent<content::PanelProperties>()) cards.push_back(c);
    }
    if (cards.empty() || r.width <= 0 || r.height <= 0) return;
    const int n = static_cast<int>(cards.size());
    // The number of rows that gives the largest cards.
    int rows = 1;
    float w = 0, h = 0;
    for (int tryRows = 1; tryRows <= n; ++tryRows) {
        const int perRow = (n + tryRows - 1) / tryRows;
        const float th =
            (r.height - gap * static_cast<float>(tryRows - 1)) / static_cast<float>(tryRows);
        // A card is limited by its row's height and by its share of the width. For 5 cards in 1000
        // by 1500 with the default gap and aspect, 1 row gives a width of 177.6, 2 rows 314.7, 3
        // rows 385.1 and 4 rows 283.2, so 3 rows win.
        const float tw =
            std::min(th * cardAspect,
                     (r.width - gap * static_cast<float>(perRow - 1)) / static_cast<float>(perRow));
        // Must stay a strict comparison: on a tie the smaller row count is kept. 5 cards need 2
        // columns in 3 rows as well as in 4, but in 4 the last row would be empty and push the
        // block off centre.
        if (tw > w) {
            w = tw;
            h = th;
            rows = tryRows;
        }
    }
    // Where width was the limit, the row is taller than the card should be. In the 2-row case
    // above, 736 would come down to 393.3.
    h = std::min(h, w / cardAspect);
    const int perRow = (n + rows - 1) / rows;
    const float top = (static_cast<float>(rows) * h + gap * static_cast<float>(rows - 1)) / 2;
    for (int i = 0; i < n; ++i) {
        const int row = i / perRow, col = i % perRow;
        // A short last row is centred by its own width: the fifth card in rows of 2 gets x = 0.
        const int inRow = std::min(perRow, n - row * perRow);
        const float rowW = static_cast<float>(inRow) * w + gap * static_cast<float>(inRow - 1);
        const float x = -rowW / 2 + w / 2 + static_cast<float>(col) * (w + gap);
        const float y = top - h / 2 - static_cast<float>(row) * (h + gap);
        Centred(cards[static_cast<size_t>(i)], {x, y}, {w, h});
    }
}

void CaptionFit::LateUpdate() {
    auto* text = gameObject()->GetComponent<engine::Text>();
    if (!text) return;
    const engine::Rect r = RectTransform::Of(gameObject())->rect();
    // Taken once, before any shrinking. Later fits start from it again, so a caption that shrank
    // for a long text can grow back for a shorter one.
    if (baseSize_ == 0) baseSize_ = text->fontSize;
    if (text->text == fittedText_ && r.width == fittedW_ && r.height == fittedH_) return;
    fittedText_ = text->text;
    fittedW_ = r.width;
    fittedH_ = r.height;
    if (r.width <= 0 || text->text.empty()) return;
    const std::string shown = text->text;
    // One word per line: the unwrapped width of that is the widest word.
    std::string words = shown;
    std::replace(words.begin(), words.end(), ' ', '\n');
    // The size drops by 2 and is held at minSize, where the loop ends whether the text fits or
    // not. From 32 down to 16 that is at most 9 tries.
    for (int size = baseSize_;; size -= 2) {
        text->fontSize = std::max(size, minSize);
        text->text = words;
        const float widest = text->preferredWidth();
        // The real text must be back before the height is measured, as one word per line would
        // count too many lines.
        text->text = shown;
        if (text->fontSize == minSize) break;
        if (widest <= r.width && (r.height <= 0 || text->preferredHeight() <= r.height)) break;
    }
}

void CategoryBadge::LateUpdate() {
    engine::Transform* card = transform()->parent();
    auto* props = card ? card->gameObject()->GetComponent<content::PanelProperties>() : nullptr;
    if (!props) return;
    // On a card, a true isBought brings out the coin and the price, and false the word for open.
    // The category screen reads the flag on its grid the other way round: there true hides the buy
    // bar.
    const int state = props->isBought ? 1 : 0;
    const float cardW = RectTransform::Of(card->gameObject())->rect().width;
    if (state == shownState_ && props->price == shownPrice_ && cardW == shownCardW_) return;
    shownState_ = state;
    shownPrice_ = props->price;
    shownCardW_ = cardW;
    engine::Transform* coin = transform()->Find("Coin");
    engine::Transform* amount = transform()->Find("Amount");
    if (coin) coin->gameObject()->SetActive(props->isBought);
    auto* text = amount ? amount->gameObject()->GetComponent<engine::Text>() : nullptr;
    if (!text) return;
    text->text = props->isBought ? std::to_string(props->price) : shell::Say("Catalogue.Open");
    const float left = props->isBought ? 58.f : 14.f, right = 14.f;
    Span(amount->gameObject(), {0, 0}, {1, 1}, {left, 0}, {-right, 0});
    // The badge takes the width its word needs ("Открыто" is wider than a price), within the
    // card; a word wider still is shrunk by the caption fit.
    auto* fit = amount->gameObject()->GetComponent<CaptionFit>();
    // The width is measured at the caption's original size. At a size already shrunk by
    // CaptionFit, the badge would stay too narrow for the text ever to grow back.
    const int size = fit && fit->baseSize() > 0 ? fit->baseSize() : text->fontSize;
    const int shownSize = text->fontSize;
    text->fontSize = size;
    const float wanted = text->preferredWidth() + left + right;
    text->fontSize = shownSize;
    // Leaves 14 on either side, so a card 385 wide allows 357. The floor of 120 keeps the upper
    // bound from dropping below the lower one, which std::clamp does not permit, while the card
    // has no width yet.
    const float most = std::max(120.f, cardW - 28);
    At(gameObject(), {1, 1}, {1, 1}, {-14, -14}, {std::clamp(wanted, 120.f, most), 60});
}

void MakeCataloguePage(GameObject* page) {
    GameObject* list = Node("Categories", page);
    Fill(list);
    auto* controller = list->AddComponent<content::CategoryController>();
    controller->ScriptRole = content::Role::Category;
    controller->PanelPrefab = [](engine::Transform* parent) {
        GameObject* card = CataloguePanel(parent, true);
        // Needed by the other components: CardStrip skips children without it, and CategoryBadge
        // does nothing until it finds it.
        card->AddComponent<content::PanelProperties>();
        auto* open = card->AddComponent<content::CategoryPuzzle>();
        open->loadScene = LoadWithLoader;
        engine::Ref<content::CategoryPuzzle> ref(open);
        card->GetComponent<engine::Button>()->onClick.AddPersistentListener([ref] {
            if (content::CategoryPuzzle* p = ref.get()) p->GoToScene();
        });
        return card;
    };
    list->AddComponent<CardStrip>();

    engine::Text* waiting = Label(page, shell::Say("Catalogue.Loading"), {.size = 40}, "Waiting");
    ThemedRole(waiting->gameObject(), ThemeRole::SoftInk, "Text");
    engine::Ref<GameObject> waitingRef(waiting->gameObject());
    engine::Ref<content::CategoryController> ref(controller);
    controller->hideLoadingBarEvent.AddPersistentListener([waitingRef] {
        if (GameObject* w = waitingRef.get()) w->SetActive(false);
    });
    // Offline with nothing kept from an earlier visit: say so instead of an empty page.
    controller->scrollEvent.AddPersistentListener([waitingRef, ref] {
        GameObject* w = waitingRef.get();
        content::CategoryController* c = ref.get();
        // With no panels the label is switched on again, since the hide event may already have
        // turned it off, and its text changes from loading to offline.
        if (!w || !c || c->panelCount > 0) return;
        w->SetActive(true);
        if (auto* text = w->GetComponent<engine::Text>())
            text->text = shell::Say("Catalogue.Offline");
    });
}

void AddCataloguePage() {
    AddMenuPage(kCataloguePageName, &MakeCataloguePage);
}

}  // namespace scenes
