// The catalogue against the real reference server on loopback (its demo catalogue holds free
// and priced categories, read at the start of each test), for a guest on the content cache and
// for a signed-in player, and offline.
#include "content/catalogue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/money_manager.h"
#include "engine/io/json.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "server/local_server.h"
#include "server/server_properties.h"
#include "tests/server/test_support.h"
#include "tests/support/embedded_server_suite.h"
#include "tests/support/game_statics.h"
#include "tests/support/temp_data_dir.h"

namespace {

using content::CategoryBuyer;
using content::CategoryController;
using content::CategoryPuzzle;
using content::MoneyManager;
using content::PanelProperties;
using content::PuzzlePanel;
using content::Role;
using engine::GameObject;
using engine::Json;
using engine::Prefs;
using Server::ServerProperties;
using testing_support::RunFrames;
using testing_support::RunUntil;

// Asks the server directly, never through the response cache.
class Asker : public engine::Component {
  public:
    Server::ServerTalker talker;
    int answers = 0;
    engine::Routine Ask(std::string action, Json body) {
        while (talker.isBusy) co_await engine::NextFrame{};
        talker.isBusy = true;
        StartCoroutine(talker.PostJson(action, body, -1, true, false));
        while (talker.isBusy) co_await engine::NextFrame{};
        ++answers;
    }
};

// A panel as the screens make it: a button and a picture, with the children the controller
// and the panels look for.
GameObject* MakePanel(engine::Transform* parent) {
    GameObject* panel = GameObject::Create("panel", parent);
    panel->AddComponent<engine::RawImage>();
    panel->AddComponent<engine::Button>();
    for (const char* child : {"Text", "Credit"})
        GameObject::Create(child, panel->transform())->AddComponent<engine::Text>();
    GameObject::Create("youtube", panel->transform())->AddComponent<engine::Image>();
    GameObject::Create("loading", panel->transform());
    return panel;
}

class CatalogueTest : public testing_support::DataDirTest {
  protected:
    static void SetUpTestSuite() { testsupport::EmbeddedServerSuite::Start(); }
    static void TearDownTestSuite() { testsupport::EmbeddedServerSuite::Stop(); }

    void SetUp() override {
        DataDirTest::SetUp();
        PuzzlePanel::ForgetSharedLocalServer();
        ASSERT_TRUE(ServerProperties::SetAddress(testsupport::EmbeddedServerSuite::address()));
        asker = GameObject::Create("asker")->AddComponent<Asker>();
        ServerProperties::setAuthToken(ServerProperties::kGuestToken);
        // The demo's categories, from a fresh list: at least one free and two priced within a
        // new guest's 100 coins.
        const Json list = Ask(ServerProperties::GetCategoriesAction,
                              Json{{"language", "en"}, {"token", "token"}});
        cats.clear();
        for (const Json& c : list["result"])
            cats.push_back(
                {c["id"].get<std::string>(), c["name"].get<std::string>(), c["price"].get<int>()});
        int free = 0, priced = 0;
        for (const Category& c : cats) (c.price == 0 ? free : priced) += 1;
        ASSERT_TRUE(free >= 1 && priced >= 2) << list.dump();
        ASSERT_LE(Priced(0).price, 80);
    }

    struct Category {
        std::string id, name;
        int price;
    };
    const Category& Free() const {
        for (const Category& c : cats)
            if (c.price == 0) return c;
        return cats.front();
    }
    // The i-th priced category in the server's order.
    const Category& Priced(int i) const {
        for (const Category& c : cats)
            if (c.price > 0 && i-- == 0) return c;
        return cats.back();
    }

    Json Ask(const std::string& action, const Json& body) {
        const int before = asker->answers;
        asker->StartCoroutine(asker->Ask(action, body));
        EXPECT_TRUE(RunUntil([&] { return asker->answers > before; }, 60)) << action;
        return asker->talker.resp;
    }

    // A new account with `coins` coins, signed in.
    void SignIn(int coins) {
        static int n = 0;
        const std::string email = "player" + std::to_string(++n) + "-" +
                                  std::to_string(reinterpret_cast<uintptr_t>(this)) +
                                  "@catalogue.test";
        const Json answer =
            Ask("reg", Json{{"email", email}, {"password", "secret-12"}, {"languages", "en"}});
        const Json reg = answer.value("result", Json());
        ASSERT_TRUE(reg.is_object() && reg.value("result", false)) << answer.dump();
        const std::string token = reg.value("value", "");
        ASSERT_FALSE(token.empty());
        ServerProperties::setAuthToken(token);
        for (int left = coins; left > 0; left -= 50)
            Ask(ServerProperties::AddMoneyAction,
                Json{{"token", token}, {"action", "add"}, {"count", std::min(left, 50)}});
        const Json info = Ask(ServerProperties::GetTokenInfoAction, Json{{"token", token}});
        ASSERT_EQ(info["result"].value("money", -1), coins) << info.dump();
    }

