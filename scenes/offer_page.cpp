/*
 * Fills one menu page with the day's offer and wires its purchase. MakeOfferPage creates the
 * texts, the carousel and the buy button, then hands them to SpecialOffer, which works on them
 * from there. A press on buy goes through a question dialog to SpecialOffer, and the outcome comes
 * back as one of three CategoryBuyer events. Each of those returns to SpecialOffer, and the two
 * failures also show a message.
 */
#include "scenes/offer_page.h"

#include <string>
#include <utility>

#include "content/catalogue.h"
#include "content/money_manager.h"
#include "content/offer_day.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "scenes/catalogue_page.h"
#include "scenes/menu_scene.h"
#include "scenes/random_page.h"
#include "scenes/scene_kit.h"
#include "shell/language_parser.h"
#include "shell/modal_dialog.h"
#include "shell/scene_loader.h"
#include "shell/theme_palette.h"

namespace scenes {

using engine::GameObject;
using engine::Ref;
using shell::DialogText;
using shell::ThemeRole;

namespace {

// Both arguments are language keys, not finished words. No buttons are set, so the dialog gets
// whatever it has by default.
void Message(const char* title, const char* message) {
    shell::DialogDef d;
    d.title = DialogText::Key(title);
    d.message = DialogText::Key(message);
    shell::ShowDialog(std::move(d));
}

engine::Text* Soft(GameObject* parent, const std::string& text, const TextLook& look,
                   const Anchors& a, const char* name, ThemeRole role = ThemeRole::Ink) {
    engine::Text* t = Label(parent, text, look, a, name);
    // The role ties the label to the theme, so its colour is not fixed by the look passed in.
    ThemedRole(t->gameObject(), role, "Text");
    return t;
}

}  // namespace

void MakeOfferPage(GameObject* page) {
    Soft(page, shell::Say("Offers.Title"), {.size = 44, .style = kBold},
         Anchors{{0, 0.86f}, {0.5f, 1}, {8, 0}, {0, 0}}, "Title", ThemeRole::Accent);

    // The countdown: four numbers, each with its unit.
    GameObject* clock = Node("OfferTimer", page);
    Span(clock, {0.5f, 0.86f}, {1, 1}, {0, 0}, {-8, 0});
    auto* timer = clock->AddComponent<content::OfferTimer>();
    const char* units[] = {"Offers.Days", "Offers.Hours", "Offers.Minutes", "Offers.Seconds"};
    // Pointers to the timer's own handles, in the same order as units, so the loop can fill each
    // field beside its unit. The two arrays must be kept in step.
    Ref<engine::Text>* fields[] = {&timer->daysText, &timer->hoursText, &timer->minsText,
                                   &timer->secsText};
    for (int i = 0; i < 4; ++i) {
        // Each pair takes a quarter of the clock: the number the first 0.1, the unit from 0.105
        // on. For i = 2 the number covers 0.5 to 0.6 and the unit 0.605 to 0.75.
        const float x0 = 0.25f * static_cast<float>(i);
        *fields[i] =
            Soft(clock, "0", {.size = 40, .align = engine::TextAnchor::MiddleRight, .style = kBold},
                 Anchors{{x0, 0}, {x0 + 0.1f, 1}, {0, 0}, {0, 0}}, "Number");
        // Two digits never wrap: "48" read as "4" over "8" on a narrow phone.
        (*fields[i])->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
        Soft(clock, shell::Say(units[i]), {.size = 24, .align = engine::TextAnchor::MiddleLeft},
             Anchors{{x0 + 0.105f, 0}, {x0 + 0.25f, 1}, {0, 0}, {0, 0}}, "Unit",
             ThemeRole::SoftInk);
    }

    // The carousel takes the height from 0.2 to 0.84, between the footer, which ends at 0.18, and
    // the title row, which starts at 0.86.
    GameObject* snap = CarouselNode(page, 0.2f, 0.84f);

    GameObject* footer = Node("Footer", page);
    Span(footer, {0, 0}, {1, 0.18f}, {0, 0}, {0, 0});
    engine::Text* old =
        Soft(footer, "", {.size = 34, .align = engine::TextAnchor::MiddleRight},
             Anchors{{0, 0}, {0.25f, 1}, {0, 0}, {0, 0}}, "PriceOld", ThemeRole::SoftInk);
    engine::Text* now = Soft(footer, "", {.size = 44, .style = kBold},
                             Anchors{{0.25f, 0}, {0.45f, 1}, {0, 0}, {0, 0}}, "PriceNew");
    GameObject* badge = Node("Discount", footer);
    Span(badge, {0.46f, 0.1f}, {0.62f, 0.9f}, {0, 0}, {0, 0});
    Paint(badge, shell::PaletteColors(ThemeRole::Accent).dark, Rounded(24));
    ThemedRole(badge, ThemeRole::Accent);
    engine::Text* procent =
        Soft(badge, "", {.size = 34, .style = kBold}, Anchors{{0, 0}, {1, 1}, {0, 0}, {0, 0}},
             "Procent", ThemeRole::OnAccent);

    engine::Button* buy = MakeButton(
        "Buy", footer, shell::Say("Category.Buy"), shell::PaletteColors(ThemeRole::Choice).dark,
        {.size = 40, .color = engine::Color::white(), .style = kBold}, Rounded(36));
    Span(buy->gameObject(), {0.66f, 0.05f}, {1, 0.95f}, {0, 0}, {-8, 0});
    ThemedRole(buy->gameObject(), ThemeRole::Choice);
    // Starts disabled, so it cannot be pressed before an offer has been set up.
    buy->setInteractable(false);
    auto* money = footer->AddComponent<content::MoneyManager>();
    auto* buyer = footer->AddComponent<content::CategoryBuyer>();
    buyer->money = money;

    auto* offer = page->AddComponent<content::SpecialOffer>();
    offer->scrollSnap = snap->transform();
    offer->posY = 0;
    offer->PanelPrefab = [](engine::Transform* parent) {
        GameObject* panel = CataloguePanel(parent, true);
        // The shared catalogue panel may carry a badge, which is hidden here. The test covers a
        // panel without one.
        if (engine::Transform* b = panel->transform()->Find("Badge"))
            b->gameObject()->SetActive(false);
        Place(panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {280, 360});
        return panel;
    };
    offer->priceOld = old;
    offer->priceNew = now;
    offer->procent = procent;
    offer->timer = timer;
    offer->buyButton = buy;
    offer->buyer = buyer;
    offer->loadScene = LoadWithLoader;

    Ref<content::SpecialOffer> ref(offer);
    // The buyer reports through events, so each outcome must reach the offer again. Both failures
    // call BuyEnded before the message opens, so the offer knows the attempt is over by then.
    buyer->onSuccessBuy.AddPersistentListener([ref] {
        if (content::SpecialOffer* o = ref.get()) o->BuySuccess();
    });
    buyer->onFail.AddPersistentListener([ref] {
        if (content::SpecialOffer* o = ref.get()) o->BuyEnded();
        Message("Category.FailedTitle", "Category.Failed");
    });
    buyer->onMoneyNotEnough.AddPersistentListener([ref] {
        if (content::SpecialOffer* o = ref.get()) o->BuyEnded();
        Message("Category.NotEnoughTitle", "Category.NotEnough");
    });
    // Asked first: the bundle is paid at once and cannot be given back.
    buy->onClick.AddPersistentListener([ref] {
        content::SpecialOffer* o = ref.get();
        // Asked at the press, since the offer may have changed or ended while the page stood open.
        if (!o || !o->CanBuy()) return;
        shell::DialogDef d;
        d.title = DialogText::Key("Category.BuyTitle");
        // Count and price are written into the text now, so the question shows the values of this
        // moment.
        d.message = DialogText::Plain(shell::Fill(
            shell::Say("Offers.Question"),
            {{"count", std::to_string(o->ids.size())}, {"price", std::to_string(o->price)}}));
        d.buttons = {{DialogText::Key("Category.Cancel"), {}},
                     {DialogText::Key("Category.Buy"), [ref] {
                          if (content::SpecialOffer* x = ref.get()) x->BuyButton();
                      }}};
        shell::ShowDialog(std::move(d));
    });

    auto* sale = page->AddComponent<content::SaleTabController>();
    // The controller is given the page it sits on, so what it shows or hides is the whole page.
    sale->SaleTab = page;
}

void AddOfferPage() {
    AddMenuPage(kOfferPageName, &MakeOfferPage);
}

}  // namespace scenes
