/*
 * Builds the screen of one category: a header with the coins, a buy bar, a scrolling grid of
 * pictures and a hidden offer to unlock a picture by video. The category's name, price and sale
 * flag come from Prefs, so they have to be stored before the scene loads. The parts meet in one
 * Screen object, which the grid owns and the callbacks hold weakly. A tap on a picture goes to its
 * PuzzlePanel, which may ask for the video offer. A purchase passes through OfferPurchase and
 * CategoryBuyer, and its success marks the grid as bought and rearranges the bar.
 */
#include "scenes/category_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/ads_manager.h"
#include "content/catalogue.h"
#include "content/coin_count_updater.h"
#include "content/money_manager.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "scenes/banner_page.h"
#include "scenes/catalogue_page.h"
#include "scenes/menu_art.h"
#include "scenes/offer_page.h"
#include "scenes/random_page.h"
#include "scenes/scene_kit.h"
#include "shell/house_ad_overlay.h"
#include "shell/language_parser.h"
#include "shell/menu_widgets_grid.h"
#include "shell/modal_dialog.h"
#include "shell/scene_loader.h"
#include "shell/scene_transition.h"
#include "shell/theme.h"
#include "shell/theme_palette.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Ref;
using shell::DialogText;
using shell::ThemeRole;

namespace {

// The heights of the header and the buy bar, and the side margin, in canvas units. BuildBuyBar and
// ArrangeBuyBar both work from them, so the bar and the top of the grid move together.
constexpr float kHeaderH = 150, kBuyH = 130, kMargin = 40;

// Wider screens get more columns than the phone's two, so a picture stays about the size it has
// on a phone instead of filling a desktop window.
class CategoryGridColumns : public engine::Component {
  public:
    Ref<engine::GridLayoutGroup> grid;
    void Update() override {
        engine::GridLayoutGroup* g = grid.get();
        if (!g) return;
        const float width = g->rectTransform()->rect().width;
        // One column for each full 480 units, from 2 to 6: a width of 1000 gives 2, 1500 gives 3
        // and 3000 gives 6.
        const int wanted = std::clamp(static_cast<int>(std::floor(width / 480.f)), 2, 6);
        // The count is raised here and not lowered, so a window made narrower keeps its columns
        // unless something else reduces them.
        if (g->constraintCount < wanted) g->constraintCount = wanted;
    }
};

// The screen: the grid's open state, the buy bar's visibility and the dialogs.
struct Screen {
    Ref<content::PanelProperties> grid;
    Ref<content::CategoryBuyer> buyer;
    Ref<GameObject> buyBar;
    Ref<RectTransform> scroll;
    Ref<content::CategoryController> controller;
    // One label for two messages: it says loading at first, and offline when the controller ends
    // with no panels.
    Ref<engine::Text> empty;
    Ref<GameObject> videoOffer;
    Ref<GameObject> videoOfferBuy;
};

// The screen's state lives as long as its grid, so the callbacks' weak hold ends with it.
class ScreenHolder : public engine::Component {
  public:
    // Once BuildCategoryScene has returned, this is the one strong reference left. A callback that
    // captured the shared_ptr instead of a weak_ptr would keep the Screen alive after the grid is
    // gone.
    std::shared_ptr<Screen> screen;
};

// Two flags must agree: the grid is not open yet, and the stored "CategoryBought" is true, which
// here marks a category that has a price. A missing preference counts as true. After a purchase
// the grid's flag alone is enough to end the sale.
bool ForSale(const Screen& s) {
    content::PanelProperties* g = s.grid.get();
    return g && !g->isBought && engine::Prefs::GetBool("CategoryBought", true);
}

// The top of the picture view lies 280 below the canvas top with the bar (150 + 130) and 150
// without it. Call this again whenever the result of ForSale may have changed.
void ArrangeBuyBar(const Screen& s) {
    const bool show = ForSale(s);
    if (GameObject* bar = s.buyBar.get()) bar->SetActive(show);
    if (RectTransform* rt = s.scroll.get())
        Span(rt->gameObject(), {0, 0}, {1, 1}, {kMargin, 0},
             {-kMargin, -kHeaderH - (show ? kBuyH : 0.f)});
}

// Both arguments are language keys, not finished text.
void Message(const std::string& title, const std::string& message) {
    shell::DialogDef d;
    d.title = DialogText::Key(title);
    d.message = DialogText::Key(message);
    shell::ShowDialog(std::move(d));
}

// The purchase, asked first: a player with too few coins is told so at once.
void OfferPurchase(const Screen& s) {
    content::CategoryBuyer* buyer = s.buyer.get();
    if (!buyer || !ForSale(s)) return;
    const int price = engine::Prefs::GetInt("CategoryPrice", 0);
    // This check spares the player a question that could not succeed. The buyer can still report
    // too few coins through onMoneyNotEnough, which shows the same message.
    if (!content::MoneyManager::CanAfford(price)) {
        Message("Category.NotEnoughTitle", "Category.NotEnough");
        return;
    }
    shell::DialogDef d;
    d.title = DialogText::Key("Category.BuyTitle");
    d.message = DialogText::Plain(shell::Fill(
        shell::Say("Category.BuyQuestion"),
        {{"name", engine::Prefs::GetString("CategoryName")}, {"price", std::to_string(price)}}));
    // The dialog is answered after this function has returned, so the button captures its own Ref
    // and not s, which is a reference and may be gone by then.
    Ref<content::CategoryBuyer> ref = s.buyer;
    d.buttons = {{DialogText::Key("Category.Cancel"), {}},
                 {DialogText::Key("Category.Buy"), [ref] {
                      if (content::CategoryBuyer* b = ref.get()) b->Buy();
                  }}};
    shell::ShowDialog(std::move(d));
}

void BuildHeader(GameObject* root, shell::SceneLoader* loader) {
    GameObject* header = Node("Header", root);
    Span(header, {0, 1}, {1, 1}, {kMargin, -kHeaderH}, {-kMargin, 0});

    engine::Button* back = MakeButton(
        "Back", header, "‹  " + shell::Say("Back"), shell::PaletteColors(ThemeRole::Choice).dark,
        {.size = 40, .color = Color::white(), .style = kBold}, Rounded(40));
    At(back->gameObject(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {260, 96});
    ThemedRole(back->gameObject(), ThemeRole::Choice);
    if (auto* t = back->gameObject()->GetComponentInChildren<engine::Text>())
        ThemedRole(t->gameObject(), ThemeRole::OnChoice, "Text");
    Ref<shell::SceneLoader> loaderRef(loader);
    back->onClick.AddPersistentListener([loaderRef] {
        if (shell::SceneLoader* l = loaderRef.get()) l->LoadLastScene();
    });

    engine::Text* title = Label(header, "", {.size = 56, .style = kBold},
                                Anchors{{0, 0}, {1, 1}, {290, 0}, {-290, 0}}, "Title");
    ThemedRole(title->gameObject(), ThemeRole::Accent, "Text");
    title->gameObject()->AddComponent<content::CategoryNameUpdater>()->fallback =
        shell::Say("Category.Title");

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
    // BuildCategoryScene finds this MoneyManager by the path "Header/Coins" and passes it to the
    // buyer, so the purchase and the coin count work on the same object. Renaming either node
    // breaks that lookup.
    auto* money = coins->AddComponent<content::MoneyManager>();
    auto* updater = coins->AddComponent<content::CoinCountUpdater>();
    updater->money = money;
    updater->label = count;
}

void BuildBuyBar(GameObject* root, Screen& s, content::MoneyManager* money) {
    GameObject* bar = Node("BuyBar", root);
    // The bar runs from 150 to 270 below the top, while the picture view starts at 280. The 10
    // added here is the gap between them.
    Span(bar, {0, 1}, {1, 1}, {kMargin, -kHeaderH - kBuyH + 10}, {-kMargin, -kHeaderH});
    const int price = engine::Prefs::GetInt("CategoryPrice", 0);
    engine::Button* buy = MakeButton(
        "Buy", bar, shell::Fill(shell::Say("Category.BuyFor"), {{"price", std::to_string(price)}}),
        shell::PaletteColors(ThemeRole::Accent).dark,
        {.size = 44, .color = Color::white(), .style = kBold}, Rounded(48));
    Centred(buy->gameObject(), {0, 0}, {620, 104});
    ThemedRole(buy->gameObject(), ThemeRole::Accent);
    if (auto* t = buy->gameObject()->GetComponentInChildren<engine::Text>())
        ThemedRole(t->gameObject(), ThemeRole::OnAccent, "Text");
    auto* buyer = bar->AddComponent<content::CategoryBuyer>();
    buyer->button = buy;
    buyer->money = money;
    s.buyer = buyer;
    s.buyBar = bar;
}

void ShowVideoOffer(const Screen& s) {
    GameObject* offer = s.videoOffer.get();
    if (!offer) return;
    // Decided at each showing, because the category may have been bought since the offer was
    // built.
    if (GameObject* buy = s.videoOfferBuy.get()) buy->SetActive(ForSale(s));
    offer->SetActive(true);
    // Brought to the front of its siblings, so that the dim covers the rest of the screen and
    // takes its taps.
    offer->transform()->SetAsLastSibling();
}

// The video offer of a locked picture ("FreePuzzleCanvas"): the video watched to the end runs
// the reward PuzzlePanel::LoadAds left (the picture unlocks, and its game starts); closed early,
// the player is back at the grid with nothing changed. A category for sale can be bought from
// here too.
void BuildVideoOffer(GameObject* root, const std::shared_ptr<Screen>& s) {
    GameObject* offer = Node(content::PuzzlePanel::kVideoCanvas, root);
    RectTransform::Of(offer)->Stretch();
    Paint(offer, Color(0, 0, 0, 0.55f));  // the dim takes the taps around the card
    GameObject* card = Card(offer, {0, 0}, {900, 780});
    ThemedRole(card, ThemeRole::Card);
    ThemedRole(Label(card, shell::Say("Video.UnlockTitle"), {.size = 56, .style = kBold}, {0, 290},
                     {820, 100}, "Title")
                   ->gameObject(),
               ThemeRole::Accent, "Text");
    engine::Text* message =
        Label(card, shell::Say("Video.Unlock"), {.size = 40}, {0, 150}, {780, 170}, "Message");
    ThemedRole(message->gameObject(), ThemeRole::Ink, "Text");

    // The buy button below is reached from the Screen's own scene objects, so it holds the Screen
    // weakly like the other callbacks.
    std::weak_ptr<Screen> weak = s;
    Ref<GameObject> offerRef(offer);
    auto hide = [offerRef] {
        if (offerRef) offerRef->SetActive(false);
    };

    engine::Button* watch = MakeButton(
        "Watch", card, shell::Say("Video.Watch"), shell::PaletteColors(ThemeRole::Accent).dark,
        {.size = 44, .color = Color::white(), .style = kBold}, Rounded(48));
    Centred(watch->gameObject(), {0, -20}, {640, 116});
    ThemedRole(watch->gameObject(), ThemeRole::Accent);
    if (auto* t = watch->gameObject()->GetComponentInChildren<engine::Text>())
        ThemedRole(t->gameObject(), ThemeRole::OnAccent, "Text");
    auto* video = watch->gameObject()->AddComponent<content::VideoButton>();
    video->button = watch;
    // Read when the reward comes: the offer's action is the one of the picture tapped last.
    video->reward = [] {
        if (auto action = content::ShowAdWithCallback::callback) action();
    };
    // The offer goes away when the video is shown, not when it ends. If no video is available it
    // stays open, and the player can still buy or cancel.
    video->onShow.AddPersistentListener(hide);
    video->onUnavailable.AddPersistentListener([] { shell::SayVideoUnavailable(); });
    Ref<content::VideoButton> videoRef(video);
    watch->onClick.AddPersistentListener([videoRef] {
        if (videoRef) videoRef->Click();
    });

    const int price = engine::Prefs::GetInt("CategoryPrice", 0);
    engine::Button* buy =
        MakeButton("BuyAll", card,
                   shell::Fill(shell::Say("Category.BuyFor"), {{"price", std::to_string(price)}}),
                   shell::PaletteColors(ThemeRole::Choice).dark,
                   {.size = 40, .color = Color::white(), .style = kBold}, Rounded(48));
    Centred(buy->gameObject(), {0, -160}, {640, 110});
    ThemedRole(buy->gameObject(), ThemeRole::Choice);
    if (auto* t = buy->gameObject()->GetComponentInChildren<engine::Text>())
        ThemedRole(t->gameObject(), ThemeRole::OnChoice, "Text");
    buy->onClick.AddPersistentListener([weak, hide] {
        // Hidden first, so the purchase question replaces the offer. Cancelling that question
        // leads back to the grid, not to the offer.
        hide();
        if (auto screen = weak.lock()) OfferPurchase(*screen);
    });

    engine::Button* cancel = MakeButton(
        "Cancel", card, shell::Say("Category.Cancel"), shell::PaletteColors(ThemeRole::Choice).dark,
        {.size = 40, .color = Color::white(), .style = kBold}, Rounded(48));
    Centred(cancel->gameObject(), {0, -295}, {400, 100});
    ThemedRole(cancel->gameObject(), ThemeRole::Choice);
    if (auto* t = cancel->gameObject()->GetComponentInChildren<engine::Text>())
        ThemedRole(t->gameObject(), ThemeRole::OnChoice, "Text");
    cancel->onClick.AddPersistentListener(hide);

    s->videoOffer = offer;
    s->videoOfferBuy = buy->gameObject();
    // Built once and kept inactive; ShowVideoOffer turns the same object on for whichever picture
    // asks.
    offer->SetActive(false);
}

}  // namespace

void BuildCategoryScene() {
    const shell::ThemeColors ground = shell::PaletteColors(ThemeRole::Ground);
    MakeThemedScreenCamera();
    GameObject* logic = GameObject::Create("CategoryLogic");
    auto* loader = logic->AddComponent<shell::SceneLoader>();

    engine::Canvas* canvas = MakeCanvas("Category", {1080, 1080});
    GameObject* root = canvas->gameObject();
    ThemedRole(Backdrop("Ground", root, ground.dark)->gameObject(), ThemeRole::Ground);

    BuildHeader(root, loader);
    // The path is followed without null checks, so BuildHeader has to run first and must keep
    // these names.
    auto* money = root->transform()
                      ->Find("Header/Coins")
                      ->gameObject()
                      ->GetComponent<content::MoneyManager>();

    auto s = std::make_shared<Screen>();
    BuildBuyBar(root, *s, money);

    // The picture grid in a vertical scroll view.
    GameObject* view = Node("Pictures", root);
    RectTransform::Of(view);
    view->AddComponent<engine::RectMask2D>();
    // A fully clear image gives the view a surface of its own, so that a drag can also begin in
    // the gaps between pictures.
    Paint(view, Color(0, 0, 0, 0));
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->horizontal = false;
    GameObject* gridGo = Node("Grid", view);
    // The grid hangs from the top edge with its pivot there, so it grows downwards as rows are
    // added. Its height comes from the size fitter below, and that height is what the view scrolls
    // through.
    Place(gridGo, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    scroll->content = RectTransform::Of(gridGo);
    auto* grid = gridGo->AddComponent<engine::GridLayoutGroup>();
    grid->cellSize = {480, 360};
    grid->spacing = {28, 28};
    grid->padding.top = 10;
    grid->padding.bottom = 40;
    auto* fitter = gridGo->AddComponent<engine::ContentSizeFitter>();
    fitter->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    gridGo->AddComponent<shell::GridViewAdapter>()->script = grid;
    gridGo->AddComponent<CategoryGridColumns>()->grid = grid;
    auto* disabler = gridGo->AddComponent<shell::GridViewButtonsDisabler>();
    auto* props = gridGo->AddComponent<content::PanelProperties>();
    props->price = engine::Prefs::GetInt("CategoryPrice", 0);
    // The entry state is written straight to the field, before the listener below exists. Later
    // changes should go through setBoughtState, as the purchase does, so that the buttons are
    // updated.
    props->isBought = content::PanelProperties::OpenOnEntry();
    Ref<shell::GridViewButtonsDisabler> disablerRef(disabler);
    props->boughtStateChanged.AddPersistentListener([disablerRef] {
        if (shell::GridViewButtonsDisabler* d = disablerRef.get()) d->UpdateElements();
    });
    s->grid = props;
    s->scroll = RectTransform::Of(view);

    auto* controller = gridGo->AddComponent<content::CategoryController>();
    controller->ScriptRole = content::Role::Image;
    std::weak_ptr<Screen> weak = s;
    controller->PanelPrefab = [weak](engine::Transform* parent) {
        GameObject* panel = CataloguePanel(parent, false);
        auto* puzzle = panel->AddComponent<content::PuzzlePanel>();
        puzzle->loadScene = &LoadWithLoader;
        // The panel argument is not needed: the video's reward runs the action held in
        // ShowAdWithCallback, which belongs to the picture tapped last. One offer can therefore
        // serve the whole grid.
        puzzle->offerUnlock = [weak](content::PuzzlePanel&) {
            if (auto screen = weak.lock()) ShowVideoOffer(*screen);
        };
        Ref<content::PuzzlePanel> ref(puzzle);
        // A picture unlocked by its video is played at once: that is what the player asked for.
        puzzle->onUnlock.AddPersistentListener([ref] {
            if (content::PuzzlePanel* p = ref.get()) p->LoadGame();
        });
        puzzle->onUnlockFailed.AddPersistentListener(
            [] { Message("Video.UnlockFailedTitle", "Video.UnlockFailed"); });
        // A tap goes through StartGame, while the unlock listener above calls LoadGame directly.
        panel->GetComponent<engine::Button>()->onClick.AddPersistentListener([ref] {
            if (content::PuzzlePanel* p = ref.get()) p->StartGame();
        });
        return panel;
    };
    s->controller = controller;

    engine::Text* waiting = Label(view, shell::Say("Catalogue.Loading"), {.size = 40}, "Waiting");
    ThemedRole(waiting->gameObject(), ThemeRole::SoftInk, "Text");
    s->empty = waiting;
    controller->hideLoadingBarEvent.AddPersistentListener([weak] {
        if (auto screen = weak.lock())
            if (engine::Text* t = screen->empty.get()) t->gameObject()->SetActive(false);
    });
    controller->scrollEvent.AddPersistentListener([weak] {
        auto screen = weak.lock();
        if (!screen) return;
        content::CategoryController* c = screen->controller.get();
        engine::Text* t = screen->empty.get();
        // Panels on the grid mean there is nothing to report. Otherwise the label must be made
        // active again, since the hide event may have turned it off.
        if (!c || !t || c->panelCount > 0) return;
        t->text = shell::Say("Catalogue.Offline");
        t->gameObject()->SetActive(true);
    });

    content::CategoryBuyer* buyer = s->buyer.get();
    buyer->onSuccessBuy.AddPersistentListener([weak] {
        auto screen = weak.lock();
        if (!screen) return;
        // The state has to change before the bar is arranged, because ForSale reads it. In the
        // other order the buy bar would stay on screen after the purchase.
        if (content::PanelProperties* g = screen->grid.get()) g->setBoughtState(true);
        ArrangeBuyBar(*screen);
    });
    buyer->onFail.AddPersistentListener([] { Message("Category.FailedTitle", "Category.Failed"); });
    buyer->onMoneyNotEnough.AddPersistentListener(
        [] { Message("Category.NotEnoughTitle", "Category.NotEnough"); });
    // The button leads to the question, not to Buy itself; Buy runs from the dialog's second
    // button. The buyer was stored by BuildBuyBar, which is why that call comes before this
    // wiring.
    buyer->button->onClick.AddPersistentListener([weak] {
        if (auto screen = weak.lock()) OfferPurchase(*screen);
    });
    BuildVideoOffer(root, s);
    // Hands the Screen over to the grid. Without this it would be destroyed when the function
    // returns, and the weak callbacks would find nothing.
    gridGo->AddComponent<ScreenHolder>()->screen = s;
    // Comes last, as it needs the grid, the bar and the view to be stored in the Screen: with no
    // grid set, ForSale is false and the bar would be hidden.
    ArrangeBuyBar(*s);
}

// Calling this more than once does no harm, as a name already registered is left alone.
void RegisterCategoryScene() {
    if (!engine::SceneManager::Exists(kCategorySceneName))
        engine::SceneManager::Register(kCategorySceneName, &BuildCategoryScene);
}

// The menu shows the catalogue pages wherever this screen is part of the game: the random
// pictures and the offer lead here or into a game.
namespace {
// The comma expression runs the four calls from left to right while the program's static objects
// are being initialised; the bool just gives them a place to run. The order between source files
// is not fixed at that point, so these functions must not rely on another file's dynamically
// initialised globals being ready.
const bool kCataloguePageAdded =
    (AddCataloguePage(), AddRandomPage(), AddOfferPage(), AddBannerPage(), true);
}  // namespace

}  // namespace scenes
