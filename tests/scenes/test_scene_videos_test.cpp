// The game scene's rewarded videos on a scripted ad network, played by taps: the hints panel's
// video (+5 hints, or a message and the button back when no video can be had) and the finish
// screen's bonus bag, which pays only for a video watched to the end, and only once.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "content/ads_manager.h"
#include "content/money_manager.h"
#include "engine/io/prefs.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "gameplay/panels_controller.h"
#include "server/server_properties.h"
#include "server/server_talker.h"
#include "services/ad_network.h"
#include "services/house_ads.h"
#include "shell/house_ad_overlay.h"
#include "shell/language_parser.h"
#include "shell/modal_dialog.h"
#include "shell/theme_palette.h"
#include "tests/gameplay/e2e_fixture.h"
#include "tests/support/embedded_server_suite.h"

namespace scenes {
namespace {

using gameplay::e2e::kPortraitPhone;

// Replaces the ad network with one the test controls: net decides whether an ad can be had, and
// Watch plays the viewer.
class GameVideosTest : public gameplay::e2e::GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        // Clears what an earlier test left in the static ad manager before the scripted network
        // goes in.
        content::AdManager::Reset();
        auto owned = std::make_unique<services::ScriptedAdNetwork>();
        // Taken before the move, since owned is empty afterwards. The ad manager owns the network,
        // so net is good until the manager is reset.
        net = owned.get();
        content::AdManager::network = std::move(owned);
    }
    void TearDown() override {
        // The ad manager and the ad player are static and would carry over into the next test, so
        // both are cleared before the base fixture takes the scene down.
        content::AdManager::Reset();
        content::UnrewardedAd::playerInstance.reset();
        GameSceneTest::TearDown();
    }
    // Not part of SetUp, so that a test can set fillAds before the first ad is asked for.
    void StartAds() {
        engine::GameObject::Create("Ads")->AddComponent<content::UnrewardedAd>();
        Frames(3);
    }
    // Gives null both when there is no dialog and when it is closed, so it can be polled in a
    // loop.
    static shell::ModalDialog* OpenDialog() {
        auto* d = engine::GameObject::FindObjectOfType<shell::ModalDialog>();
        return d && d->isOpen() ? d : nullptr;
    }
    // A path that finds nothing counts as not interactable.
    static bool Interactable(const std::string& path) {
        engine::GameObject* go = Ui(path);
        return go && go->GetComponent<engine::Button>()->interactable();
    }
    // The viewer's part: to the end (the reward, then close) or closed at once.
    void Watch(bool toTheEnd) {
        // A fatal failure here leaves Watch alone, and the calling test carries on with its own
        // checks.
        ASSERT_TRUE(net->lastAd && net->lastAd->IsShowing());
        if (toTheEnd) {
            // The reward comes first and gets a frame of its own, then the close, as for a video
            // watched to its end.
            net->lastAd->Earn();
            Frames(1);
        }
        net->lastAd->Close();
        Frames(3);
    }

    services::ScriptedAdNetwork* net = nullptr;
};

// Three attempts on one button: no video to be had, a video closed early, and one watched to the
// end. The hint count is compared with its starting value each time, so the test does not depend
// on how many hints a player begins with.
TEST_F(GameVideosTest, HintsVideoAddsFiveAndSaysSoWhenNoVideoCanBeHad) {
    // Set before StartAds, so even the first load comes back empty.
    net->fillAds = false;
    StartAds();
    Open(kPortraitPhone);
    ASSERT_NE(SetUpGame(6, false), nullptr);
    const int before = engine::Prefs::GetInt("Hints");

    gameplay::PanelsController::Instance()->ShowPanel("HintsPanel");
    Frames(3);
    TapUi("Game/HintsPanel/VideoButton");
    // Waits up to 30 frames and stops as soon as the dialog is open, because the refusal takes a
    // varying number of frames to arrive.
    for (int i = 0; i < 30 && !OpenDialog(); ++i) Frames(1);
    ASSERT_NE(OpenDialog(), nullptr) << "a video that cannot be had is said so";
    // Compared through the same lookup the dialog's text comes from, so the test holds in any
    // language.
    EXPECT_EQ(OpenDialog()->title()->text, shell::Say("Video.UnavailableTitle"));
    EXPECT_TRUE(Interactable("Game/HintsPanel/VideoButton"));
    // Closes the dialog, which would otherwise lie over the button that is tapped next.
    OpenDialog()->Answer(0);
    Frames(3);
    EXPECT_EQ(engine::Prefs::GetInt("Hints"), before);

    net->fillAds = true;
    TapUi("Game/HintsPanel/VideoButton");
    Frames(3);
    EXPECT_FALSE(Interactable("Game/HintsPanel/VideoButton")) << "off while it plays";
    Watch(false);
    EXPECT_EQ(engine::Prefs::GetInt("Hints"), before) << "closed early pays nothing";
    // The panel stays open after a video closed early, so the player can try again from the same
    // place.
    EXPECT_TRUE(Interactable("Game/HintsPanel/VideoButton"));

    Frames(3);  // the next ad loads
    TapUi("Game/HintsPanel/VideoButton");
    Frames(3);
    Watch(true);
    EXPECT_EQ(engine::Prefs::GetInt("Hints"), before + 5);
    // A paid video closes the panel, unlike the two attempts before it.
    EXPECT_FALSE(gameplay::PanelsController::Instance()->isShow("HintsPanel"));
    auto* counter =
        engine::GameObject::FindObjectOfType<gameplay::GameController>()->hintCounterUI.get();
    ASSERT_NE(counter, nullptr);
    // The stored count and the number on screen are separate, so the counter is checked as well.
    EXPECT_EQ(counter->text, std::to_string(before + 5));
}

