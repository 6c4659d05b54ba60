// The gift screen by taps, as a guest: one box pays, the others open two seconds later and pay
// nothing, the day's gift is paid once (a second visit and a new run pay nothing), and a watched
// video grants one more paid opening.
#include "scenes/gifts_scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "content/ads_manager.h"
#include "content/gifts.h"
#include "content/money_manager.h"
#include "engine/input/input.h"
#include "engine/io/prefs.h"
#include "engine/platform/headless_input.h"
#include "engine/platform/platform.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/animation.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "services/ad_network.h"
#include "shell/language_parser.h"
#include "shell/scene_loader.h"
#include "tests/server/test_support.h"
#include "tests/support/game_statics.h"

namespace scenes {
namespace {

using content::Gift;
using content::GiftManager;
using namespace engine;

void RunFrames(int n) {
    Platform::RunFrames(n);
}
// The predicate is tested before each frame and once more after the last of 3000, so a condition
// met by the final frame still counts. One that already holds costs no frame, which matters to the
// checks below that count frames.
bool RunUntil(const std::function<bool()>& pred) {
    for (int i = 0; i < 3000; ++i) {
        if (pred()) return true;
        Platform::RunFrames(1);
    }
    return pred();
}

// Runs the gift screen on a headless portrait phone with the date under the test's control. A test
// sets up its state, calls Open() for a visit, then acts through Tap().
class GiftsSceneTest : public testing_support::DataDirTest {
  protected:
    void SetUp() override {
        DataDirTest::SetUp();
        SceneManager::ClearRegistry();
        shell::SceneLoader::ClearHistory();
        GiftManager::extraOpenings = 0;
        // The lambda reads `day` at each call, so a test moves to another date by assigning the
        // string. It holds `this`, so TearDown has to clear it before the fixture goes.
        GiftManager::today = [this] { return day; };
        RegisterGiftsScene();
        PlatformOptions o;
        o.backend = BackendKind::Headless;
        o.width = 1080;
        o.height = 2400;
        o.dpi = 400;
        o.touchScreen = true;
        o.drawOnlyForCaptures = true;
        std::string error;
        ASSERT_TRUE(Platform::Init(o, &error)) << error;
    }
    void TearDown() override {
        Platform::Shutdown();
        content::AdManager::Reset();
        content::UnrewardedAd::playerInstance.reset();
        GiftManager::today = nullptr;
        // This counter is static and outlives the fixture; an opening left over from one test
        // would let the next one pay twice.
        GiftManager::extraOpenings = 0;
        DataDirTest::TearDown();
        SceneManager::ClearRegistry();
        shell::SceneLoader::ClearHistory();
    }
    // Opens the screen as a new visit and waits for the balance.
    void Open() {
        SceneManager::LoadSceneImmediate(kGiftsSceneName);
        // A negative balance counts as not known yet. A failed assertion here leaves only Open(),
        // not the test that called it.
        ASSERT_TRUE(RunUntil([] { return content::MoneyManager::Money() >= 0; }));
        RunFrames(30);  // past the cover
    }
    // Looks the box up by its zero-based name at each call, so after Open() has loaded the scene
    // again it finds the new box. Null when the object or its Gift is absent; Clickable() does not
    // check for that.
    static Gift* Box(int i) {
        GameObject* go = GameObject::Find("Gifts/Boxes/Gift" + std::to_string(i));
        return go ? go->GetComponent<Gift>() : nullptr;
    }
    // Press and release go to the centre of the rectangle in separate steps, so that the screen
    // sees a touch begin before it ends. A null object fails the assertion and sends no touch.
    static void Tap(GameObject* go) {
        ASSERT_NE(go, nullptr);
        const engine::Rect r = RectTransform::Of(go)->worldRect();
        const Vector2 at{r.x + r.width / 2, r.y + r.height / 2};
        HeadlessInput::TouchBegin(0, at);
        Platform::Step();
        HeadlessInput::TouchEnd(0, at);
        Platform::Step();
    }
    static bool Clickable(int i) {
        return Box(i)->gift->GetComponent<Selectable>()->interactable();
    }
    static std::string Status() {
        return GameObject::Find("Gifts/Status")->GetComponent<Text>()->text;
    }
    std::string day = "2026-12-25";
};

TEST_F(GiftsSceneTest, OneBoxPaysTheOthersOpenTwoSecondsLaterAndTheDaysGiftIsPaidOnce) {
    Open();
    const int before = content::MoneyManager::Money();
    for (int i = 0; i < kGiftBoxCount; ++i) {
        ASSERT_NE(Box(i), nullptr);
        EXPECT_FALSE(Box(i)->isOpen);
        EXPECT_TRUE(Clickable(i));
        EXPECT_FALSE(Box(i)->money->activeSelf());
    }

    Tap(Box(1)->gift.get());
    Gift* chosen = Box(1);
    EXPECT_TRUE(chosen->isOpen);
    EXPECT_TRUE(chosen->paid);
    EXPECT_TRUE(chosen->money->activeSelf());
    EXPECT_TRUE(chosen->light->activeSelf() && chosen->light1->activeSelf());
    // The flags are checked straight after the tap, but the balance is waited for, as it may
    // follow some frames later. With 100 coins before and an amount of 15, only exactly 115 ends
    // the wait.
    ASSERT_TRUE(
        RunUntil([&] { return content::MoneyManager::Money() == before + chosen->amount; }));
    for (int i = 0; i < kGiftBoxCount; ++i) EXPECT_FALSE(Clickable(i)) << i;
    EXPECT_NE(Status().find(std::to_string(chosen->amount)), std::string::npos) << Status();

    // Just before two seconds nothing else has opened; a moment after, the others play their
    // opening clip, show an amount at once and open when it ends.
    RunFrames(110);
    EXPECT_FALSE(Box(0)->isOpen);
    EXPECT_FALSE(Box(2)->isOpen);
    // At 60 frames a second, 110 + 12 = 122 frames make about 2.03 s, so the two-second mark falls
    // within these 12. The frames spent on the tap and on waiting for the balance count as well:
    // more than about ten of them would push the check above past the mark.
    RunFrames(12);
    for (int i : {0, 2}) {
        auto* anim = Box(i)->GetComponent<Animation>();
        EXPECT_TRUE(anim->IsPlaying(content::kOpenGiftClip)) << i;
        EXPECT_GT(Box(i)->amount, 0) << "the amount shows at once";
    }
    // Long enough for the opening clip to finish, since isOpen is expected only after it.
    RunFrames(40);
    for (int i : {0, 2}) {
        EXPECT_TRUE(Box(i)->isOpen) << i;
        EXPECT_FALSE(Box(i)->paid) << i;
        EXPECT_EQ(Box(i)->coinsText->text, std::to_string(Box(i)->amount));
    }
    EXPECT_EQ(content::MoneyManager::Money(), before + chosen->amount) << "the others pay nothing";
    const int after = content::MoneyManager::Money();

    // Back on the screen, and after a new start of the game: the boxes stay shut and pay nothing.
    for (bool newRun : {false, true}) {
        // The first pass merely loads the screen again. The second also drops the statics and
        // rereads the preferences, so the paid day has to come from what was stored.
        if (newRun) {
            testsupport::ForgetGameStatics();
            Prefs::Reload();
        }
        Open();
        EXPECT_EQ(content::MoneyManager::Money(), after);
        for (int i = 0; i < kGiftBoxCount; ++i) EXPECT_FALSE(Clickable(i)) << i;
        EXPECT_EQ(Status(), shell::Say("Gifts.Tomorrow"));
        // A click made by code (a stale wiring) still pays nothing.
        Box(0)->AddMoney();
        RunFrames(2);
        EXPECT_EQ(content::MoneyManager::Money(), after);
    }

    // The next day brings the next gift.
    day = "2026-12-26";
    Open();
    EXPECT_TRUE(Clickable(2));
    Tap(Box(2)->gift.get());
    EXPECT_TRUE(Box(2)->paid);
    ASSERT_TRUE(RunUntil([&] { return content::MoneyManager::Money() == after + Box(2)->amount; }));
}

TEST_F(GiftsSceneTest, AWatchedVideoGrantsOneMorePaidOpening) {
    auto owned = std::make_unique<services::ScriptedAdNetwork>();
    // The manager takes ownership below; this plain pointer stays usable only while the manager
    // keeps the network.
    services::ScriptedAdNetwork* net = owned.get();
    content::AdManager::network = std::move(owned);
    GameObject* runner = GameObject::Create("ads");
    runner->AddComponent<content::UnrewardedAd>();
    // Set before the visit, so the boxes start shut and a clickable one can only be due to the
    // video.
    Prefs::SetString(GiftManager::kPaidDayKey, day);  // today's gift taken already
    Open();
    GameObject* video = GameObject::Find("Gifts/Video");
    // The null check makes a missing button fail the assertion after the last frame instead of
    // crashing.
    ASSERT_TRUE(RunUntil([&] { return video && video->activeSelf(); }));
    const int before = content::MoneyManager::Money();

    // Closed early: nothing granted.
    Tap(video);
    ASSERT_TRUE(net->lastAd->IsShowing());
    net->lastAd->Close();
    RunFrames(3);
    EXPECT_FALSE(Clickable(0));

    ASSERT_TRUE(RunUntil([&] { return video->activeSelf(); }));
    Tap(video);
    ASSERT_TRUE(net->lastAd->IsShowing());
    // The reward is earned before the ad closes; the attempt above closed without it and granted
    // nothing.
    net->lastAd->Earn();
    RunFrames(2);
    net->lastAd->Close();
    RunFrames(2);
    for (int i = 0; i < kGiftBoxCount; ++i) EXPECT_TRUE(Clickable(i)) << i;
    Tap(Box(0)->gift.get());
    EXPECT_TRUE(Box(0)->paid);
    ASSERT_TRUE(
        RunUntil([&] { return content::MoneyManager::Money() == before + Box(0)->amount; }));
    // About 2.7 s, past the moment the other two boxes open, so a payment from them would show in
    // the balance.
    RunFrames(160);
    EXPECT_EQ(content::MoneyManager::Money(), before + Box(0)->amount);
    EXPECT_FALSE(GiftManager::CanPay()) << "the video's opening is used up";
}

TEST(GiftAmounts, EveryDrawIsFiveToTwentyFiveInStepsOfFiveAndEachTurnsUp) {
    std::set<int> seen;
    // Were the five amounts equally likely, the chance of 400 draws missing a given one would be
    // 0.8 to the power of 400, which is practically nil.
    for (int i = 0; i < 400; ++i) {
        const int a = Gift::DrawAmount();
        ASSERT_TRUE(a >= 5 && a <= 25 && a % 5 == 0) << a;
        seen.insert(a);
    }
    EXPECT_EQ(seen, (std::set<int>{5, 10, 15, 20, 25}));
}

}  // namespace
}  // namespace scenes
