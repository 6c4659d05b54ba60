// The player's road through the catalogue, played headless by scripted touches only on a fresh
// data directory against the reference server run inside the test, as the game runs it: a priced
// category bought as a guest and one of its pictures played to the end, a locked picture unlocked
// by a house ad watched to its end, a game from the random pictures, the banners, the day's gift
// (and one more after a video), a new start with the server stopped (the list from the cache, a
// purchase failing with a message), and, with the server back, the offer of the day bought.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/embedded_server.h"
#include "app/scene_list.h"
#include "content/ads_manager.h"
#include "content/banners.h"
#include "content/catalogue.h"
#include "content/gifts.h"
#include "content/money_manager.h"
#include "engine/io/prefs.h"
#include "engine/ui/text.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/great_screen_manager.h"
#include "scenes/banner_page.h"
#include "scenes/category_scene.h"
#include "scenes/gifts_scene.h"
#include "scenes/menu_scene.h"
#include "server/local_server.h"
#include "server/server_properties.h"
#include "server/server_talker.h"
#include "services/house_ads.h"
#include "services/url_opener.h"
#include "shell/house_ad_overlay.h"
#include "shell/language_parser.h"
#include "shell/modal_dialog.h"
#include "shell/rating_prompt.h"
#include "shell/scene_loader.h"
#include "shell/theme.h"
#include "tests/gameplay/e2e_fixture.h"
#include "tests/support/temp_data_dir.h"

namespace scenes {
namespace {

using engine::GameObject;
using engine::Prefs;
using engine::Transform;
using engine::Vector2;
using gameplay::e2e::Device;

constexpr const char* kPages = "Menu/SafeArea/Body/CataloguePages";
constexpr const char* kCards = "Menu/SafeArea/Body/CataloguePages/Pages/Catalogue/Categories";

class StoreE2eTest : public gameplay::e2e::GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        engine::SceneManager::ClearRegistry();
        app::RegisterScenes();
        content::GiftManager::today = [] { return std::string("2026-12-25"); };
        content::GiftManager::extraOpenings = 0;
        // A player who already answered the rating question: its dialog would cover the pages.
        Prefs::SetString(shell::kRatedKey, "True");
        StartServer();
    }
    void TearDown() override {
        if (engine::Platform::initialized()) engine::Platform::Shutdown();
        content::AdManager::Reset();
        content::UnrewardedAd::playerInstance.reset();
        content::GiftManager::today = nullptr;
        server_.reset();
        Server::ServerTalker::invalidateAll();
        Server::ServerProperties::ResetAddress();
        GameSceneTest::TearDown();
        engine::SceneManager::ClearRegistry();
        shell::SceneLoader::ClearHistory();
        Prefs::DeleteAll();
    }

    // The server keeps its data (and its port, so the cached answers stay valid) from one start
    // to the next, as the game's own does.
    void StartServer() {
        std::string error;
        server_ = app::EmbeddedServer::Start(serverData_.path(), &error);
        ASSERT_NE(server_, nullptr) << error;
        ASSERT_EQ(server_->WaitUntilSettled(std::chrono::seconds(120)),
                  app::EmbeddedServer::State::Serving);
        ASSERT_TRUE(Server::ServerProperties::SetAddress(server_->address()));
    }

    // A start of the game at its home screen, with the house ads over every screen.
    void Launch(const Device& d) {
        shell::SceneLoader::ClearHistory();
        shell::ThemeAnimationProperties::Reset();
        Server::ServerTalker::invalidateAll();
        Server::LocalServer::ResetMemory();
        content::PuzzlePanel::ForgetSharedLocalServer();
        std::string error;
        const engine::PlatformOptions o = DeviceOptions(d, d.touch);
        mouse_ = !o.touchScreen;
        ASSERT_TRUE(engine::Platform::Init(o, &error)) << error;
        content::AdManager::network = std::make_unique<services::HouseAdNetwork>(
            Server::ServerTalker::RequestUrl("getAd"), "{}");
        GameObject::Create("UnrewardedAd")->AddComponent<content::UnrewardedAd>();
        shell::HouseAdOverlay::Install();
        engine::SceneManager::LoadSceneImmediate(kMenuSceneName);
        Frames(2);
    }
    void Restart(const Device& d) {
        content::AdManager::Reset();
        content::UnrewardedAd::playerInstance.reset();
        Quit();
        Launch(d);
    }