    CategoryController* MakeController(Role role) {
        GameObject* go = GameObject::Create("list");
        if (role != Role::Category) go->AddComponent<PanelProperties>();
        auto* c = go->AddComponent<CategoryController>();
        c->ScriptRole = role;
        c->PanelPrefab = MakePanel;
        return c;
    }

    // Built and every caption written.
    CategoryController* Built(Role role) {
        CategoryController* c = MakeController(role);
        EXPECT_TRUE(RunUntil([&] { return c->finished; }, 60));
        return c;
    }

    static GameObject* PanelNamed(CategoryController* c, const std::string& name) {
        engine::Transform* t = c->transform()->Find(name);
        return t ? t->gameObject() : nullptr;
    }

    MoneyManager* MakeMoney() {
        auto* m = GameObject::Create("coins")->AddComponent<MoneyManager>();
        EXPECT_TRUE(RunUntil([] { return MoneyManager::Money() >= 0; }, 30));
        return m;
    }

    struct Outcome {
        int success = 0, fail = 0, poor = 0;
    };
    // Buys through the category screen's button, as a tap does, and waits for the outcome.
    Outcome Buy(MoneyManager* money) {
        auto* buyer = GameObject::Create("buy")->AddComponent<CategoryBuyer>();
        buyer->button = buyer->gameObject()->AddComponent<engine::Button>();
        buyer->money = money;
        auto out = std::make_shared<Outcome>();
        buyer->onSuccessBuy.AddListener([out] { ++out->success; });
        buyer->onFail.AddListener([out] { ++out->fail; });
        buyer->onMoneyNotEnough.AddListener([out] { ++out->poor; });
        RunFrames(1);
        buyer->Buy();
        EXPECT_TRUE(RunUntil([&] { return buyer->button->interactable(); }, 60));
        RunFrames(2);  // the coin change that follows a purchase
        return *out;
    }

    // What the category screen's "CategoryBought" etc. hold after a tap on the list's panel.
    void OpenFromList(CategoryController* list, const std::string& id) {
        GameObject* panel = PanelNamed(list, id);
        ASSERT_NE(panel, nullptr) << id;
        auto* puzzle = panel->AddComponent<CategoryPuzzle>();
        std::string loaded;
        puzzle->loadScene = [&loaded](const std::string& s) { loaded = s; };
        puzzle->GoToScene();
        EXPECT_EQ(loaded, "Category");
    }

