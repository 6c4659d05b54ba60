// The catalogue as a guest plays it, by taps only, against the reference server run inside the
// test: the menu's category cards, a priced category's screen, a locked picture offering the
// purchase, the purchase with its confirmation, and a picture starting the game.
#include "scenes/category_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "content/ads_manager.h"
#include "content/catalogue.h"
#include "content/money_manager.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/platform/platform.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "scenes/catalogue_page.h"
#include "scenes/menu_scene.h"
#include "scenes/offer_page.h"
#include "scenes/random_page.h"
#include "server/local_server.h"
#include "server/server_properties.h"
#include "server/server_talker.h"
#include "services/ad_network.h"
#include "services/house_ads.h"
#include "shell/house_ad_overlay.h"
#include "shell/language_parser.h"
#include "shell/modal_dialog.h"
#include "shell/scene_loader.h"
#include "shell/scroll_snap.h"
#include "shell/theme.h"
#include "tests/support/embedded_server_suite.h"
#include "tests/support/engine_reset.h"
#include "tests/support/game_statics.h"
#include "tests/support/temp_data_dir.h"

namespace scenes {
namespace {

using namespace engine;

void EmptyScene() {}

class CategorySceneTest : public testsupport::EngineTest {
  protected:
    static void SetUpTestSuite() { testsupport::EmbeddedServerSuite::Start(); }
    static void TearDownTestSuite() { testsupport::EmbeddedServerSuite::Stop(); }
    void SetUp() override {
        EngineTest::SetUp();
        SceneManager::ClearRegistry();
        shell::SceneLoader::ClearHistory();
        shell::ThemeAnimationProperties::Reset();
        Server::ServerTalker::invalidateAll();
        Server::LocalServer::ResetMemory();
        content::PuzzlePanel::ForgetSharedLocalServer();
        ASSERT_TRUE(
            Server::ServerProperties::SetAddress(testsupport::EmbeddedServerSuite::address()));
        ClearMenuPages();
        AddMenuPage(kCataloguePageName, &MakeCataloguePage);
        RegisterMenuScene();
        RegisterCategoryScene();
        SceneManager::Register("TestScene", &EmptyScene);
        PlatformOptions o;
        o.backend = BackendKind::Headless;
        o.width = 1080;
        o.height = 2400;
        o.dpi = 400;
        o.touchScreen = true;
        std::string error;
        ASSERT_TRUE(Platform::Init(o, &error)) << error;
    }
    void TearDown() override {
        Platform::Shutdown();
        ClearMenuPages();
        EngineTest::TearDown();
        SceneManager::ClearRegistry();
        shell::SceneLoader::ClearHistory();
        Server::ServerTalker::invalidateAll();
        Server::ServerProperties::ResetAddress();
        engine::Prefs::DeleteAll();
    }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            World::RunFrame(1.0 / 60, FrameHooks{[] { Input::BeginFrame(); }, {}});
            WebRequest::PumpAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static bool Until(const std::function<bool()>& pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frames(1);
        }
        return true;
    }
    static void Tap(GameObject* go) {
        ASSERT_NE(go, nullptr);
        const engine::Rect r = RectTransform::Of(go)->worldRect();
        const Vector2 at{r.x + r.width / 2, r.y + r.height / 2};
        Input::QueueTouch(0, at, TouchPhase::Began);
        Frames(1);
        Input::QueueTouch(0, at, TouchPhase::Ended);
        Frames(1);
    }
    static std::string Active() {
        Scene* s = SceneManager::GetActiveScene();
        return s ? s->name() : "";
    }
    static shell::ModalDialog* OpenDialog() {
        auto* d = GameObject::FindObjectOfType<shell::ModalDialog>();
        return d && d->isOpen() ? d : nullptr;
    }
    // The panels under `path` once its controller has built them all and every one of them can
    // be clicked.
    static Transform* ReadyPanels(const std::string& path) {
        Transform* t = nullptr;
        EXPECT_TRUE(Until([&] {
            GameObject* go = GameObject::Find(path);
            auto* c = go ? go->GetComponent<content::CategoryController>() : nullptr;
            t = go ? go->transform() : nullptr;
            if (!c || !c->finished || c->panelCount == 0) return false;
            for (int i = 0; i < t->childCount(); ++i) {
                auto* b = t->GetChild(i)->gameObject()->GetComponent<Button>();
                if (b && !b->interactable()) return false;
            }
            return true;
        })) << path;
        return t;
    }