// Finishes a puzzle, then tries the bag three times: closed early, watched to the end, and tapped
// again once opened.
TEST_F(GameVideosTest, BonusBagPaysOnlyForAVideoWatchedToTheEndAndOnce) {
    StartAds();
    Open(kPortraitPhone);
    board::PuzzleController* pc = SetUpGame(6, false);
    ASSERT_NE(pc, nullptr);
    while (!pc->movedPieces.empty()) pc->ReturnPiece(pc->movedPieces.front(), 0);
    // The loop before this puts each loose piece back until none is left. 150 frames, two and a
    // half seconds at 60 a second, give the finish card time to appear.
    Frames(150);
    ASSERT_TRUE(Ui("Finish/Card")->activeInHierarchy());
    // Read after the finish card is up, so later differences are the bag's alone and not the prize
    // for the puzzle.
    const int won = content::MoneyManager::Money();
    {
        // The offer takes one line of its button.
        auto* offer = Ui("Finish/Card/BonusBag")->GetComponentInChildren<engine::Text>();
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(offer->text, shell::Say("Video.Bag"));
        // A text wider than its box would wrap or be cut.
        EXPECT_LE(offer->preferredWidth(), offer->rectTransform()->rect().width);
    }

    TapUi("Finish/Card/BonusBag");
    Frames(3);
    EXPECT_EQ(net->shows, 1) << "a tap shows the video, it does not pay";
    EXPECT_EQ(content::MoneyManager::Money(), won);
    Watch(false);
    EXPECT_EQ(content::MoneyManager::Money(), won);
    // The dash stands in the place of the amount as long as the bag has paid nothing.
    EXPECT_EQ(Ui("Finish/Card/BagCoinsText")->GetComponent<engine::Text>()->text, "-");
    EXPECT_TRUE(Interactable("Finish/Card/BonusBag")) << "the bag is still there to open";

    Frames(3);
    TapUi("Finish/Card/BonusBag");
    Frames(3);
    Watch(true);
    const int paid = content::MoneyManager::Money() - won;
    // The amount varies, so the test accepts the whole set: 5, 10, 15, 20 or 25.
    EXPECT_TRUE(paid >= 5 && paid <= 25 && paid % 5 == 0) << paid;
    // The guest's stored coins must agree with the money manager, so the payment is kept and not
    // just shown.
    EXPECT_EQ(GuestCoins(), won + paid);
    EXPECT_EQ(Ui("Finish/Card/BagCoinsText")->GetComponent<engine::Text>()->text,
              std::to_string(paid));
    EXPECT_FALSE(Interactable("Finish/Card/BonusBag")) << "one bag per puzzle";
    // The button says what the bag paid, on one line like its offer did.
    const auto* label = Ui("Finish/Card/BonusBag")->GetComponentInChildren<engine::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Bag opened: +" + std::to_string(paid) + " coins");
    EXPECT_LE(label->preferredWidth(), label->rectTransform()->rect().width);
    TapUi("Finish/Card/BonusBag");
    Frames(3);
    // Two shows in all, the one closed early and the one watched. The tap on the opened bag
    // started no third.
    EXPECT_EQ(net->shows, 2);
    EXPECT_EQ(content::MoneyManager::Money(), won + paid);
}

