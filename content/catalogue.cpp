/*
 * Builds a list of category or picture panels from a server answer and handles choosing, buying
 * and unlocking them. Build stores on each panel what a later tap needs, and the choice passes to
 * the next scene through preferences such as "Category", "CategoryBought" and "Path". Server
 * exchanges share one pattern: wait until talker.isBusy is false, set it, start PostJson, wait
 * until it clears, then read talker.resp. Guests' purchases and unlocks are recorded in a local
 * store, those of signed-in players by the server.
 */
#include "content/catalogue.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/ads_manager.h"
#include "content/money_manager.h"
#include "content/picture_panel.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "server/image_downloader.h"
#include "server/json_values.h"
#include "server/server_properties.h"

namespace content {
namespace {

using engine::Json;
using engine::Prefs;
using Server::ServerProperties;

// Captions are shown in capitals. The names come in the four languages of the game: Latin and
// Cyrillic have cases, Korean and Japanese none.
std::string Capitals(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c - 32);
        } else if ((c == 0xD0 || c == 0xD1) && i + 1 < s.size()) {
            // Cyrillic: а..п = D0 B0..BF, р..я = D1 80..8F, ё = D1 91.
            const auto d = static_cast<unsigned char>(s[i + 1]);
            // Joins five bits of the lead byte with six of the second: я, D1 8F, gives 0x44F,
            // which becomes 0x42F.
            unsigned cp = ((c & 0x1Fu) << 6) | (d & 0x3Fu);
            if (cp >= 0x430 && cp <= 0x44F)
                cp -= 0x20;
            else if (cp >= 0x450 && cp <= 0x45F)
                cp -= 0x50;
            // The lead byte is rebuilt too, since the capital can fall under the other one: 0x42F
            // is written as D0 AF.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
            // Steps over the second byte, which would otherwise be copied again as a stray.
            ++i;
        } else if (c == 0xC3 && i + 1 < s.size()) {
            // Latin-1 letters à..þ (not ÷, not ß/ÿ which have no single capital here).
            const auto d = static_cast<unsigned char>(s[i + 1]);
            // The lead byte stays the same here: é, C3 A9, becomes C3 89.
            out += static_cast<char>(c);
            out += static_cast<char>(d >= 0xA0 && d <= 0xBE && d != 0xB7 ? d - 0x20 : d);
            ++i;
        } else {
            // Longer UTF-8 sequences pass through here byte by byte and come out whole, as none of
            // their bytes matches a case above.
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Only a JSON true counts; null, a number or the string "true" reads as false.
bool ReadBool(const Json& v) {
    return v.is_boolean() && v.get<bool>();
}

// Null both when the child is missing and when it has no Text.
engine::Text* ChildText(engine::GameObject* go, const char* name) {
    engine::Transform* t = go->transform()->Find(name);
    return t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
}

void Load(const std::function<void(const std::string&)>& loader, const std::string& scene) {
    if (loader)
        loader(scene);
    else
        engine::SceneManager::LoadScene(scene);
}

// Build posts this body and BuyCategory hands it to invalidateRequest; building it in one place
// keeps the two equal.
Json CatalogueRequest() {
    return Json{{"language", Prefs::GetString("Language", "en")},
                {"token", ServerProperties::authToken()}};
}

// Reads "Category" at the moment of the call, so GoToScene has to store it before the next scene
// builds its list.
Json PictureListRequest() {
    return Json{{"catalogs_id", Prefs::GetString("Category", "0")},
                {"token", ServerProperties::authToken()}};
}

std::optional<Server::LocalServer> sharedLocal;

}  // namespace

// With one part missing the other stands alone, without the separator. With neither the result is
// empty, which makes Build hide the caption.
std::string PictureCredit(const Json& picture) {
    if (!picture.is_object()) return {};
    auto text = [&](const char* key) {
        const Json v = picture.value(key, Json());
        return v.is_string() ? v.get<std::string>() : std::string();
    };
    const std::string author = text("author"), licence = text("license");
    if (author.empty()) return licence;
    if (licence.empty()) return author;
    return author + " · " + licence;
}

void PanelProperties::setBoughtState(bool state) {
    // Set before the event is raised, so listeners read the new state. Build writes isBought
    // directly and raises nothing.
    isBought = state;
    boughtStateChanged.Invoke();
}

bool PanelProperties::OpenOnEntry() {
    // "CategoryBought" holds the for-sale flag GoToScene stores, so false means owned. Without the
    // key no category was chosen, and the answer is no.
    return ServerProperties::isGuest() && Prefs::HasKey("CategoryBought") &&
           !Prefs::GetBool("CategoryBought", true);
}

void CategoryController::Start() {
    // Has to exist before Build starts, which dereferences it for categories the server does not
    // mark as bought.
    localServer.emplace(engine::Files::persistentDataPath());
    StartCoroutine(Build());
}

engine::Routine CategoryController::Build() {
    const bool list = ScriptRole == Role::Category;
    const std::string action =
        list ? ServerProperties::GetCategoriesAction : ServerProperties::GetImagesFromCatalogAction;
    Json body = list ? CatalogueRequest() : PictureListRequest();

    while (talker.isBusy) co_await engine::NextFrame{};
    // Set here and not left to PostJson: if the coroutine had not run yet, the wait below would
    // end at once and an old answer would be read.
    talker.isBusy = true;
    StartCoroutine(talker.PostJson(action, std::move(body), 5, true, true));
    while (talker.isBusy) co_await engine::NextFrame{};

    hideLoadingBarEvent.Invoke();
    // A copy, because the loop below waits two frames per panel and talker.resp could be replaced
    // meanwhile.
    const Json answer = talker.resp;
    const bool guest = ServerProperties::isGuest();
    // May be null; isAvailable checks for that.
    auto* grid = gameObject()->GetComponent<PanelProperties>();
    if (answer.is_object() && answer.contains("result") && answer["result"].is_array() &&
        PanelPrefab) {
        for (const Json& item : answer["result"]) {
            if (!item.is_object()) continue;
            engine::GameObject* panel = PanelPrefab(transform());
            if (!panel) continue;
            const std::string url = Server::ReadString(item.value("image", Json())).value_or("");
            if (list) {
                const std::string id = Server::ReadString(item.value("id", Json())).value_or("");
                // GoToScene reads the id back from this name.
                panel->setName(id);
                auto* props = panel->GetComponent<PanelProperties>();
                if (!props) props = panel->AddComponent<PanelProperties>();
                // On a category panel true means still for sale: it is false when the server says
                // bought or when the local store knows the id, and true only when neither does.
                props->isBought = ReadBool(item.value("isBuy", Json()))
                                      ? false
                                      : !localServer->IsBoughtCategory(id);
                props->price = Server::ReadInt(item.value("price", Json())).value_or(0);
                if (engine::Transform* price = panel->transform()->Find("Price"))
                    price->gameObject()->SetActive(false);
            } else {
                // LoadGame later stores this name as "Path", so it has to be the picture's address
                // and not its title.
                panel->setName(Server::ImageDownloader::LocalPictureUrl(url));
                auto* puzzle = panel->GetComponent<PuzzlePanel>();
                if (!puzzle) puzzle = panel->AddComponent<PuzzlePanel>();
                puzzle->buyData = grid;
                puzzle->id = Server::ReadInt(item.value("id", Json())).value_or(0);
                const bool unlocked = ReadBool(item.value("unlocked", Json()));
                // A guest's unlocks live on this device; a signed-in player's on the server,
                // which already counts them in "unlocked".
                puzzle->isUnlocked =
                    unlocked ||
                    (guest && PuzzlePanel::SharedLocalServer().IsBoughtPicture(puzzle->id));
                puzzle->UpdateElement();
                if (engine::Text* credit = ChildText(panel, "Credit")) {
                    credit->text = PictureCredit(item);
                    credit->gameObject()->SetActive(!credit->text.empty());
                }
            }
            if (auto* button = panel->GetComponent<engine::Button>())
                button->setInteractable(false);
            if (auto* image = panel->GetComponent<engine::RawImage>())
                StartCoroutine(PicturePanel::Fill(url, engine::Ref<engine::RawImage>(image)));
            ++panelCount;
            // The panel may be destroyed during the two waits; the reference shows that, and the
            // list goes on with the next item.
            engine::Ref<engine::GameObject> held(panel);
            co_await engine::NextFrame{};
            co_await engine::NextFrame{};
            if (!held) continue;
            if (engine::Text* text = ChildText(held.get(), "Text"))
                text->text = Capitals(Server::ReadString(item.value("name", Json())).value_or(""));
        }
    }
    // Reached after an unusable answer too: the list then counts as finished with no panel added.
    finished = true;
    scrollEvent.Invoke();
}

void CategoryPuzzle::GoToScene() {
    engine::GameObject* panel = gameObject();
    auto* props = panel->GetComponent<PanelProperties>();
    // A panel without PanelProperties counts as for sale, at price 0.
    const bool forSale = props ? props->isBought : true;
    const int price = props ? props->price : 0;
    engine::Text* text = ChildText(panel, "Text");
    // The next scene learns its category from these preferences, so all of them are written before
    // the load.
    Prefs::SetString("Category", panel->name());
    Prefs::SetString("CategoryName", text ? text->text : std::string());
    Prefs::SetString("CategoryType", panel->name());
    Prefs::SetBool("CategoryBought", forSale);
    Prefs::SetInt("CategoryPrice", price);
    engine::Log::Info(std::string("CategoryBought ") + (forSale ? "True" : "False"));
    Load(loadScene, kCategoryScene);
}

void CategoryNameUpdater::Start() {
    if (auto* text = GetComponent<engine::Text>())
        text->text =
            Capitals(Prefs::HasKey("CategoryName") ? Prefs::GetString("CategoryName") : fallback);
}

void CategoryPriceSet::Start() {
    // Without a stored price the text keeps what it already shows.
    if (!Prefs::HasKey("CategoryPrice")) return;
    if (auto* text = GetComponent<engine::Text>())
        text->text = std::to_string(Prefs::GetInt("CategoryPrice"));
}

void CategoryBuyer::Buy() {
    std::vector<std::string> ids;
    if (Prefs::HasKey("Category")) ids.push_back(Prefs::GetString("Category"));
    const int price = Prefs::GetInt("CategoryPrice", 0);
    // Off until done() runs, so a second tap cannot start another purchase during the waits. Each
    // way out of BuyCategory therefore has to call done().
    if (button) button->setInteractable(false);
    StartCoroutine(BuyCategory(std::move(ids), price));
}

void CategoryBuyer::done() {
    if (button) button->setInteractable(true);
}

// The price is for the whole list and is taken once, not per id. The ids come by value because the
// coroutine outlives the call that started it.
engine::Routine CategoryBuyer::BuyCategory(std::vector<std::string> ids, int price) {
    // Nothing to buy: an empty list would be paid for and open nothing.
    if (ids.empty()) {
        onFail.Invoke();
        done();
        co_return;
    }
    if (!MoneyManager::CanAfford(price)) {
        onMoneyNotEnough.Invoke();
        done();
        co_return;
    }
    if (ServerProperties::isGuest()) {
        // A guest's purchase is kept on this device, but it is made only against the server's
        // catalogue of this moment: offline, or for a category the server does not list, it
        // fails and nothing is paid, as a signed-in purchase does.
        while (talker.isBusy) co_await engine::NextFrame{};
        talker.isBusy = true;
        StartCoroutine(talker.PostJson(ServerProperties::GetCategoriesAction, CatalogueRequest(),
                                       -1, true, false));
        while (talker.isBusy) co_await engine::NextFrame{};
        bool listed = talker.resp.is_object() && talker.resp.contains("result") &&
                      talker.resp["result"].is_array();
        // One missing id fails the whole purchase: ids 3 and 7 against a list holding only 3 leave
        // listed false. An entry without a readable id matches nothing.
        for (const std::string& id : ids) {
            bool found = false;
            if (listed)
                for (const Json& c : talker.resp["result"])
                    if (c.is_object() && Server::ReadString(c.value("id", Json())) == id)
                        found = true;
            listed = listed && found;
        }
        // The balance may have changed while the list was on its way.
        if (!listed || !MoneyManager::CanAfford(price)) {
            // Tells the two failures apart: the category was listed, so it was the balance that
            // fell short.
            if (listed)
                onMoneyNotEnough.Invoke();
            else
                onFail.Invoke();
            done();
            co_return;
        }
        Server::LocalServer(engine::Files::persistentDataPath()).BuyCategory(ids);
        if (money) money->SetMoney(MoneyManager::Money() - price);
        onSuccessBuy.Invoke();
        // False marks the category as owned, the flag OpenOnEntry reads. It changes after
        // onSuccessBuy, so a listener of that event still sees the former value.
        Prefs::SetBool("CategoryBought", false);
        done();
        co_return;
    }

    Json idArray = Json::array();
    for (const std::string& id : ids) idArray.push_back(id);
    Json body{{"token", ServerProperties::authToken()},
              {"catalog_id_array", std::move(idArray)},
              {"catalog_price", price}};
    while (talker.isBusy) co_await engine::NextFrame{};
    talker.isBusy = true;
    StartCoroutine(
        talker.PostJson(ServerProperties::BuyCatalogAction, std::move(body), -1, true, false));
    while (talker.isBusy) co_await engine::NextFrame{};
    // The coins are taken only after the server's true; any other answer ends in onFail with the
    // balance untouched.
    if (talker.resp.is_object() && ReadBool(talker.resp.value("result", Json()))) {
        if (money) money->SetMoney(MoneyManager::Money() - price);
        onSuccessBuy.Invoke();
        Prefs::SetBool("CategoryBought", false);
        // Both lists were fetched before the purchase and still describe the category as unbought.
        // The guest branch needs no such step for the categories, as Build asks the local store
        // about them.
        Server::ServerTalker::invalidateRequest(ServerProperties::GetCategoriesAction,
                                                CatalogueRequest());
        Server::ServerTalker::invalidateRequest(ServerProperties::GetImagesFromCatalogAction,
                                                PictureListRequest());
    } else {
        onFail.Invoke();
    }
    done();
}

// The paths are compared on every call, so a changed data directory brings a new store. Replacing
// it ends the old object: do not keep the returned reference across calls.
Server::LocalServer& PuzzlePanel::SharedLocalServer() {
    if (!sharedLocal ||
        sharedLocal->path() != Server::LocalServer(engine::Files::persistentDataPath()).path())
        sharedLocal.emplace(engine::Files::persistentDataPath());
    return *sharedLocal;
}

// References obtained from SharedLocalServer are invalid after this; the next call makes a new
// store.
void PuzzlePanel::ForgetSharedLocalServer() {
    sharedLocal.reset();
}

void PuzzlePanel::Start() {
    SharedLocalServer();
    UpdateElement();
}

void PuzzlePanel::UpdateElement() {
    engine::Transform* mark = transform()->Find("youtube");
    if (!mark) return;
    // The state is read once, so this method has to run again after isUnlocked or the grid's state
    // changes.
    const bool locked = !isAvailable();
    // The mark may be a picture or a drawn group; either way nothing of it shows on an open one.
    if (auto* image = mark->gameObject()->GetComponent<engine::Image>()) image->setEnabled(locked);
    mark->gameObject()->SetActive(locked);
}

// Here a true isBought opens every picture of the grid, the reverse of its meaning on a category
// panel made by Build. Without buyData only the picture's own unlock counts.
bool PuzzlePanel::isAvailable() const {
    return (buyData && buyData->isBought) || isUnlocked;
}

void PuzzlePanel::StartGame() {
    if (isAvailable())
        LoadGame();
    else
        LoadAds();
}

// Unlike StartGame it does not load the game: true tells the caller it may go on, false that the
// unlock offer was made instead.
bool PuzzlePanel::TryStartGame() {
    if (isAvailable()) return true;
    LoadAds();
    return false;
}

void PuzzlePanel::LoadGame() {
    // Written before the load, so that the game scene finds its picture.
    Prefs::SetString("Path", gameObject()->name());
    Load(loadScene, kGameScene);
}

void PuzzlePanel::LoadAds() {
    // The reward can come long after this call, when the panel may be gone; the action then does
    // nothing.
    engine::Ref<PuzzlePanel> self(this);
    ShowAdWithCallback::SetCallback(gameObject(), [self] {
        if (PuzzlePanel* p = self.get()) p->Unlock();
    });
    // Comes after SetCallback, so a video started from the offer already has its action.
    if (offerUnlock) offerUnlock(*this);
}

void PuzzlePanel::Unlock() {
    StartCoroutine(UnlockPicture({id}));
}

// The ids are taken by value: Unlock passes a temporary list, and a reference to it would dangle
// after the first wait.
engine::Routine PuzzlePanel::UnlockPicture(std::vector<int> ids) {
    if (ServerProperties::isGuest()) {
        SharedLocalServer().BuyPictures(ids);
        // Set before onUnlock, so a listener that asks isAvailable gets true.
        isUnlocked = true;
        onUnlock.Invoke();
        UpdateElement();
        co_return;
    }
    Json idArray = Json::array();
    for (int i : ids) idArray.push_back(i);
    Json body{{"token", ServerProperties::authToken()}, {"picture_id_array", std::move(idArray)}};
    while (talker.isBusy) co_await engine::NextFrame{};
    talker.isBusy = true;
    StartCoroutine(
        talker.PostJson(ServerProperties::UnlockPictureAction, std::move(body), -1, true, false));
    while (talker.isBusy) co_await engine::NextFrame{};
    // A signed-in player's picture opens only on the server's true; until then isUnlocked keeps
    // its value.
    if (talker.resp.is_object() && ReadBool(talker.resp.value("result", Json()))) {
        isUnlocked = true;
        onUnlock.Invoke();
        // The list fetched earlier still has the picture locked, and Build would take "unlocked"
        // from it on the next visit.
        Server::ServerTalker::invalidateRequest(ServerProperties::GetImagesFromCatalogAction,
                                                PictureListRequest());
    } else {
        engine::Log::Error("Unlock failed.");
        onUnlockFailed.Invoke();
    }
    // Runs after either outcome; after a failure the state is unchanged, so the mark stays as it
    // was.
    UpdateElement();
}

}  // namespace content
