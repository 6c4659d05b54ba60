/*
 * Shows a bundle offer with its countdown and lets the player buy it, and decides separately
 * whether the offer's tab appears. SpecialOffer fetches the offer, and ShowOffer fills in the
 * prices, the timer's end and one panel per category. A press on a panel chooses it, and BuyButton
 * hands all the ids and the price to the buyer. CanBuy is the one gate for the purchase, checked
 * in LateUpdate to set the button and again on the press. SaleTabController makes its own requests
 * with its own talker and ends in Show whichever way it decides.
 */
#include "content/offer_day.h"

#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "content/catalogue.h"
#include "content/picture_panel.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "server/json_values.h"
#include "server/server_properties.h"

namespace content {
namespace {

using engine::Json;
using engine::Prefs;
using Server::ServerProperties;

// Gregorian rule: 2000 and 2024 are leap years, 1900 is not.
bool LeapYear(long y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

// Null when there is no such child or the child has no Text, so callers test the result.
engine::Text* ChildText(engine::GameObject* go, const char* name) {
    engine::Transform* t = go->transform()->Find(name);
    return t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
}

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->text = text;
}

// Changes ASCII letters only, whose two cases lie 32 apart. The bytes of other UTF-8 letters pass
// through unchanged.
std::string Upper(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

Json OfferRequest() {
    return Json{{"language", Prefs::GetString("Language", "en")}};
}

// The result points into answer, so answer must outlive it.
const Json* OfferOf(const Json& answer) {
    if (!answer.is_object() || !answer.contains("result") || !answer["result"].is_object())
        return nullptr;
    return &answer["result"];
}

}  // namespace

double UtcNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Splits the span into a time of day and whole days, then walks those days through the calendar
// from 1 January of year 1. For 90061.5 seconds the result is 1 day, 1 hour, 1 minute and 1
// second. A span of exactly 40 days shows 9, because January's 31 days are taken off.
CountdownParts CountdownFor(double remaining) {
    CountdownParts p;
    // The negated test catches NaN as well, and infinity is stopped here because it cannot be cast
    // to an integer.
    if (!(remaining > 0) || !std::isfinite(remaining)) return p;
    const auto whole = static_cast<long long>(std::floor(remaining));
    p.secs = static_cast<int>(whole % 60);
    p.mins = static_cast<int>(whole / 60 % 60);
    p.hours = static_cast<int>(whole / 3600 % 24);
    // The calendar repeats every 400 years, so the day of the month needs only the rest.
    long days = static_cast<long>(whole / 86400 % 146097);
    // Ends within 400 rounds, since days is below the length of 400 years. Day 365 is the first
    // day of year 2, as year 1 is not a leap year.
    for (long year = 1;; ++year) {
        const long inYear = LeapYear(year) ? 366 : 365;
        if (days < inYear) {
            static constexpr int kMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            for (int m = 0; m < 12; ++m) {
                // Month 1 is February, counted from zero. What is left in days when the loop stops
                // is also counted from zero, so the first of a month reads 0.
                const int inMonth = kMonth[m] + (m == 1 && LeapYear(year) ? 1 : 0);
                if (days < inMonth) break;
                days -= inMonth;
            }
            break;
        }
        days -= inYear;
    }
    p.days = static_cast<int>(days);
    return p;
}

// With epochStart at 0, endTime is in seconds since 1970: an end of 1000 at clock 940 leaves 60.
// An empty clock falls back to UtcNow.
double OfferTimer::Remaining() const {
    return endTime - ((clock ? clock() : UtcNow()) - epochStart);
}

void OfferTimer::Update() {
    // Past the end the labels rest at zero rather than counting up again.
    const CountdownParts p = CountdownFor(Remaining());
    SetText(daysText, std::to_string(p.days));
    SetText(hoursText, std::to_string(p.hours));
    SetText(minsText, std::to_string(p.mins));
    SetText(secsText, std::to_string(p.secs));
}

// With the default values, children 0, 1 and 2 stand at x = -300, 0 and 300, and the side ones are
// scaled to 0.8. Position follows the child index, so all panels must be attached before the call.
void Carousel::SetBanners(engine::Transform* snap) const {
    if (!snap) return;
    const int n = snap->childCount();
    for (int k = 0; k < n; ++k) {
        engine::Transform* child = snap->GetChild(k);
        const float s = k == 1 ? 1.f : 1.f - scale;
        if (auto* rt = engine::RectTransform::Of(child->gameObject()))
            rt->setAnchoredPosition(
                {static_cast<float>(startPos + k * space), static_cast<float>(posY)});
        child->setLocalScale({s, s, 1});
    }
    // This changes the sibling order: 0, 1, 2 becomes 0, 2, 1. ShowOffer relies on it when it
    // takes the last child as the front panel.
    if (n > 1) snap->GetChild(1)->SetAsLastSibling();
}

void Carousel::Select(engine::Transform* snap, engine::GameObject* panel) const {
    if (!snap || !panel) return;
    for (int a = 0; a < snap->childCount(); ++a) {
        // Looked up by the number ShowOffer gave as a name, because sibling indexes shift whenever
        // a panel comes to the front.
        engine::Transform* child = snap->Find(std::to_string(a));
        if (!child) continue;
        const float s = child->gameObject() == panel ? 1.f : 1.f - scale;
        child->setLocalScale({s, s, 1});
    }
}

bool Carousel::BringForward(engine::Transform* snap, engine::GameObject* panel) {
    // Only a direct child of snap can be moved; for anything else the order stays as it is.
    if (!snap || !panel || panel->transform()->parent() != snap) return false;
    const int index = panel->transform()->GetSiblingIndex();
    if (index == snap->childCount() - 1) return false;
    engine::Log::Info("Index " + std::to_string(index));
    panel->transform()->SetAsLastSibling();
    return true;
}

bool OfferIsOpen(const Json& answer, double now) {
    const Json* offer = OfferOf(answer);
    if (!offer) return false;
    const Json catalogs = offer->value("catalogs", Json());
    const Json end = offer->value("final", Json());
    // Both times are in seconds since 1970. An end equal to now counts as over, the same boundary
    // as OfferTimer::Ended.
    return catalogs.is_array() && !catalogs.empty() && end.is_number() && end.get<double>() > now;
}

void SpecialOffer::Awake() {
    if (engine::Button* b = buyButton.get()) b->setInteractable(false);
}

void SpecialOffer::Start() {
    if (engine::Button* b = buyButton.get()) b->setInteractable(false);
    StartCoroutine(Fetch());
}

engine::Routine SpecialOffer::Fetch() {
    while (talker.isBusy) co_await engine::NextFrame{};
    talker.isBusy = true;
    StartCoroutine(
        talker.PostJson(ServerProperties::GetOfferAction, OfferRequest(), -1, true, true));
    while (talker.isBusy) co_await engine::NextFrame{};
    ShowOffer(talker.resp);
    finished = true;
}

// Works in a fixed order: prices and end time, then the panels, then their places, and last a
// simulated press on the front panel. An answer without an offer changes nothing.
bool SpecialOffer::ShowOffer(const Json& answer) {
    const Json* offer = OfferOf(answer);
    if (!offer) return false;
    // Without a numeric end the timer keeps its old one. The default lies in the past, so CanBuy
    // then refuses.
    if (OfferTimer* t = timer.get())
        if (const Json end = offer->value("final", Json()); end.is_number())
            t->endTime = end.get<double>();
    const std::optional<int> newPrice = Server::ReadInt(offer->value("pricenew", Json()));
    if (newPrice) {
        price = *newPrice;
        SetText(priceNew, std::to_string(price));
    }
    if (auto old = Server::ReadString(offer->value("price", Json()))) SetText(priceOld, *old);
    if (auto pc = Server::ReadString(offer->value("procent", Json())))
        SetText(procent, "-" + *pc + "%");
    ids.clear();
    const Json catalogs = offer->value("catalogs", Json());
    if (catalogs.is_array() && PanelPrefab && scrollSnap) {
        int n = 0;
        for (const Json& c : catalogs) {
            if (!c.is_object()) continue;
            const std::string id = Server::ReadString(c.value("id", Json())).value_or("");
            // An entry without an id could not be bought, so it gets no panel and uses up no
            // number.
            if (id.empty()) continue;
            engine::GameObject* panel = PanelPrefab(transform());
            if (!panel) continue;
            // Numbers count the panels made, not the entries read: a good, a broken and a good
            // entry give "0" and "1". Select needs this unbroken run to find each panel.
            panel->setName(std::to_string(n++));
            if (engine::Text* text = ChildText(panel, "Text"))
                text->text = Upper(Server::ReadString(c.value("name", Json())).value_or(""));
            ids.push_back(id);
            panel->transform()->SetParent(scrollSnap.get(), false);
            if (auto* image = panel->GetComponent<engine::RawImage>())
                StartCoroutine(
                    PicturePanel::Fill(Server::ReadString(c.value("image", Json())).value_or(""),
                                       engine::Ref<engine::RawImage>(image)));
            if (auto* button = panel->GetComponent<engine::Button>()) {
                engine::Ref<SpecialOffer> self(this);
                engine::Ref<engine::GameObject> held(panel);
                // Two listeners share each press: this one sets the scales and chosenPanel, the
                // next records the id and moves the panel to the front.
                button->onClick.AddPersistentListener([self, held] {
                    if (self && held) self->SelectPanel(held.get());
                });
                button->onClick.AddPersistentListener([self, held, id] {
                    if (self && held) self->StartGame(id, held.get());
                });
            }
        }
    }
    // A price that never came would make the bundle free.
    arrived_ = newPrice.has_value() && !ids.empty();
    engine::Transform* snap = scrollSnap.get();
    SetBanners(snap);
    if (snap && snap->childCount() > 0) {
        engine::GameObject* front = snap->GetChild(snap->childCount() - 1)->gameObject();
        // With a single child nothing is pressed here, and chosenId is not set; BuySuccess then
        // falls back on the first id.
        if (snap->childCount() >= 2) {
            chosenPanel = front;
            // Runs the same listeners as a real press, so chosenId matches the panel in front.
            if (auto* button = front->GetComponent<engine::Button>()) button->onClick.Invoke();
        }
    }
    return arrived_;
}

void SpecialOffer::SelectPanel(engine::GameObject* panel) {
    Select(scrollSnap.get(), panel);
    chosenPanel = panel;
}

// Starts no game: it notes which category BuySuccess will open and brings its panel to the front.
void SpecialOffer::StartGame(const std::string& id, engine::GameObject* panel) {
    chosenId = id;
    BringForward(scrollSnap.get(), panel);
}

bool SpecialOffer::CanBuy() const {
    const OfferTimer* t = timer.get();
    // The end is tested only when a timer is set.
    return arrived_ && !buying_ && !ids.empty() && buyer && !(t && t->Ended());
}

// Checked each frame because the offer can run out without any event; the button is written only
// when its state differs.
void SpecialOffer::LateUpdate() {
    if (engine::Button* b = buyButton.get())
        if (b->interactable() != CanBuy()) b->setInteractable(CanBuy());
}

void SpecialOffer::BuyButton() {
    if (!CanBuy()) return;
    // Raised before the purchase starts, so a second press cannot start another. It stays up until
    // BuyEnded is called.
    buying_ = true;
    if (engine::Button* b = buyButton.get()) b->setInteractable(false);
    CategoryBuyer* b = buyer.get();
    // The coroutine belongs to the buyer, not to this component, and buys the whole bundle
    // whichever panel is chosen.
    b->StartCoroutine(b->BuyCategory(ids, price));
}

void SpecialOffer::BuySuccess() {
    // The category opens from the bundle just paid for: its screen must not offer it again.
    const std::string id = chosenId.empty() && !ids.empty() ? ids.front() : chosenId;
    engine::GameObject* panel = chosenPanel.get();
    engine::Text* text = panel ? ChildText(panel, "Text") : nullptr;
    Prefs::SetString("Category", id);
    // Read back from the panel's label, so the name is the upper-case form ShowOffer wrote.
    Prefs::SetString("CategoryName", text ? text->text : std::string());
    Prefs::SetString("CategoryType", id);
    Prefs::SetBool("CategoryBought", false);
    Prefs::SetInt("CategoryPrice", 0);
    if (loadScene)
        loadScene(CategoryPuzzle::kCategoryScene);
    else
        engine::SceneManager::LoadScene(CategoryPuzzle::kCategoryScene);
}

void SaleTabController::Start() {
    // Must exist before Decide runs, which uses it for guests without a test.
    localServer.emplace(engine::Files::persistentDataPath());
    StartCoroutine(Decide());
}

// Each outcome of Decide ends here. The tab is switched before screenSwipe is called, so the
// refresh meets the final state.
void SaleTabController::Show(bool show) {
    shown = show;
    decided = true;
    if (engine::GameObject* tab = SaleTab.get()) tab->SetActive(show);
    if (screenSwipe) screenSwipe();
}

// A signed-in player needs a yes from the server before the offer is requested. A guest skips that
// question and is checked against the local purchases at the end.
engine::Routine SaleTabController::Decide() {
    const auto ask = [this](const std::string& action, Json body, bool cache) {
        return talker.PostJson(action, std::move(body), -1, cache, cache);
    };
    if (!ServerProperties::isGuest()) {
        while (talker.isBusy) co_await engine::NextFrame{};
        talker.isBusy = true;
        StartCoroutine(ask(ServerProperties::checkSaleAction,
                           Json{{"token", ServerProperties::authToken()}}, false));
        while (talker.isBusy) co_await engine::NextFrame{};
        const Json r = talker.resp;
        // Only the JSON value true goes on; no answer, an error object or the text "true" hides
        // the tab.
        if (!(r.is_object() && r.value("result", Json()).is_boolean() && r["result"].get<bool>())) {
            Show(false);
            co_return;
        }
    }
    while (talker.isBusy) co_await engine::NextFrame{};
    talker.isBusy = true;
    StartCoroutine(ask(ServerProperties::GetOfferAction, OfferRequest(), true));
    while (talker.isBusy) co_await engine::NextFrame{};
    const Json answer = talker.resp;
    // An offer that is empty or over has nothing to sell.
    if (!OfferIsOpen(answer, clock ? clock() : UtcNow())) {
        Show(false);
        co_return;
    }
    // One category already bought is enough to hide the whole bundle from a guest. OfferOf is used
    // without a null test because OfferIsOpen has just found the offer and its catalogs array.
    if (ServerProperties::isGuest())
        for (const Json& c : (*OfferOf(answer))["catalogs"])
            if (c.is_object())
                if (auto id = Server::ReadString(c.value("id", Json()));
                    id && localServer->IsBoughtCategory(*id)) {
                    Show(false);
                    co_return;
                }
    Show(true);
}

}  // namespace content