    Asker* asker = nullptr;
    std::vector<Category> cats;
};

// The list: one panel per category in the server's order, named by id, captions in capitals;
// open means owned by the server or bought by this guest on this device, whatever the server's
// "isBuy"; opening a panel hands its state to the category screen.
TEST_F(CatalogueTest, ListShowsEveryCategoryWithItsStateAndOpeningOneStoresIt) {
    const std::string guestBought = Priced(1).id;
    Server::LocalServer(dataDir).BuyCategory({guestBought});
    CategoryController* list = Built(Role::Category);
    ASSERT_EQ(list->panelCount, static_cast<int>(cats.size()));
    for (int i = 0; i < static_cast<int>(cats.size()); ++i) {
        const Category& c = cats[static_cast<size_t>(i)];
        SCOPED_TRACE(c.name);
        GameObject* panel = list->transform()->GetChild(i)->gameObject();
        ASSERT_EQ(panel->name(), c.id) << "in the server's order";
        const bool forSale = c.price > 0 && c.id != guestBought;
        const auto* props = panel->GetComponent<PanelProperties>();
        EXPECT_EQ(props->isBought, forSale);
        EXPECT_EQ(props->price, c.price);
        std::string capitals = c.name;
        for (char& ch : capitals) ch = static_cast<char>(std::toupper(ch));
        EXPECT_EQ(
            panel->transform()->Find("Text")->gameObject()->GetComponent<engine::Text>()->text,
            capitals);
        OpenFromList(list, c.id);
        EXPECT_EQ(Prefs::GetString("Category"), c.id);
        EXPECT_EQ(Prefs::GetString("CategoryType"), c.id);
        EXPECT_EQ(Prefs::GetString("CategoryName"), capitals);
        EXPECT_EQ(Prefs::GetString("CategoryBought"), forSale ? "True" : "False");
        EXPECT_EQ(Prefs::GetInt("CategoryPrice", -1), c.price);
    }
}

// A guest's purchase: a balance equal to the price buys (down to 0), one coin less is refused
// with nothing stored; a price of 0 on a category still for sale goes through the same steps.
TEST_F(CatalogueTest, GuestBuysWithExactlyThePriceAndNotWithOneCoinLess) {
    struct Case {
        Category category;
        int balance;
        bool bought;
    };
    const int price = Priced(0).price;
    for (const Case& c :
         {Case{Priced(0), price - 1, false}, Case{Priced(0), price, true}, Case{Free(), 0, true}}) {
        SCOPED_TRACE(c.category.name + " with " + std::to_string(c.balance));
        TearDown();
        SetUp();
        Server::LocalServer(dataDir).SetMoney(c.balance);
        MoneyManager* money = MakeMoney();
        Prefs::SetString("Category", c.category.id);
        Prefs::SetBool("CategoryBought", true);
        Prefs::SetInt("CategoryPrice", c.category.price);
        const Outcome out = Buy(money);
        EXPECT_EQ(out.success, c.bought ? 1 : 0);
        EXPECT_EQ(out.poor, c.bought ? 0 : 1);
        EXPECT_EQ(out.fail, 0);
        Server::LocalServer::ResetMemory();
        Server::LocalServer reread(dataDir);
        EXPECT_EQ(reread.IsBoughtCategory(c.category.id), c.bought);
        EXPECT_EQ(reread.Money(), c.bought ? c.balance - c.category.price : c.balance);
        EXPECT_EQ(Prefs::GetString("CategoryBought"), c.bought ? "False" : "True");
    }
}

// Offline a purchase fails and nothing is stored or paid, for a guest and for a signed-in
// player whose identical purchase was answered "true" before (that answer is on disk).
TEST_F(CatalogueTest, OfflinePurchaseFailsAndNothingIsPaidEvenWithAnEarlierAnswerOnDisk) {
    // The guest.
    const Category& cat = Priced(0);
    MoneyManager* money = MakeMoney();
    Prefs::SetString("Category", cat.id);
    Prefs::SetInt("CategoryPrice", cat.price);
    engine::WebRequest::SetReachability(engine::NetworkReachability::NotReachable);
    Outcome out = Buy(money);
    EXPECT_EQ(out.fail, 1);
    EXPECT_EQ(out.success, 0);
    EXPECT_EQ(MoneyManager::Money(), 100);
    EXPECT_FALSE(Server::LocalServer(dataDir).IsBoughtCategory(cat.id));
    engine::WebRequest::SetReachability(engine::NetworkReachability::ViaLocalAreaNetwork);

    // The signed-in player buys once online, then the same purchase again offline.
    // Enough for the purchase twice, so the second is refused for its answer, not for coins.
    SignIn(2 * cat.price + 20);
    MoneyManager::_money = -1;
    money = MakeMoney();
    ASSERT_EQ(MoneyManager::Money(), 2 * cat.price + 20);
    out = Buy(money);
    ASSERT_EQ(out.success, 1);
    EXPECT_TRUE(RunUntil([&] { return MoneyManager::Money() == cat.price + 20; }, 30));
    EXPECT_FALSE(Server::LocalServer(dataDir).IsBoughtCategory(cat.id));

    NewRun();
    Prefs::SetBool("CategoryBought", true);
    engine::WebRequest::SetReachability(engine::NetworkReachability::NotReachable);
    out = Buy(money);
    EXPECT_EQ(out.fail, 1);
    EXPECT_EQ(out.success, 0);
    EXPECT_EQ(MoneyManager::Money(), cat.price + 20);
    EXPECT_EQ(Prefs::GetString("CategoryBought"), "True");
}

// The picture grid: a guest's pictures unlocked on this device open for the guest; once signed
// in only the server's "unlocked" counts, and an edited "CategoryBought" opens nothing either.
TEST_F(CatalogueTest, SignedInPlayabilityComesFromTheServerNotFromTheDevice) {
    Prefs::SetString("Category", Priced(0).id);
    CategoryController* grid = Built(Role::Image);
    ASSERT_GT(grid->panelCount, 1);
    const int first = grid->transform()->GetChild(0)->gameObject()->GetComponent<PuzzlePanel>()->id;
    Server::LocalServer(dataDir).BuyPictures({first});

    struct Case {
        bool signedIn;
        bool firstOpen;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.signedIn ? "signed in" : "guest");
        if (c.signedIn) SignIn(0);
        NewRun();
        engine::Destroy(grid->gameObject());
        RunFrames(1);
        // An edited preference claims the whole category is open.
        Prefs::SetBool("CategoryBought", false);
        grid = Built(Role::Image);
        grid->GetComponent<PanelProperties>()->setBoughtState(PanelProperties::OpenOnEntry());
        for (int i = 0; i < grid->transform()->childCount(); ++i) {
            GameObject* panel = grid->transform()->GetChild(i)->gameObject();
            auto* puzzle = panel->GetComponent<PuzzlePanel>();
            puzzle->UpdateElement();
            const bool open = puzzle->id == first ? c.firstOpen : !c.signedIn;
            EXPECT_EQ(puzzle->isAvailable(), open) << puzzle->id;
            EXPECT_EQ(panel->transform()->Find("youtube")->gameObject()->activeSelf(), !open)
                << puzzle->id;
        }
    }
}