    // From the menu into the first category for sale; its picture grid once every panel can be
    // clicked.
    static Transform* OpenPricedCategory() {
        SceneManager::LoadSceneImmediate(kMenuSceneName);
        Transform* cards =
            ReadyPanels("Menu/SafeArea/Body/CataloguePages/Pages/Catalogue/Categories");
        if (!cards) return nullptr;
        Frames(30);
        GameObject* priced = nullptr;
        for (int i = 0; i < cards->childCount() && !priced; ++i) {
            auto* props =
                cards->GetChild(i)->gameObject()->GetComponent<content::PanelProperties>();
            if (props && props->isBought) priced = cards->GetChild(i)->gameObject();
        }
        if (!priced) return nullptr;
        Tap(priced);
        if (!Until([] { return Active() == kCategorySceneName; })) return nullptr;
        Transform* pictures = ReadyPanels("Category/Pictures/Grid");
        Frames(30);
        return pictures;
    }
    static void ShotIfAsked(const std::string& what) {
        const char* dir = std::getenv("TESSELLAR_SCREENS_DIR");
        if (!dir || !*dir) return;
        Platform::RunFrames(1);  // drawn: the test frames only update
        std::string error;
        EXPECT_TRUE(Platform::Screenshot(std::string(dir) + "/" + what + ".png", &error)) << error;
    }

