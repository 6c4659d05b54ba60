// The game scene's rewarded videos on a scripted ad network, played by taps: the hints panel's
// video (+5 hints, or a message and the button back when no video can be had) and the finish
// screen's bonus bag, which pays only for a video watched to the end, and only once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/ads_manager.h"
#include "content/money_manager.h"
#include "engine/io/prefs.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "gameplay/panels_controller.h"
#include "services/ad_network.h"
#include "shell/language_parser.h"
#include "shell/modal_dialog.h"
#include "tests/gameplay/e2e_fixture.h"

namespace scenes {
namespace {

using gameplay::e2e::kPortraitPhone;

class GameVideosTest : public gameplay::e2e::GameSceneTest {
  protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        content::AdManager::Reset();
        auto owned = std::make_unique<services::ScriptedAdNetwork>();
        net = owned.get();
        content::AdManager::network = std::move(owned);
    }
    void TearDown() override {
        content::AdManager::Reset();
        content::UnrewardedAd::playerInstance.reset();
        GameSceneTest::TearDown();
    }
    void StartAds() {
        engine::GameObject::Create("Ads")->AddComponent<content::UnrewardedAd>();
        Frames(3);
    }
    static shell::ModalDialog* OpenDialog() {
        auto* d = engine::GameObject::FindObjectOfType<shell::ModalDialog>();
        return d && d->isOpen() ? d : nullptr;
    }
    static bool Interactable(const std::string& path) {
        engine::GameObject* go = Ui(path);
        return go && go->GetComponent<engine::Button>()->interactable();
    }
    // The viewer's part: to the end (the reward, then close) or closed at once.
    void Watch(bool toTheEnd) {
        ASSERT_TRUE(net->lastAd && net->lastAd->IsShowing());
        if (toTheEnd) {
            net->lastAd->Earn();
            Frames(1);
        }
        net->lastAd->Close();
        Frames(3);
    }

    services::ScriptedAdNetwork* net = nullptr;
};

TEST_F(GameVideosTest, HintsVideoAddsFiveAndSaysSoWhenNoVideoCanBeHad) {
    net->fillAds = false;
    StartAds();
    Open(kPortraitPhone);
    ASSERT_NE(SetUpGame(6, false), nullptr);
    const int before = engine::Prefs::GetInt("Hints");

    gameplay::PanelsController::Instance()->ShowPanel("HintsPanel");
    Frames(3);
    TapUi("Game/HintsPanel/VideoButton");
    for (int i = 0; i < 30 && !OpenDialog(); ++i) Frames(1);
    ASSERT_NE(OpenDialog(), nullptr) << "a video that cannot be had is said so";
    EXPECT_EQ(OpenDialog()->title()->text, shell::Say("Video.UnavailableTitle"));
    EXPECT_TRUE(Interactable("Game/HintsPanel/VideoButton"));
    OpenDialog()->Answer(0);
    Frames(3);
    EXPECT_EQ(engine::Prefs::GetInt("Hints"), before);

    net->fillAds = true;
    TapUi("Game/HintsPanel/VideoButton");
    Frames(3);
    EXPECT_FALSE(Interactable("Game/HintsPanel/VideoButton")) << "off while it plays";
    Watch(false);
    EXPECT_EQ(engine::Prefs::GetInt("Hints"), before) << "closed early pays nothing";
    EXPECT_TRUE(Interactable("Game/HintsPanel/VideoButton"));

    Frames(3);  // the next ad loads
    TapUi("Game/HintsPanel/VideoButton");
    Frames(3);
    Watch(true);
    EXPECT_EQ(engine::Prefs::GetInt("Hints"), before + 5);
    EXPECT_FALSE(gameplay::PanelsController::Instance()->isShow("HintsPanel"));
    auto* counter =
        engine::GameObject::FindObjectOfType<gameplay::GameController>()->hintCounterUI.get();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->text, std::to_string(before + 5));
}

TEST_F(GameVideosTest, BonusBagPaysOnlyForAVideoWatchedToTheEndAndOnce) {
    StartAds();
    Open(kPortraitPhone);
    board::PuzzleController* pc = SetUpGame(6, false);
    ASSERT_NE(pc, nullptr);
    while (!pc->movedPieces.empty()) pc->ReturnPiece(pc->movedPieces.front(), 0);
    Frames(150);
    ASSERT_TRUE(Ui("Finish/Card")->activeInHierarchy());
    const int won = content::MoneyManager::Money();

    TapUi("Finish/Card/BonusBag");
    Frames(3);
    EXPECT_EQ(net->shows, 1) << "a tap shows the video, it does not pay";
    EXPECT_EQ(content::MoneyManager::Money(), won);
    Watch(false);
    EXPECT_EQ(content::MoneyManager::Money(), won);
    EXPECT_EQ(Ui("Finish/Card/BagCoinsText")->GetComponent<engine::Text>()->text, "-");
    EXPECT_TRUE(Interactable("Finish/Card/BonusBag")) << "the bag is still there to open";

    Frames(3);
    TapUi("Finish/Card/BonusBag");
    Frames(3);
    Watch(true);
    const int paid = content::MoneyManager::Money() - won;
    EXPECT_TRUE(paid >= 5 && paid <= 25 && paid % 5 == 0) << paid;
    EXPECT_EQ(GuestCoins(), won + paid);
    EXPECT_EQ(Ui("Finish/Card/BagCoinsText")->GetComponent<engine::Text>()->text,
              std::to_string(paid));
    EXPECT_FALSE(Interactable("Finish/Card/BonusBag")) << "one bag per puzzle";
    TapUi("Finish/Card/BonusBag");
    Frames(3);
    EXPECT_EQ(net->shows, 2);
    EXPECT_EQ(content::MoneyManager::Money(), won + paid);
}

}  // namespace
}  // namespace scenes
