// The rating prompt: 12 s of game time after a screen opens, once per opening; "Later" changes
// nothing; "Rate App!" opens the store address (a setting) and the timer asks no more; the
// native alert's wrapper and its 3-string rule; the music links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "shell/rating_prompt.h"
#include "tests/shell/dialog_fixture.h"

namespace shell::testing {
namespace {

using engine::GameObject;

class RatingTest : public DialogTest {
  protected:
    // A menu screen opening: its canvas with the timer.
    static GameObject* OpenMenu() {
        GameObject* canvas = GameObject::Create("MenuCanvas");
        canvas->AddComponent<engine::Canvas>();
        AttachRatingPrompt(canvas);
        return canvas;
    }
    // Game time passes in quarter seconds, so the clock reads whole numbers exactly.
    static void Seconds(double s) { Frames(static_cast<int>(s * 4), 0.25); }
    static bool Asking() { return ReviewRequest::Shared().IsShowing(); }
    void Choose(int button) {
        ModalDialog* d = ReviewRequest::Shared().dialog();
        ASSERT_NE(d, nullptr);
        Tap(d->button(button)->gameObject());
    }
    // Every preference as text, to see that nothing was written.
    static std::vector<std::string> Stored() {
        std::vector<std::string> out;
        for (const char* key : {kRatedKey, "StoreUrl", "Language", "Theme"})
            out.push_back(std::string(key) + "=" + engine::Prefs::GetString(key, "<none>"));
        return out;
    }
};

TEST_F(RatingTest, AsksTwelveSecondsAfterTheScreenOpensOncePerOpening) {
    GameObject* menu = OpenMenu();
    Frames(1, 0);  // the screen's first frame starts the timer
    Seconds(11.75);
    EXPECT_FALSE(Asking());
    Seconds(0.5);
    ASSERT_TRUE(Asking());
    ModalDialog* d = ReviewRequest::Shared().dialog();
    EXPECT_EQ(d->title()->text, "Rate app?");
    EXPECT_EQ(d->message()->text, "If you like our app please rate it 5 stars!");
    ASSERT_EQ(d->buttonCount(), 2);
    EXPECT_EQ(d->button(0)->gameObject()->GetComponentInChildren<engine::Text>()->text, "Later");
    EXPECT_EQ(d->button(1)->gameObject()->GetComponentInChildren<engine::Text>()->text,
              "Rate App!");
    Choose(0);
    Seconds(120);
    EXPECT_FALSE(Asking()) << "one request per opening";

    engine::Destroy(menu);  // the player leaves and comes back
    OpenMenu();
    Frames(1, 0);
    Seconds(12.25);
    EXPECT_TRUE(Asking()) << "a new opening asks again";
}

TEST_F(RatingTest, LaterClosesAndChangesNothing) {
    const std::vector<std::string> before = Stored();
    RateAppRequest* button = GameObject::Create("RateButton")->AddComponent<RateAppRequest>();
    button->RequestRate();
    Frames(1);
    ASSERT_TRUE(Asking());
    Choose(0);
    EXPECT_FALSE(Asking());
    EXPECT_TRUE(opener_->opened.empty());
    EXPECT_EQ(Stored(), before);
    EXPECT_FALSE(ReviewRequest::Rated());

    button->RequestRate();  // the back key is "Later" too
    Frames(1);
    PressBack();
    EXPECT_FALSE(Asking());
    EXPECT_TRUE(opener_->opened.empty());
    EXPECT_EQ(Stored(), before);
}

TEST_F(RatingTest, RateAppOpensTheStoreAndTheTimerNeverAsksAgain) {
    OpenMenu();
    Frames(1, 0);
    Seconds(12.25);
    ASSERT_TRUE(Asking());
    Choose(1);
    EXPECT_FALSE(Asking());
    EXPECT_EQ(opener_->opened, std::vector<std::string>{kStoreUrl.fallback});
    EXPECT_TRUE(ReviewRequest::Rated());

    // Next start, next menu: no question.
    engine::Prefs::Save();
    engine::Prefs::Reload();
    GameObject* again = OpenMenu();
    Frames(1, 0);
    Seconds(60);
    EXPECT_FALSE(Asking());
    engine::Destroy(again);
    Frames(1);

    // A rating button still asks when the player presses it.
    GameObject::Create("RateButton")->AddComponent<RateAppRequest>()->RequestRate();
    EXPECT_TRUE(Asking());
}

TEST_F(RatingTest, TheStoreAddressIsASettingAndStillPassesTheRule) {
    const struct {
        const char* stored;
        std::vector<std::string> opened;
    } cases[] = {
        {"https://store.example/tessellar", {"https://store.example/tessellar"}},
        {"file:///home/player/.ssh/id_rsa", {}},
        {"", {kStoreUrl.fallback}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        opener_->opened.clear();
        engine::Prefs::SetString(kStoreUrl.key, c.stored);
        ReviewRequest::Shared().Request();
        Frames(1);
        Choose(1);
        EXPECT_EQ(opener_->opened, c.opened);
    }
}

TEST_F(RatingTest, ARequestWhileAskingShowsOneDialog) {
    OpenMenu();
    auto* button = GameObject::Create("RateButton")->AddComponent<RateAppRequest>();
    Frames(1, 0);
    button->RequestRate();
    Seconds(12.25);  // the timer's turn comes while the button's dialog is up
    button->RequestRate();
    EXPECT_EQ(ModalDialog::openCount(), 1);
    Choose(0);
    EXPECT_EQ(ModalDialog::openCount(), 0);
}

// The timer's turn comes while the screen is taken: a dialog, a panel, a press on its way. It
// waits until they are gone, and the press reaches what lies under it instead of the prompt.
TEST_F(RatingTest, WhenItsTimeComesOverAnotherDialogOrPanelOrAPressItWaits) {
    GameObject* menu = OpenMenu();
    GameObject* behind = GameObject::Create("Category", menu->transform());
    engine::RectTransform::Of(behind)->Stretch();
    behind->AddComponent<engine::Image>();
    int clicks = 0;
    behind->AddComponent<engine::Button>()->onClick.AddListener([&clicks] { ++clicks; });
    Frames(1, 0);

    DialogDef other;
    other.title = DialogText::Plain("Sign in");
    DialogHandle dialog = ShowDialog(std::move(other));
    GameObject* panel = GameObject::Create("Panel");
    panel->AddComponent<ScreenHold>();
    Seconds(12.5);
    EXPECT_FALSE(Asking()) << "over a dialog and a panel";
    dialog.Close();
    Seconds(5);
    EXPECT_FALSE(Asking()) << "over a panel";
    const engine::Vector2 at = CentreOf(behind);
    engine::Input::QueueTouch(0, at, engine::TouchPhase::Began);
    Frames(1);
    panel->SetActive(false);
    Seconds(5);
    EXPECT_FALSE(Asking()) << "under a finger";
    engine::Input::QueueTouch(0, at, engine::TouchPhase::Ended);
    Frames(2);
    EXPECT_EQ(clicks, 1) << "the tap went where it landed";
    EXPECT_TRUE(Asking()) << "once the screen is free";
    EXPECT_EQ(ModalDialog::openCount(), 1);
}

TEST_F(RatingTest, TheNativeAlertNeedsThreeStringsAndIsAbsentHere) {
    const struct {
        std::vector<std::string> strings;
        engine::LogLevel level;
        const char* message;
    } cases[] = {
        {{}, engine::LogLevel::Error, "AlertView requires at least 3 strings"},
        {{"Title", "Message"}, engine::LogLevel::Error, "AlertView requires at least 3 strings"},
        {{"Title", "Message", "OK"},
         engine::LogLevel::Warning,
         "AlertView not supported on this platform"},
        {{"Title", "Message", "OK", "Later"},
         engine::LogLevel::Warning,
         "AlertView not supported on this platform"},
    };
    for (const auto& c : cases) {
        log_.clear();
        int called = 0;
        plugin::showAlertDialog(c.strings, [&called](int) { ++called; });
        EXPECT_EQ(Logged(c.level, c.message), 1) << c.strings.size();
        EXPECT_EQ(log_.size(), 1u) << "the error stops before the platform check";
        EXPECT_EQ(called, 0);
    }
    EXPECT_EQ(plugin::getElapsedTime(), 0);
}

TEST_F(RatingTest, TheWrapperLogsItsClockAndItsAlertAtStart) {
    auto* wrapper = GameObject::Create("Rating")->AddComponent<plugin>();
    wrapper->RateFunction();
    EXPECT_EQ(Logged(engine::LogLevel::Warning, "AlertView not supported on this platform"), 1);
    Frames(1, 0);
    EXPECT_EQ(Logged(engine::LogLevel::Info, "Elapsed Time: 0"), 1);
    Frames(4, 1.5);
    EXPECT_NEAR(wrapper->elapsedTime, 1, 1e-4) << "6 s wrapped at 5";
    EXPECT_EQ(ModalDialog::openCount(), 0) << "the native alert never becomes our dialog";
}

TEST_F(RatingTest, LinksOpenTheirSettingsAndRefuseWhatIsNotAWebOrMailAddress) {
    auto* go = GameObject::Create("Links");
    auto* links = go->AddComponent<LinkOpener>();
    auto* apps = go->AddComponent<AppLauncher>();
    links->OpenLink("mailto:help@tessellar.example");
    links->OpenLink("javascript:alert(1)");
    apps->LaunchSpotify();
    apps->LaunchAppleMusic();
    engine::Prefs::SetString(kSpotifyUrl.key, "spotify:");
    apps->LaunchSpotify();
    EXPECT_EQ(opener_->opened,
              (std::vector<std::string>{"mailto:help@tessellar.example", kSpotifyUrl.fallback,
                                        kAppleMusicUrl.fallback}));
}

}  // namespace
}  // namespace shell::testing