    testsupport::TempDataDir dataDir_;
};

TEST_F(CategorySceneTest, GuestOpensAPricedCategoryBuysItAfterConfirmingAndPlaysAPicture) {
    SceneManager::LoadSceneImmediate(kMenuSceneName);
    Transform* cards = ReadyPanels("Menu/SafeArea/Body/CataloguePages/Pages/Catalogue/Categories");
    ASSERT_NE(cards, nullptr);
    Frames(30);  // past the cover's uncovering
    // The first category for sale.
    GameObject* priced = nullptr;
    int price = 0;
    for (int i = 0; i < cards->childCount() && !priced; ++i) {
        GameObject* c = cards->GetChild(i)->gameObject();
        auto* props = c->GetComponent<content::PanelProperties>();
        if (props && props->isBought) {
            priced = c;
            price = props->price;
        }
    }
    ASSERT_NE(priced, nullptr);
    ASSERT_TRUE(price > 0 && price <= 100) << price;
    Tap(priced);
    ASSERT_TRUE(Until([] { return Active() == kCategorySceneName; }));
    EXPECT_EQ(Prefs::GetString("CategoryBought"), "True");
    EXPECT_EQ(Prefs::GetInt("CategoryPrice"), price);

    Transform* pictures = ReadyPanels("Category/Pictures/Grid");
    ASSERT_NE(pictures, nullptr);
    Frames(30);
    ASSERT_TRUE(GameObject::Find("Category/BuyBar") != nullptr);
    ASSERT_EQ(content::MoneyManager::Money(), 100);

    // A locked picture offers its video and the purchase; the purchase declined, nothing
    // changes and no game starts.
    GameObject* first = pictures->GetChild(0)->gameObject();
    ASSERT_TRUE(first->transform()->Find("youtube")->gameObject()->activeSelf());
    Tap(first);
    ASSERT_NE(GameObject::Find("Category/FreePuzzleCanvas"), nullptr);
    Tap(GameObject::Find("Category/FreePuzzleCanvas/Card/BuyAll"));
    shell::ModalDialog* ask = OpenDialog();
    ASSERT_NE(ask, nullptr);
    EXPECT_NE(ask->message()->text.find(std::to_string(price)), std::string::npos)
        << ask->message()->text;
    ask->Answer(0);
    Frames(5);
    EXPECT_EQ(Active(), kCategorySceneName);
    EXPECT_EQ(content::MoneyManager::Money(), 100);

    // The buy button, confirmed: the price paid, every picture open, the button gone.
    Tap(GameObject::Find("Category/BuyBar/Buy"));
    ask = OpenDialog();
    ASSERT_NE(ask, nullptr);
    ask->Answer(1);
    ASSERT_TRUE(Until([&] { return content::MoneyManager::Money() == 100 - price; }));
    Frames(2);
    EXPECT_EQ(GameObject::Find("Category/BuyBar"), nullptr) << "the bar hides once bought";
    for (int i = 0; i < pictures->childCount(); ++i)
        EXPECT_FALSE(pictures->GetChild(i)->Find("youtube")->gameObject()->activeSelf()) << i;
    EXPECT_TRUE(Server::LocalServer(engine::Files::persistentDataPath())
                    .IsBoughtCategory(Prefs::GetString("Category")));

    // Now a tap plays the picture's local copy.
    Frames(10);
    const std::string path = first->name();
    Tap(first);
    ASSERT_TRUE(Until([] { return Active() == "TestScene"; }));
    EXPECT_EQ(Prefs::GetString("Path"), path);
}

// The offer and random pages on each device: the carousel's panels stay inside their page and
// clear of its footer, and the front one is large enough to read. Screenshots go to
// TESSELLAR_SCREENS_DIR when it is set.
TEST_F(CategorySceneTest, OfferAndRandomCarouselsFitTheirPageOnEveryDevice) {
    ClearMenuPages();
    AddMenuPage(kCataloguePageName, &MakeCataloguePage);
    AddMenuPage(kRandomPageName, &MakeRandomPage);
    AddMenuPage(kOfferPageName, &MakeOfferPage);
    struct DeviceCase {
        const char* name;
        int w, h, dpi;
        bool touch;
    } devices[] = {{"phone", 1080, 2400, 400, true},
                   {"tablet", 2048, 1536, 264, true},
                   {"desktop", 1280, 720, 96, false}};
    for (const DeviceCase& d : devices) {
        SCOPED_TRACE(d.name);
        Platform::Shutdown();
        PlatformOptions o;
        o.backend = BackendKind::Headless;
        o.width = d.w;
        o.height = d.h;
        o.dpi = d.dpi;
        o.touchScreen = d.touch;
        std::string error;
        ASSERT_TRUE(Platform::Init(o, &error)) << error;
        SceneManager::LoadSceneImmediate(kMenuSceneName);
        const std::string pages = "Menu/SafeArea/Body/CataloguePages/Pages/";
        for (const char* name : {kOfferPageName, kRandomPageName}) {
            SCOPED_TRACE(name);
            Transform* snap = nullptr;
            ASSERT_TRUE(Until([&] {
                GameObject* go = GameObject::Find(pages + name + "/CarouselArea/scrollSnap");
                snap = go ? go->transform() : nullptr;
                return snap && snap->childCount() >= 2;
            }));
            auto* snapper = GameObject::Find(pages.substr(0, pages.size() - 1))
                                ->GetComponent<shell::ScrollSnap>();
            snapper->GoTo(std::string(name) == kOfferPageName ? 2 : 1);
            Frames(90);
            const engine::Rect page =
                RectTransform::Of(GameObject::Find(pages + name))->worldRect();
            float floor = page.y;
            if (GameObject* footer = GameObject::Find(pages + name + "/Footer"))
                floor = RectTransform::Of(footer)->worldRect().y +
                        RectTransform::Of(footer)->worldRect().height;
            float left = page.x + page.width, right = page.x;
            for (int i = 0; i < snap->childCount(); ++i) {
                const engine::Rect r =
                    RectTransform::Of(snap->GetChild(i)->gameObject())->worldRect();
                left = std::min(left, r.x);
                right = std::max(right, r.x + r.width);
                EXPECT_GE(r.y, floor - 1) << "panel " << i << " runs into the footer";
                EXPECT_LE(r.y + r.height, page.y + page.height + 1) << "panel " << i;
                EXPECT_GE(r.x, page.x - 1) << "panel " << i;
                EXPECT_LE(r.x + r.width, page.x + page.width + 1) << "panel " << i;
            }
            EXPECT_NEAR((left + right) / 2, page.x + page.width / 2, page.width * 0.02f)
                << "the row of panels is not centred";
            const engine::Rect front =
                RectTransform::Of(snap->GetChild(snap->childCount() - 1)->gameObject())
                    ->worldRect();
            // 18 mm: a cover one can make out and a name one can read.
            EXPECT_GE(front.height, 18 * static_cast<float>(d.dpi) / 25.4f) << "front panel";
            if (const char* dir = std::getenv("TESSELLAR_SCREENS_DIR"); dir && *dir) {
                Platform::RunFrames(1);  // drawn: the test frames only update
                const std::string file = std::string(dir) + "/menu_" + name + "_" + d.name + ".png";
                EXPECT_TRUE(Platform::Screenshot(file, &error)) << error;
            }
        }
    }
}

// The video of a locked picture on a scripted ad network, from the menu's card on: a video that
// cannot be had says so and the button comes back; closed early, nothing opens; watched to the
// end, the picture is unlocked and its game starts.
TEST_F(CategorySceneTest, ALockedPicturesVideoUnlocksItAndStartsTheGameOnlyWhenWatchedToTheEnd) {
    content::AdManager::Reset();
    content::ShowAdWithCallback::callback = nullptr;
    auto owned = std::make_unique<services::ScriptedAdNetwork>();
    services::ScriptedAdNetwork* net = owned.get();
    net->fillAds = false;
    content::AdManager::network = std::move(owned);
    GameObject::Create("Ads")->AddComponent<content::UnrewardedAd>();
    struct Cleanup {
        ~Cleanup() {
            content::AdManager::Reset();
            content::UnrewardedAd::playerInstance.reset();
            content::ShowAdWithCallback::callback = nullptr;
        }
    } cleanup;

    Transform* pictures = OpenPricedCategory();
    ASSERT_NE(pictures, nullptr);
    GameObject* locked = pictures->GetChild(1)->gameObject();
    auto* panel = locked->GetComponent<content::PuzzlePanel>();
    ASSERT_FALSE(panel->isAvailable());
    const auto offer = [] { return GameObject::Find("Category/FreePuzzleCanvas"); };
    const auto watch = [] { return GameObject::Find("Category/FreePuzzleCanvas/Card/Watch"); };

    // No video to be had: said so, and the button can be tried again.
    Tap(locked);
    ASSERT_NE(offer(), nullptr);
    ShotIfAsked("category_video_offer_dark_phone");
    Tap(watch());
    ASSERT_TRUE(Until([] { return OpenDialog() != nullptr; }));
    EXPECT_EQ(OpenDialog()->title()->text, shell::Say("Video.UnavailableTitle"));
    EXPECT_TRUE(watch()->GetComponent<Button>()->interactable());
    OpenDialog()->Answer(0);
    Frames(2);

    // Closed before the end: the offer goes, the picture stays locked, no game.
    net->fillAds = true;
    Tap(watch());
    ASSERT_TRUE(Until([&] { return net->lastAd && net->lastAd->IsShowing(); }));
    EXPECT_EQ(offer(), nullptr) << "the offer steps aside for the video";
    net->lastAd->Close();
    Frames(5);
    EXPECT_EQ(Active(), kCategorySceneName);
    EXPECT_FALSE(panel->isAvailable());
    EXPECT_FALSE(
        Server::LocalServer(engine::Files::persistentDataPath()).IsBoughtPicture(panel->id));

    // Watched to the end: unlocked for good, and this picture's game starts.
    const std::string path = locked->name();
    const int id = panel->id;
    Tap(locked);
    Tap(watch());
    ASSERT_TRUE(Until([&] { return net->lastAd && net->lastAd->IsShowing(); }));
    net->lastAd->Earn();
    Frames(1);
    net->lastAd->Close();
    ASSERT_TRUE(Until([] { return Active() == "TestScene"; }));
    EXPECT_EQ(Prefs::GetString("Path"), path);
    EXPECT_TRUE(Server::LocalServer(engine::Files::persistentDataPath()).IsBoughtPicture(id));
    EXPECT_EQ(content::MoneyManager::Money(), 100) << "a video costs no coins";
}

// The same road with the house provider against the reference server, in the light look: the
// server's ad over the category screen, closed once its countdown has ended, unlocks the
// picture and starts its game.
TEST_F(CategorySceneTest, ALockedPicturesHouseAdWatchedToTheEndUnlocksItAndStartsTheGame) {
    Prefs::SetBool("Theme", false);
    shell::ThemeAnimationProperties::Reset();
    content::AdManager::Reset();
    content::ShowAdWithCallback::callback = nullptr;
    content::AdManager::network = std::make_unique<services::HouseAdNetwork>(
        Server::ServerTalker::RequestUrl("getAd"), &content::HouseAdRequestBody);
    GameObject::Create("Ads")->AddComponent<content::UnrewardedAd>();
    shell::HouseAdOverlay::Install();
    struct Cleanup {
        ~Cleanup() {
            content::AdManager::Reset();
            content::UnrewardedAd::playerInstance.reset();
            content::ShowAdWithCallback::callback = nullptr;
        }
    } cleanup;

    Transform* pictures = OpenPricedCategory();
    ASSERT_NE(pictures, nullptr);
    GameObject* locked = pictures->GetChild(2)->gameObject();
    auto* panel = locked->GetComponent<content::PuzzlePanel>();
    ASSERT_FALSE(panel->isAvailable());
    const std::string path = locked->name();
    const int id = panel->id;
    Tap(locked);
    ShotIfAsked("category_video_offer_light_phone");
    // The offer's card and the ad hide the grid below them, the card on a dim.
    auto alpha = [](const char* path) {
        GameObject* go = GameObject::Find(path);
        auto* img = go ? go->GetComponent<engine::Image>() : nullptr;
        return img ? img->color.a : -1.f;
    };
    EXPECT_EQ(alpha("Category/FreePuzzleCanvas/Card"), 1.f);
    Tap(GameObject::Find("Category/FreePuzzleCanvas/Card/Watch"));
    ASSERT_TRUE(Until([] { return services::HouseAd::Showing() != nullptr; }));
    services::HouseAd* ad = services::HouseAd::Showing();
    Frames(300);
    ShotIfAsked("house_ad_over_category_light_phone");
    EXPECT_EQ(alpha("HouseAdOverlay/HouseAd/Dim"), 1.f);
    Frames(static_cast<int>(ad->creative().minWatchSeconds * 60) - 300 + 10);
    Tap(GameObject::Find("HouseAdOverlay/HouseAd/Close"));
    ASSERT_TRUE(Until([] { return Active() == "TestScene"; }));
    EXPECT_EQ(Prefs::GetString("Path"), path);
    EXPECT_TRUE(Server::LocalServer(engine::Files::persistentDataPath()).IsBoughtPicture(id));
}

}  // namespace
}  // namespace scenes
