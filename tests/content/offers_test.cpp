// The offer of the day, its countdown and tab decision, and the random pictures, against a small
// server on loopback whose catalogue each test sets.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/catalogue.h"
#include "content/money_manager.h"
#include "content/offer_day.h"
#include "content/random_pictures.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "server/local_server.h"
#include "server/server_properties.h"
#include "tests/server/test_http_server.h"
#include "tests/server/test_support.h"

namespace {

using content::CountdownFor;
using content::OfferTimer;
using content::RandomPuzzle;
using content::SaleTabController;
using content::SpecialOffer;
using engine::GameObject;
using engine::Json;
using Server::ServerProperties;
using testing_support::Reply;
using testing_support::RunFrames;
using testing_support::RunUntil;

// Serves as the PanelPrefab of both the offer and the random screens. The child names matter:
// TextOf reads the caption from "Text", and filling a picture panel logs a complaint when there is
// no child called "loading".
GameObject* MakePanel(engine::Transform* parent) {
    GameObject* panel = GameObject::Create("panel", parent);
    panel->AddComponent<engine::RawImage>();
    panel->AddComponent<engine::Button>();
    GameObject::Create("Text", panel->transform())->AddComponent<engine::Text>();
    GameObject::Create("loading", panel->transform());
    return panel;
}

std::string TextOf(GameObject* go) {
    auto* t = go->transform()->Find("Text");
    return t ? t->gameObject()->GetComponent<engine::Text>()->text : "<none>";
}

// Builds a getOfferDay answer that ends at the given time, on the same scale as content::UtcNow().
// The new price is a JSON number while the old price and the percentage are strings, so the screen
// has to read both forms.
Json Offer(std::vector<std::pair<std::string, std::string>> cats, double end) {
    Json list = Json::array();
    for (const auto& [id, name] : cats)
        list.push_back({{"id", id}, {"name", name}, {"image", "http://127.0.0.1:9/none.png"}});
    return Json{{"result",
                 {{"catalogs", list},
                  {"final", end},
                  {"pricenew", 70},
                  {"price", "100"},
                  {"procent", "30"}}}};
}

// Runs every request against a loopback server that reads the two maps when the request arrives. A
// test can therefore change an answer after SetUp, even between two screens in the same test.
class OffersTest : public testing_support::DataDirTest {
  protected:
    void SetUp() override {
        DataDirTest::SetUp();
        server = std::make_unique<testing_support::TestHttpServer>();
        ASSERT_TRUE(ServerProperties::SetAddress(server->url("/api/Api.php")));
        // Each test starts as a guest; a test of a signed-in player sets its own token afterwards.
        ServerProperties::setAuthToken(ServerProperties::kGuestToken);
        // The action is found by searching the request target for "action=" plus each key, in map
        // order, and the first match answers. An action without an entry gets a 404.
        server->SetHandler([this](const testing_support::RecordedRequest& r) {
            for (const auto& [action, answer] : answers)
                if (r.target.find("action=" + action) != std::string::npos) {
                    // Pictures depend on the category in the request body, so the entry in answers
                    // is ignored and the list comes from the pictures map. An id without an entry
                    // gives an empty list, which is how a test makes an empty category.
                    if (action == "getImagesOneCatalog") {
                        const std::string id = Json::parse(r.body)["catalogs_id"];
                        auto it = pictures.find(id);
                        return Reply::Json(
                            Json{{"result", it == pictures.end() ? Json::array() : it->second}}
                                .dump());
                    }
                    return Reply::Json(answer.dump());
                }
            return Reply::Status(404, "no such action");
        });
    }
    // The server goes here and not with the fixture's members, because its handler reads answers
    // and pictures. Those are declared after it and would otherwise be destroyed before it.
    void TearDown() override {
        DataDirTest::TearDown();
        server.reset();
    }