    static std::string Active() {
        engine::Scene* s = engine::SceneManager::GetActiveScene();
        return s ? s->name() : "";
    }
    // Frames until pred holds, at most `seconds` of real time (the server answers in real time).
    static bool Until(const std::function<bool()>& pred, double seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The scene on screen with its cover gone.
    static bool WaitFor(const std::string& scene) {
        if (!Until([&] { return Active() == scene; })) return false;
        Frames(40);
        return true;
    }
    static void TapGo(GameObject* go) {
        ASSERT_NE(go, nullptr);
        Tap(CenterOf(go));
        Frames(2);
    }
    // The panels under `path` once its controller has built them all and each can be tapped.
    static Transform* ReadyPanels(const std::string& path) {
        Transform* t = nullptr;
        EXPECT_TRUE(Until([&] {
            GameObject* go = GameObject::Find(path);
            auto* c = go ? go->GetComponent<content::CategoryController>() : nullptr;
            t = go ? go->transform() : nullptr;
            if (!c || !c->finished || c->panelCount == 0) return false;
            for (int i = 0; i < t->childCount(); ++i) {
                auto* b = t->GetChild(i)->gameObject()->GetComponent<engine::Button>();
                if (b && !b->interactable()) return false;
            }
            return true;
        })) << path;
        return t;
    }
    static GameObject* CardPriced(Transform* cards, int price) {
        for (int i = 0; cards && i < cards->childCount(); ++i) {
            GameObject* c = cards->GetChild(i)->gameObject();
            auto* props = c->GetComponent<content::PanelProperties>();
            if (props && props->isBought && props->price == price) return c;
        }
        return nullptr;
    }
    static shell::ModalDialog* OpenDialog() {
        shell::ModalDialog* found = nullptr;
        Until(
            [&] {
                auto* d = GameObject::FindObjectOfType<shell::ModalDialog>();
                found = d && d->isOpen() ? d : nullptr;
                return found != nullptr;
            },
            10);
        return found;
    }
    // Taps the dialog's button `i` as a finger does.
    static void Answer(shell::ModalDialog* d, int i) {
        ASSERT_NE(d, nullptr);
        Frames(20);  // the dialog's appearing
        TapGo(d->button(i)->gameObject());
        Frames(20);
    }
    // One slow swipe of the page container to the next page on the right.
    static void SwipeToNextPage() {
        GameObject* pages = Ui(kPages);
        const engine::Rect r = engine::RectTransform::Of(pages)->worldRect();
        const Vector2 from{r.x + r.width * 0.85f, r.y + r.height * 0.5f};
        const Vector2 to{r.x + r.width * 0.1f, from.y};
        Press(from);
        engine::Platform::Step();
        for (int i = 1; i <= 24; ++i) {
            MoveTo(from + (to - from) * (static_cast<float>(i) / 24.f));
            engine::Platform::Step();
        }
        Release(to);
        Frames(90);
    }
    // Taps through the pages until `name` is the one in view.
    static bool ShowPage(const std::string& name) {
        for (int guard = 0; guard < 5; ++guard) {
            GameObject* page = GameObject::Find(std::string(kPages) + "/Pages/" + name);
            if (!page) return false;
            const engine::Rect view = engine::RectTransform::Of(Ui(kPages))->worldRect();
            const engine::Rect r = engine::RectTransform::Of(page)->worldRect();
            if (std::abs((r.x + r.width / 2) - (view.x + view.width / 2)) < view.width * 0.1f)
                return true;
            SwipeToNextPage();
        }
        return false;
    }
    static void BackKey() {
        engine::Input::QueueKey(engine::KeyCode::Escape, true);
        engine::Platform::Step();
        engine::Input::QueueKey(engine::KeyCode::Escape, false);
        Frames(2);
    }
    static void Shot(const std::string& what, const std::string& device) {
        ShotIfAsked(what, device);
    }

    testsupport::TempDataDir serverData_;
    std::unique_ptr<app::EmbeddedServer> server_;
};

TEST_F(StoreE2eTest, BuyPlayRandomGiftOfflineAndOfferByTapsAlone) {
    const Device phone = gameplay::e2e::kPortraitPhone;
    Launch(phone);
    ASSERT_TRUE(WaitFor(kMenuSceneName));
    ASSERT_TRUE(Until([] { return content::MoneyManager::Money() >= 0; }));
    ASSERT_EQ(content::MoneyManager::Money(), 100);

    // A priced category, bought as a guest after the confirmation.
    Transform* cards = ReadyPanels(kCards);
    ASSERT_NE(cards, nullptr);
    const int categoryCount = cards->childCount();
    Shot("catalogue", "phone");
    GameObject* stillLife = CardPriced(cards, 40);
    ASSERT_NE(stillLife, nullptr);
    TapGo(stillLife);
    ASSERT_TRUE(WaitFor(kCategorySceneName));
    Transform* pictures = ReadyPanels("Category/Pictures/Grid");
    ASSERT_NE(pictures, nullptr);
    Shot("category", "phone");
    TapGo(Ui("Category/BuyBar/Buy"));
    Answer(OpenDialog(), 1);
    ASSERT_TRUE(Until([] { return content::MoneyManager::Money() == 60; }));

    // One of its pictures played with 6 pieces to the end: the finish pays 2.
    Frames(10);
    TapGo(pictures->GetChild(0)->gameObject());
    ASSERT_TRUE(WaitFor(kTestSceneName));
    board::PuzzleController* pc = SetUpGame(6, false);
    ASSERT_NE(pc, nullptr);
    for (int guard = 0; guard < 30 && !pc->movedPieces.empty(); ++guard)
        if (PlaceOnePiece(*pc) < 0) break;
    ASSERT_TRUE(pc->movedPieces.empty()) << pc->movedPieces.size() << " pieces left loose";
    ASSERT_TRUE(Until([] { return gameplay::GenerateUIController::IsShown("Finish"); }, 30));
    ASSERT_TRUE(Until([] { return content::MoneyManager::Money() == 62; }, 30));
    Frames(60);
    TapUi("Finish/Card/LeaveButton");
    ASSERT_TRUE(WaitFor(kCategorySceneName));
    TapUi("Category/Header/Back");
    ASSERT_TRUE(WaitFor(kMenuSceneName));

    // In a locked category a locked picture offers a house ad; watched to its end, the picture
    // unlocks and its game starts.
    GameObject* skies = CardPriced(ReadyPanels(kCards), 30);
    ASSERT_NE(skies, nullptr);
    TapGo(skies);
    ASSERT_TRUE(WaitFor(kCategorySceneName));
    pictures = ReadyPanels("Category/Pictures/Grid");
    ASSERT_NE(pictures, nullptr);
    Frames(30);  // the grid settles
    GameObject* locked = pictures->GetChild(1)->gameObject();
    ASSERT_TRUE(locked->transform()->Find("youtube")->gameObject()->activeSelf());
    const std::string lockedPath = locked->name();
    TapGo(locked);
    ASSERT_TRUE(Until([] { return GameObject::Find("Category/FreePuzzleCanvas") != nullptr; }, 10))
        << "the video offer shows";
    Frames(20);
    TapUi("Category/FreePuzzleCanvas/Card/Watch");
    ASSERT_TRUE(Until([] { return services::HouseAd::Showing() != nullptr; }, 20));
    Frames(150);  // the tiles assembling
    Shot("house_ad", "phone");
    ASSERT_TRUE(Until([] {
        const services::HouseAd* ad = services::HouseAd::Showing();
        return ad && ad->rewardReady();
    }));
    EXPECT_EQ(Active(), kCategorySceneName) << "no game before the video's end";
    TapUi("HouseAdOverlay/HouseAd/Close");
    ASSERT_TRUE(WaitFor(kTestSceneName));
    EXPECT_EQ(Prefs::GetString("Path"), lockedPath);
    EXPECT_EQ(content::MoneyManager::Money(), 62) << "unlocked, not bought";
    BackKey();
    ASSERT_TRUE(WaitFor(kCategorySceneName));
    // Panels are named by their picture's local URL, slashes and all: looked up by name.
    pictures = ReadyPanels("Category/Pictures/Grid");
    ASSERT_NE(pictures, nullptr);
    GameObject* unlocked = nullptr;
    for (int i = 0; i < pictures->childCount(); ++i)
        if (pictures->GetChild(i)->gameObject()->name() == lockedPath)
            unlocked = pictures->GetChild(i)->gameObject();
    ASSERT_NE(unlocked, nullptr);
    EXPECT_FALSE(unlocked->transform()->Find("youtube")->gameObject()->activeSelf())
        << "the picture stays unlocked";
    TapUi("Category/Header/Back");
    ASSERT_TRUE(WaitFor(kMenuSceneName));

    // The random pictures: the front panel starts a game.
    ASSERT_TRUE(ShowPage("Random"));
    const std::string snapPath = std::string(kPages) + "/Pages/Random/CarouselArea/scrollSnap";
    ASSERT_TRUE(Until([&] {
        GameObject* snap = GameObject::Find(snapPath);
        if (!snap || snap->transform()->childCount() < 3) return false;
        auto* b = snap->transform()->GetChild(2)->gameObject()->GetComponent<engine::Button>();
        return b && b->interactable();
    }));
    Frames(30);
    Shot("random", "phone");
    TapGo(Ui(snapPath)->transform()->GetChild(2)->gameObject());
    ASSERT_TRUE(WaitFor(kTestSceneName));
    EXPECT_NE(Prefs::GetString("Path").find("file://"), std::string::npos);
    BackKey();
    ASSERT_TRUE(WaitFor(kMenuSceneName));

    // The banners: a tap on one brings it forward, its button opens its page outside the game.
    ASSERT_TRUE(ShowPage("Banners"));
    auto opener = std::make_unique<services::ScriptedUrlOpener>();
    services::ScriptedUrlOpener* opened = opener.get();
    services::UrlOpener::Set(std::move(opener));
    GameObject* layout =
        Ui(std::string(kPages) + "/Pages/Banners/" +
           (gameplay::GreatScreenManager::GetDeviceType() == 1 ? "Tablet" : "Phone"));
    Transform* row = layout->transform()->Find("Area/content");
    ASSERT_NE(row, nullptr);
    Frames(30);
    Shot("banners", "phone");
    GameObject* first = row->Find("0")->gameObject();
    TapGo(first->transform()->Find("Background")->gameObject());
    Frames(30);
    EXPECT_EQ(row->GetChild(row->childCount() - 1)->gameObject(), first) << "drawn in front";
    EXPECT_EQ(layout->GetComponent<content::AdsBannerManager>()->highlighted(), 0);
    EXPECT_TRUE(opened->opened.empty()) << "a tap on the banner stays in the game";
    TapGo(first->transform()->Find("Button")->gameObject());
    ASSERT_EQ(opened->opened.size(), 1u);
    EXPECT_EQ(opened->opened[0], shell::LinkAddress(kBannerWebLink));
    services::UrlOpener::Set(nullptr);

    // The gifts: one box pays once, the others open two seconds later and pay nothing.
    TapUi("Menu/SafeArea/Body/Entries/GiftsButton");
    ASSERT_TRUE(WaitFor(kGiftsSceneName));
    Shot("gifts", "phone");
    auto box = [](int i) {
        return Ui("Gifts/Boxes/Gift" + std::to_string(i))->GetComponent<content::Gift>();
    };
    TapGo(box(0)->gift.get());
    ASSERT_TRUE(box(0)->paid);
    const int gift = box(0)->amount;
    ASSERT_TRUE(Until([&] { return content::MoneyManager::Money() == 62 + gift; }));
    Frames(100);
    EXPECT_FALSE(box(1)->isOpen);
    ASSERT_TRUE(Until([&] { return box(1)->isOpen && box(2)->isOpen; }, 10));
    Frames(30);
    Shot("gifts_open", "phone");
    EXPECT_FALSE(box(1)->paid || box(2)->paid);
    TapGo(box(1)->gift.get());
    Frames(10);
    EXPECT_EQ(content::MoneyManager::Money(), 62 + gift);

    // A house ad watched to its end grants one more box, which pays.
    GameObject* video = Ui("Gifts/Video");
    ASSERT_TRUE(Until([&] { return video->activeSelf(); }));
    TapGo(video);
    ASSERT_TRUE(Until([] { return services::HouseAd::Showing() != nullptr; }, 20));
    Frames(150);  // the tiles assembling
    Shot("house_ad_gifts", "phone");
    ASSERT_TRUE(Until([] {
        const services::HouseAd* ad = services::HouseAd::Showing();
        return ad && ad->rewardReady();
    }));
    TapUi("HouseAdOverlay/HouseAd/Close");
    ASSERT_TRUE(
        Until([&] { return box(1)->gift->GetComponent<engine::Button>()->interactable(); }, 10));
    EXPECT_FALSE(box(0)->isOpen) << "a new round of closed boxes";
    TapGo(box(1)->gift.get());
    ASSERT_TRUE(box(1)->paid);
    const int balance = 62 + gift + box(1)->amount;
    ASSERT_TRUE(Until([&] { return content::MoneyManager::Money() == balance; }));

    // A new start with the server stopped: the list from the cache; buying fails with a
    // message and nothing is paid.
    server_.reset();
    Restart(phone);
    ASSERT_TRUE(WaitFor(kMenuSceneName));
    cards = ReadyPanels(kCards);
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->childCount(), categoryCount);
    ASSERT_TRUE(Until([] { return content::MoneyManager::Money() >= 0; }));
    EXPECT_EQ(content::MoneyManager::Money(), balance);
    skies = CardPriced(cards, 30);
    ASSERT_NE(skies, nullptr);
    TapGo(skies);
    ASSERT_TRUE(WaitFor(kCategorySceneName));
    TapGo(Ui("Category/BuyBar/Buy"));
    Answer(OpenDialog(), 1);
    shell::ModalDialog* failed = OpenDialog();
    ASSERT_NE(failed, nullptr) << "the failure is told";
    EXPECT_EQ(failed->title()->text, shell::Say("Category.FailedTitle"));
    Shot("offline_buy_failed", "phone");
    Answer(failed, 0);
    EXPECT_EQ(content::MoneyManager::Money(), balance);
    EXPECT_FALSE(Server::LocalServer(engine::Files::persistentDataPath())
                     .IsBoughtCategory(Prefs::GetString("Category")));

    // The server back: the offer of the day bought opens its category.
    StartServer();
    Restart(phone);
    ASSERT_TRUE(WaitFor(kMenuSceneName));
    ASSERT_TRUE(ShowPage("Offer"));
    const std::string buyPath = std::string(kPages) + "/Pages/Offer/Footer/Buy";
    ASSERT_TRUE(Until([&] {
        GameObject* b = GameObject::Find(buyPath);
        return b && b->GetComponent<engine::Button>()->interactable();
    }));
    Frames(30);
    Shot("offer", "phone");
    TapGo(Ui(buyPath));
    Answer(OpenDialog(), 1);
    ASSERT_TRUE(WaitFor(kCategorySceneName));
    EXPECT_EQ(Prefs::GetString("CategoryBought"), "False");
    EXPECT_EQ(content::MoneyManager::Money(), balance - 60);
    EXPECT_EQ(GameObject::Find("Category/BuyBar"), nullptr) << "the category is open";
}

}  // namespace
}  // namespace scenes