// A signed-in player's unlock (the reward of a watched video): refused or unanswered, the
// screen hears of it and the picture stays locked; answered, it opens.
TEST_F(CatalogueTest, SignedInUnlockTellsItsScreenWhenItFails) {
    Prefs::SetString("Category", Priced(0).id);
    SignIn(0);
    CategoryController* grid = Built(Role::Image);
    ASSERT_GT(grid->panelCount, 0);
    auto* puzzle = grid->transform()->GetChild(0)->gameObject()->GetComponent<PuzzlePanel>();
    ASSERT_FALSE(puzzle->isAvailable());
    struct Online {
        ~Online() {
            engine::WebRequest::SetReachability(engine::NetworkReachability::ViaLocalAreaNetwork);
        }
    } online;
    int unlocked = 0, failed = 0;
    puzzle->onUnlock.AddListener([&] { ++unlocked; });
    puzzle->onUnlockFailed.AddListener([&] { ++failed; });
    struct Case {
        engine::NetworkReachability network;
        int unlocked, failed;
    } cases[] = {{engine::NetworkReachability::NotReachable, 0, 1},
                 {engine::NetworkReachability::ViaLocalAreaNetwork, 1, 1}};
    for (const Case& c : cases) {
        engine::WebRequest::SetReachability(c.network);
        puzzle->Unlock();
        EXPECT_TRUE(RunUntil([&] { return unlocked + failed == c.unlocked + c.failed; }, 60));
        RunFrames(2);
        EXPECT_EQ(unlocked, c.unlocked);
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(puzzle->isAvailable(), c.unlocked > 0);
    }
}

// No "Category": the pictures are asked for category "0" (none), and the buy button buys nothing
// and pays nothing.
TEST_F(CatalogueTest, MissingCategoryShowsNoPicturesAndBuysNothing) {
    Prefs::DeleteKey("Category");
    CategoryController* grid = Built(Role::Image);
    EXPECT_EQ(grid->panelCount, 0);
    MoneyManager* money = MakeMoney();
    Prefs::SetInt("CategoryPrice", 30);
    const Outcome out = Buy(money);
    EXPECT_EQ(out.success, 0);
    EXPECT_EQ(out.fail, 1);
    EXPECT_EQ(MoneyManager::Money(), 100);
    EXPECT_TRUE(Server::LocalServer::Categories().empty());
}

// A panel cannot be clicked until its picture is shown; then it plays the picture's local copy.
TEST_F(CatalogueTest, PanelsWaitForTheirPictureThenPlayItsLocalCopy) {
    Prefs::SetString("Category", Free().id);
    CategoryController* grid = MakeController(Role::Image);
    ASSERT_TRUE(RunUntil([&] { return grid->panelCount > 0; }, 60));
    GameObject* panel = grid->transform()->GetChild(0)->gameObject();
    auto* button = panel->GetComponent<engine::Button>();
    EXPECT_FALSE(button->interactable());
    EXPECT_TRUE(panel->transform()->Find("loading")->gameObject()->activeSelf());
    ASSERT_TRUE(RunUntil([&] { return button->interactable(); }, 60));
    EXPECT_FALSE(panel->transform()->Find("loading")->gameObject()->activeSelf());
    EXPECT_NE(panel->GetComponent<engine::RawImage>()->texture, nullptr);

    auto* puzzle = panel->GetComponent<PuzzlePanel>();
    ASSERT_TRUE(puzzle->isAvailable());
    std::string loaded;
    puzzle->loadScene = [&loaded](const std::string& s) { loaded = s; };
    puzzle->StartGame();
    EXPECT_EQ(loaded, "TestScene");
    EXPECT_EQ(Prefs::GetString("Path"), panel->name());
    EXPECT_TRUE(Prefs::GetString("Path").starts_with("file://"));
}

TEST(PictureCredit, NamesWhatTheServerSends) {
    struct Case {
        Json picture;
        const char* credit;
    };
    const Case cases[] = {
        {Json{{"author", "A. Photographer"}, {"license", "CC-BY-SA-4.0"}},
         "A. Photographer · CC-BY-SA-4.0"},
        {Json{{"author", "A. Photographer"}}, "A. Photographer"},
        {Json{{"license", "LGPL-3.0"}}, "LGPL-3.0"},
        {Json{{"author", 7}, {"license", Json()}}, ""},
        {Json{{"name", "Dawn"}}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(content::PictureCredit(c.picture), c.credit);
}

}  // namespace