    // The names carry the prefix so that a caption shows which category it came from:
    // Pictures("lake", 2) gives lake0 and lake1, with ids 1 and 2.
    static Json Pictures(const std::string& prefix, int n) {
        Json list = Json::array();
        for (int i = 0; i < n; ++i)
            list.push_back(
                {{"id", i + 1},
                 {"name", prefix + std::to_string(i)},
                 {"image", "http://127.0.0.1:9/" + prefix + std::to_string(i) + ".png"}});
        return list;
    }

    std::unique_ptr<testing_support::TestHttpServer> server;
    // The null value is never sent. The key has to exist so that the handler's loop matches this
    // action and turns to the pictures map.
    std::map<std::string, Json> answers{{"getImagesOneCatalog", Json()}};
    std::map<std::string, Json> pictures;
};

TEST(OfferCountdown, LabelsForSpans) {
    struct Case {
        double span;
        int days, hours, mins, secs;
    };
    // Spans are in seconds and fractions are dropped, not rounded: 90061.5 gives one of each unit
    // and 59.99 gives 59. Thirty days lands on January 31, which is still 30 days after the first,
    // so it is the last day count before the wrap. A negative span counts as zero.
    const Case cases[] = {
        {86400 + 3600 + 60 + 1.5, 1, 1, 1, 1},
        {59.99, 0, 0, 0, 59},
        {30 * 86400.0 + 7, 30, 0, 0, 7},
        // Past a month the day of the month wraps: day 40 of year 1 is February 10.
        {40 * 86400.0, 9, 0, 0, 0},
        {0, 0, 0, 0, 0},
        {-5000, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const content::CountdownParts p = CountdownFor(c.span);
        EXPECT_EQ(p.days, c.days) << c.span;
        EXPECT_EQ(p.hours, c.hours) << c.span;
        EXPECT_EQ(p.mins, c.mins) << c.span;
        EXPECT_EQ(p.secs, c.secs) << c.span;
    }
}

TEST_F(OffersTest, TimerCountsDownAndRestsAtZero) {
    GameObject* go = GameObject::Create("timer");
    auto* timer = go->AddComponent<OfferTimer>();
    std::vector<engine::Text*> labels;
    for (const char* n : {"d", "h", "m", "s"})
        labels.push_back(GameObject::Create(n, go->transform())->AddComponent<engine::Text>());
    timer->daysText = labels[0];
    timer->hoursText = labels[1];
    timer->minsText = labels[2];
    timer->secsText = labels[3];
    double now = 1'800'000'000;
    // The clock captures now by reference, so assigning to it below moves the timer's time without
    // any waiting.
    timer->clock = [&now] { return now; };
    // One day, one hour, one minute and 1.5 seconds, so that every label must read "1".
    timer->endTime = now + 86400 + 3600 + 60 + 1.5;
    RunFrames(1);
    for (engine::Text* t : labels) EXPECT_EQ(t->text, "1");
    // Three seconds past the end the remaining span is -3, which must show as zeros and not as
    // negative or wrapped numbers.
    now = timer->endTime + 3;
    RunFrames(1);
    EXPECT_TRUE(timer->Ended());
    for (engine::Text* t : labels) EXPECT_EQ(t->text, "0");
}

struct OfferScreen {
    SpecialOffer* offer;
    GameObject* snap;
    OfferTimer* timer;
    engine::Button* buy;
    engine::Text *priceNew, *priceOld, *procent;
};

// Builds and wires an offer screen by hand, with its clock frozen at now because the lambda copies
// the value. The fields are set after AddComponent, so callers run frames afterwards and wait for
// finished before they look at the result.
OfferScreen MakeOffer(double now) {
    GameObject* root = GameObject::Create("offer");
    OfferScreen s{};
    s.snap = GameObject::Create("snap", root->transform());
    s.timer = root->AddComponent<OfferTimer>();
    s.timer->clock = [now] { return now; };
    s.buy = GameObject::Create("buy", root->transform())->AddComponent<engine::Button>();
    auto* buyer = s.buy->gameObject()->AddComponent<content::CategoryBuyer>();
    s.priceNew = GameObject::Create("new", root->transform())->AddComponent<engine::Text>();
    s.priceOld = GameObject::Create("old", root->transform())->AddComponent<engine::Text>();
    s.procent = GameObject::Create("pc", root->transform())->AddComponent<engine::Text>();
    s.offer = root->AddComponent<SpecialOffer>();
    s.offer->PanelPrefab = MakePanel;
    s.offer->scrollSnap = s.snap->transform();
    s.offer->timer = s.timer;
    s.offer->buyButton = s.buy;
    s.offer->buyer = buyer;
    s.offer->priceNew = s.priceNew;
    s.offer->priceOld = s.priceOld;
    s.offer->procent = s.procent;
    return s;
}

TEST_F(OffersTest, OfferOfTwoCategoriesSelectsTheSecondAndOneSelectsNothing) {
    const double now = content::UtcNow();
    answers["getOfferDay"] = Offer({{"11", "lakes"}, {"12", "boats"}}, now + 3600);
    OfferScreen two = MakeOffer(now);
    RunFrames(1);
    EXPECT_FALSE(two.buy->interactable()) << "off before the offer arrives";
    EXPECT_FALSE(two.offer->CanBuy());
    ASSERT_TRUE(RunUntil([&] { return two.offer->finished; }));
    RunFrames(1);
    // The percentage arrives as "30", and the screen adds the minus and percent signs. The numeric
    // price 70 has to end up both as label text and as the number in offer->price.
    EXPECT_EQ(two.procent->text, "-30%");
    EXPECT_EQ(two.priceNew->text, "70");
    EXPECT_EQ(two.priceOld->text, "100");
    EXPECT_EQ(two.offer->price, 70);
    EXPECT_EQ(two.offer->ids, (std::vector<std::string>{"11", "12"}));
    engine::Transform* snap = two.snap->transform();
    ASSERT_EQ(snap->childCount(), 2);
    // The last child is the front panel, and panels are named by their index in the offer. With
    // two categories the second one is in front, named "1", with its caption in capitals.
    GameObject* front = snap->GetChild(1)->gameObject();
    EXPECT_EQ(front->name(), "1");
    EXPECT_EQ(TextOf(front), "BOATS");
    EXPECT_EQ(two.offer->chosenId, "12");
    EXPECT_EQ(two.offer->chosenPanel.get(), front);
    // Only the front panel has full size; the one beside it is scaled to 0.8.
    EXPECT_FLOAT_EQ(front->transform()->localScale().x, 1.f);
    EXPECT_FLOAT_EQ(snap->GetChild(0)->localScale().x, 0.8f);
    EXPECT_TRUE(two.buy->interactable());

    // A tap on the side panel selects it and brings it forward.
    GameObject* side = snap->GetChild(0)->gameObject();
    side->GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_EQ(two.offer->chosenId, "11");
    // Selecting changes the sibling order as well: the tapped panel moves from child 0 to the last
    // place.
    EXPECT_EQ(snap->GetChild(1)->gameObject(), side);

    answers["getOfferDay"] = Offer({{"13", "kite"}}, now + 3600);
    // Forgets the answers already received, so that the second screen gets the one-category offer
    // and not the earlier one.
    Server::ServerTalker::invalidateAll();
    OfferScreen one = MakeOffer(now);
    ASSERT_TRUE(RunUntil([&] { return one.offer->finished; }));
    RunFrames(1);
    ASSERT_EQ(one.snap->transform()->childCount(), 1);
    // With a single category nothing is selected, yet the offer can still be bought. CanBuy must
    // therefore not depend on chosenId being filled.
    EXPECT_EQ(one.offer->chosenId, "");
    EXPECT_EQ(one.offer->chosenPanel.get(), nullptr);
    EXPECT_TRUE(one.offer->CanBuy());
}

TEST_F(OffersTest, EmptyEndedOrMissingOfferIsNeverBought) {
    const double now = content::UtcNow();
    // Three ways to have nothing to sell: no categories with time left, a category whose offer
    // ended a second ago, and an error in place of a result.
    const Json cases[] = {
        Offer({}, now + 3600),
        Offer({{"11", "lakes"}}, now - 1),
        Json{{"error", "no offer"}},
    };
    for (const Json& answer : cases) {
        answers["getOfferDay"] = answer;
        Server::ServerTalker::invalidateAll();
        const int coins = content::MoneyManager::Money();
        OfferScreen s = MakeOffer(now);
        ASSERT_TRUE(RunUntil([&] { return s.offer->finished; }));
        RunFrames(2);
        EXPECT_FALSE(s.offer->CanBuy()) << answer.dump();
        EXPECT_FALSE(s.buy->interactable()) << answer.dump();
        // Drops the request that fetched the offer, so that any request seen below must come from
        // the purchase.
        server->ClearRequests();
        // Calls the method directly, past the disabled button, to show that BuyButton itself
        // refuses: no request is sent and the coins stay as they were.
        s.offer->BuyButton();
        RunFrames(3);
        EXPECT_TRUE(server->requests().empty()) << answer.dump();
        EXPECT_EQ(content::MoneyManager::Money(), coins);
    }
}

TEST_F(OffersTest, GuestTabHiddenForAnOwnedCategoryOrAnEndedOffer) {
    const double now = content::UtcNow();
    struct Case {
        Json offer;
        std::vector<std::string> owned;
        bool shown;
    };
    // Owning just one of the offered categories is enough to hide the tab, as "12" does in the
    // second case. An ended, empty or failed offer hides it even when nothing is owned.
    const Case cases[] = {
        {Offer({{"11", "lakes"}, {"12", "boats"}}, now + 3600), {}, true},
        {Offer({{"11", "lakes"}, {"12", "boats"}}, now + 3600), {"12"}, false},
        {Offer({{"11", "lakes"}}, now - 60), {}, false},
        {Offer({}, now + 3600), {}, false},
        {Json{{"error", "down"}}, {}, false},
    };
    for (const Case& c : cases) {
        // A fresh data directory and server for each case, so that a category bought in one does
        // not count as owned in the next. The answers map belongs to the fixture and survives
        // this.
        TearDown();
        SetUp();
        answers["getOfferDay"] = c.offer;
        // A guest's purchases are kept under the local data path, so they must be written there
        // before the controller makes its decision.
        if (!c.owned.empty())
            Server::LocalServer(engine::Files::persistentDataPath()).BuyCategory(c.owned);
        GameObject* tab = GameObject::Create("tab");
        int refreshed = 0;
        auto* sale = GameObject::Create("sale")->AddComponent<SaleTabController>();
        sale->SaleTab = tab;
        sale->screenSwipe = [&refreshed] { ++refreshed; };
        ASSERT_TRUE(RunUntil([&] { return sale->decided; })) << c.offer.dump();
        EXPECT_EQ(tab->activeSelf(), c.shown) << c.offer.dump();
        // The swipe is refreshed exactly once per decision, whether the tab ends up shown or
        // hidden.
        EXPECT_EQ(refreshed, 1);
    }
}

TEST_F(OffersTest, SignedInTabFollowsTheServersAnswer) {
    ServerProperties::setAuthToken("player-token");
    answers["getOfferDay"] = Offer({{"11", "lakes"}}, content::UtcNow() + 3600);
    // The offer is running and nothing is owned, so by the guest's rule the tab would show both
    // times; only the server's answer can hide it. No stored answers are dropped between the
    // rounds, so the second one passes only if availability is asked for again.
    for (bool available : {true, false}) {
        answers["getSaleAvailability"] = Json{{"result", available}};
        GameObject* tab = GameObject::Create("tab");
        auto* sale = GameObject::Create("sale")->AddComponent<SaleTabController>();
        sale->SaleTab = tab;
        ASSERT_TRUE(RunUntil([&] { return sale->decided; }));
        EXPECT_EQ(tab->activeSelf(), available);
    }
}

// The fixed seed makes the draws repeatable, and loadScene only records the scene name, so no
// scene is opened. The vector is captured by pointer and must outlive the screen.
RandomPuzzle* MakeRandom(std::vector<std::string>* loaded) {
    GameObject* root = GameObject::Create("random");
    GameObject* snap = GameObject::Create("snap", root->transform());
    auto* random = root->AddComponent<RandomPuzzle>();
    random->random.seed(7);
    random->PanelPrefab = MakePanel;
    random->scrollSnap = snap->transform();
    random->loadScene = [loaded](const std::string& s) { loaded->push_back(s); };
    return random;
}

TEST_F(OffersTest, RandomTabFromOneCategoryFillsEverySlotAndTheFrontPanelStarts) {
    answers["getListCatalog"] = Json{{"result", {{{"id", "5"}, {"name", "Lakes"}}}}};
    pictures["5"] = Pictures("lake", 2);
    std::vector<std::string> loaded;
    RandomPuzzle* random = MakeRandom(&loaded);
    ASSERT_TRUE(RunUntil([&] { return random->finished; }));
    engine::Transform* snap = random->scrollSnap.get();
    // Three slots are filled from two pictures, so at least one picture appears twice; a small
    // category must not leave a slot empty.
    ASSERT_EQ(snap->childCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TextOf(snap->GetChild(i)->gameObject()).rfind("lake", 0), 0u);
    RunFrames(2);  // the downloads fail; the panels still become clickable

    // Slot 1 is in front: its tap starts the game at once. A side panel comes forward first.
    GameObject* front = snap->Find("1")->gameObject();
    // Slot 1 is the last child, and so in front, although it is the middle one by name.
    ASSERT_EQ(snap->GetChild(2)->gameObject(), front);
    GameObject* side = snap->Find("0")->gameObject();
    // The first tap only brings the side panel forward and loads nothing. The second tap, now on
    // the front panel, starts the game.
    side->GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(snap->GetChild(2)->gameObject(), side);
    side->GetComponent<engine::Button>()->onClick.Invoke();
    ASSERT_EQ(loaded, std::vector<std::string>{content::PuzzlePanel::kGameScene});
    // The chosen picture is handed to the game scene through the "Path" preference.
    EXPECT_NE(engine::Prefs::GetString("Path").find("lake"), std::string::npos);
}

TEST_F(OffersTest, RandomSlotSkipsACategoryWithNoPictures) {
    answers["getListCatalog"] =
        Json{{"result", {{{"id", "5"}, {"name", "Empty"}}, {{"id", "6"}, {"name", "Boats"}}}}};
    // Category 5 gets no entry here, so the handler answers it with an empty list and a slot that
    // draws it has to draw again.
    pictures["6"] = Pictures("boat", 3);
    std::vector<std::string> loaded;
    RandomPuzzle* random = MakeRandom(&loaded);
    ASSERT_TRUE(RunUntil([&] { return random->finished; }));
    engine::Transform* snap = random->scrollSnap.get();
    // With four draws a slot misses the full category only one time in sixteen; the seed is
    // fixed, so the count is the same every run.
    ASSERT_GE(snap->childCount(), 2);
    for (int i = 0; i < snap->childCount(); ++i)
        EXPECT_EQ(TextOf(snap->GetChild(i)->gameObject()).rfind("boat", 0), 0u);

    // Only empty categories: the tab builds no panels and still finishes.
    pictures.clear();
    // Without this the new screen could still be filled from the boat pictures fetched above.
    Server::ServerTalker::invalidateAll();
    RandomPuzzle* none = MakeRandom(&loaded);
    ASSERT_TRUE(RunUntil([&] { return none->finished; }));
    EXPECT_EQ(none->scrollSnap->childCount(), 0);
}

}  // namespace