// The house provider against the reference server, over the game in either look: the hints
// video is the server's ad, drawn in the player's look; closing it after the countdown pays.
class GameHouseAdTest : public gameplay::e2e::GameSceneTest,
                        public ::testing::WithParamInterface<bool> {
  protected:
    // The server starts once for both looks. What differs per test, the address and the network,
    // is set in SetUp.
    static void SetUpTestSuite() { testsupport::EmbeddedServerSuite::Start(); }
    static void TearDownTestSuite() { testsupport::EmbeddedServerSuite::Stop(); }
    void SetUp() override {
        GameSceneTest::SetUp();
        // The address goes in first, because RequestUrl builds the ad's URL just below. If it is
        // refused, the fatal failure keeps the test body from running.
        ASSERT_TRUE(
            Server::ServerProperties::SetAddress(testsupport::EmbeddedServerSuite::address()));
        content::AdManager::Reset();
        content::AdManager::network = std::make_unique<services::HouseAdNetwork>(
            Server::ServerTalker::RequestUrl("getAd"), R"({"language":"en"})");
    }
    void TearDown() override {
        content::AdManager::Reset();
        content::UnrewardedAd::playerInstance.reset();
        // The server address is static too, so it goes back for the tests that follow.
        Server::ServerProperties::ResetAddress();
        GameSceneTest::TearDown();
    }
};

TEST_P(GameHouseAdTest, HintsVideoIsTheServersAdInThePlayersLookAndPaysAfterTheCountdown) {
    const bool dark = GetParam();
    // The look is chosen before the overlay is installed and the scene opens, so both come up in
    // it.
    engine::Prefs::SetBool("Theme", dark);
    engine::GameObject::Create("Ads")->AddComponent<content::UnrewardedAd>();
    shell::HouseAdOverlay::Install();
    Open(kPortraitPhone);
    ASSERT_NE(SetUpGame(6, false), nullptr);
    const int before = engine::Prefs::GetInt("Hints");
    gameplay::PanelsController::Instance()->ShowPanel("HintsPanel");
    Frames(3);
    const std::string look = dark ? "dark" : "light";
    ShotIfAsked("hints_video_offer_" + look, "phone");
    TapUi("Game/HintsPanel/VideoButton");
    // The answer comes over a real connection while the frames run on simulated time, so each turn
    // also sleeps 2 ms. That gives the server at least six seconds before the test gives up.
    for (int i = 0; i < 3000 && !services::HouseAd::Showing(); ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    services::HouseAd* ad = services::HouseAd::Showing();
    ASSERT_NE(ad, nullptr) << "the server's ad did not come";
    Frames(300);  // five seconds: most tiles have landed
    ShotIfAsked("house_ad_over_game_" + look, "phone");

    auto* dim = Ui("HouseAdOverlay/HouseAd/Dim")->GetComponent<engine::Image>();
    const shell::ThemeColors ground = shell::PaletteColors(shell::ThemeRole::Ground);
    // The palette holds both looks side by side, and the test takes the one it switched on.
    const engine::Color want = dark ? ground.dark : ground.light;
    EXPECT_NEAR(dim->color.r, want.r, 1e-3);
    EXPECT_NEAR(dim->color.g, want.g, 1e-3);
    EXPECT_NEAR(dim->color.b, want.b, 1e-3);
    auto* name = Ui("HouseAdOverlay/HouseAd/Name")->GetComponent<engine::Text>();
    EXPECT_GE(shell::ContrastRatio(name->color, want), 4.5f) << "the name reads on the ground";

    // The wait is the rest of the countdown plus ten frames of margin, with 300 already spent. For
    // a 15 second ad this is 900 - 300 + 10 = 610 frames.
    Frames(static_cast<int>(ad->creative().minWatchSeconds * 60) - 300 + 10);
    ShotIfAsked("house_ad_earned_" + look, "phone");
    Ui("HouseAdOverlay/HouseAd/Close")->GetComponent<engine::Button>()->Press();
    Frames(5);
    // The ad must be gone as well as paid for, or it would still cover the game.
    EXPECT_EQ(services::HouseAd::Showing(), nullptr);
    EXPECT_EQ(engine::Prefs::GetInt("Hints"), before + 5);
}

// Bool runs the test with false and then true, named Light and Dark in the results.
INSTANTIATE_TEST_SUITE_P(Looks, GameHouseAdTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? "Dark" : "Light";
                         });

}  // namespace
}  // namespace scenes
