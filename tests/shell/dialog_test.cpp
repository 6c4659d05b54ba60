// The modal dialog: each button answers once and closes it, the back key gives the negative
// answer (and only that: the screen stays), nothing under the dimming layer takes a tap, the
// texts are translated, the look follows the theme, and the card fits every device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/io/prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "shell/modal_dialog.h"
#include "shell/scene_loader.h"
#include "shell/theme_palette.h"
#include "tests/shell/dialog_fixture.h"

namespace shell::testing {
namespace {

using engine::Color;
using engine::GameObject;

// A dialog whose buttons write their index into `answers`.
DialogHandle Ask(std::vector<int>& answers, int buttons, int backButton = 0,
                 const std::string& title = "Title") {
    DialogDef def;
    def.title = DialogText::Plain(title);
    def.message =
        DialogText::Plain("A message long enough to wrap onto a second line of the card.");
    // Each callback holds answers by reference and its own index by value, so the caller's vector
    // must outlive the dialog. With three buttons, a tap on the last one appends 2.
    for (int i = 0; i < buttons; ++i)
        def.buttons.push_back(
            {DialogText::Plain("B" + std::to_string(i)), [&answers, i] { answers.push_back(i); }});
    // The default of 0 makes a back press record button 0, which a test can tell from a tap on any
    // other button.
    def.backButton = backButton;
    return ShowDialog(std::move(def));
}

// Compares each channel, alpha included, with a tolerance of 0.01, because a faded colour is a
// float result: 0.500 and 0.505 count as equal, 0.500 and 0.520 do not.
bool Near(Color a, Color b) {
    return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f &&
           std::abs(a.b - b.b) < 0.01f && std::abs(a.a - b.a) < 0.01f;
}

TEST_F(DialogTest, EachButtonAnswersOnceAndClosesTheDialog) {
    // The loops cover every button of every allowed count, 1 + 2 + 3 = 6 dialogs in all.
    for (int count = 1; count <= 3; ++count)
        for (int pick = 0; pick < count; ++pick) {
            SCOPED_TRACE("button " + std::to_string(pick) + " of " + std::to_string(count));
            std::vector<int> answers;
            DialogHandle h = Ask(answers, count);
            Frames(2);
            ASSERT_TRUE(h.IsOpen());
            ASSERT_EQ(h.dialog()->buttonCount(), count);
            // The position is read before the tap, because afterwards the button no longer exists
            // to be asked and the second tap needs the same spot.
            const engine::Vector2 at = CentreOf(h.dialog()->button(pick)->gameObject());
            TapAt(at);
            EXPECT_EQ(answers, std::vector<int>{pick});
            // Closing takes effect within the tap itself, and the count of open dialogs must
            // return to zero or the next pass would start on a wrong count.
            EXPECT_FALSE(h.IsOpen());
            EXPECT_EQ(ModalDialog::openCount(), 0);
            TapAt(at);  // where the button was
            EXPECT_EQ(answers, std::vector<int>{pick}) << "a closed dialog answers no more";
            // The handle outlives its dialog: it gives a null pointer once the object is
            // destroyed, so code that keeps a handle must check it before use.
            EXPECT_EQ(h.dialog(), nullptr) << "gone at the end of the frame";
        }
}

// The answer callback runs while its own dialog is being closed. The dialog it opens must survive
// that, so closing may affect only the first one.
TEST_F(DialogTest, ACallbackMayOpenTheNextDialog) {
    std::vector<int> answers;
    DialogHandle second;
    DialogDef def;
    def.title = DialogText::Plain("First");
    // The lambda captures locals by reference. That holds here because the tap that runs it
    // happens inside this test body.
    def.buttons = {{DialogText::Plain("Next"), [&] { second = Ask(answers, 2); }}};
    DialogHandle first = ShowDialog(std::move(def));
    Frames(1);
    Tap(first.dialog()->button(0)->gameObject());
    EXPECT_FALSE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    Frames(1);
    Tap(second.dialog()->button(1)->gameObject());
    EXPECT_EQ(answers, std::vector<int>{1});
}

TEST_F(DialogTest, TheBackKeyGivesTheNegativeAnswerOfTheTopDialogOnly) {
    // The two dialogs get different back indices, 0 below and 1 above, so a press that reached the
    // wrong one would show up as a wrong number as well as in the wrong vector.
    std::vector<int> under, over;
    DialogHandle below = Ask(under, 2, 0);
    DialogHandle above = Ask(over, 3, 1);
    Frames(1);
    PressBack();
    EXPECT_EQ(over, std::vector<int>{1});
    EXPECT_TRUE(under.empty()) << "one press answers one dialog";
    EXPECT_TRUE(below.IsOpen());
    // With the upper dialog gone, the lower one is now on top and the same key reaches it.
    PressBack();
    EXPECT_EQ(under, std::vector<int>{0});
    EXPECT_FALSE(below.IsOpen());
}

TEST_F(DialogTest, TheBackKeyClosesTheDialogAndLeavesTheScreen) {
    // The history and the scene registry are static and outlast a test, so they are emptied here
    // and again at the end.
    SceneLoader::ClearHistory();
    engine::SceneManager::ClearRegistry();
    // Each scene builds its own loader and event system, so the back key still has something to
    // act on after a scene change.
    for (const char* name : {"A", "B"})
        engine::SceneManager::Register(name, [] {
            GameObject::Create("Loader")->AddComponent<SceneLoader>();
            GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        });
    // Both scenes are loaded through SceneManager and not through a SceneLoader, yet the last
    // press must lead from B to A, so the history has to record these loads too.
    engine::SceneManager::LoadSceneImmediate("A");
    Frames(1);
    engine::SceneManager::LoadScene("B");
    Frames(2);
    ASSERT_EQ(engine::SceneManager::GetActiveScene()->name(), "B");

    std::vector<int> answers;
    // The loader of scene B was made before this dialog and the late one below is made after it.
    // Together they cover both update orders: a loader that sees the key while the dialog is open,
    // and one that sees it just after.
    DialogHandle h = Ask(answers, 2);
    // A loader made after the dialog updates after it, when the dialog is already closed.
    GameObject::Create("LateLoader")->AddComponent<SceneLoader>();
    Frames(1);
    PressBack();
    // LoadScene needed frames to take effect above, so a scene change wrongly caused by this press
    // gets the same time to show before the checks.
    Frames(2);
    EXPECT_EQ(answers, std::vector<int>{0});
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "B") << "the key was the dialog's";
    PressBack();
    Frames(2);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "A") << "the next press goes back";
    engine::SceneManager::ClearRegistry();
    SceneLoader::ClearHistory();
}

// Whatever lies under the dialog, anywhere on the screen, gets no tap until it is answered.
TEST_F(DialogTest, TheDimmingLayerTakesEveryTapMeantForTheScreen) {
    for (const Device& d : {kPortraitPhone, kDesktop}) {
        SCOPED_TRACE(d.name);
        Open(d);
        GameObject* screen = GameObject::Create("Screen");
        screen->AddComponent<engine::Canvas>();
        GameObject* behind = GameObject::Create("Behind", screen->transform());
        // The button behind covers the whole screen, so a tap that leaks through at any spot
        // raises the counter.
        engine::RectTransform::Of(behind)->Stretch();
        behind->AddComponent<engine::Image>();
        int clicks = 0;
        behind->AddComponent<engine::Button>()->onClick.AddListener([&clicks] { ++clicks; });

        std::vector<int> answers;
        DialogHandle h = Ask(answers, 2);
        Frames(1);
        // The first two spots lie near the bottom left corner and the top edge, where the dimming
        // layer is hit; the other two lie on the card, whose own parts must not let a tap through
        // either.
        const engine::Vector2 spots[] = {
            {5, 5},
            {static_cast<float>(d.w) / 2, static_cast<float>(d.h) - 5},
            CentreOf(h.dialog()->card()),
            CentreOf(h.dialog()->title()->gameObject()),
        };
        for (const engine::Vector2& at : spots) TapAt(at);
        EXPECT_EQ(clicks, 0);
        EXPECT_TRUE(answers.empty());
        EXPECT_TRUE(h.IsOpen()) << "a tap beside the buttons answers nothing";
        engine::Input::QueueMouseMove({5, 5});
        Frames(1);
        EXPECT_TRUE(engine::EventSystem::IsPointerOverUI()) << "the board must see UI there";

        // Closing by handle runs no callback, which the empty answers below confirm.
        h.Close();
        Frames(1);
        // This tap is the control for the checks above: it shows the button was able to take taps,
        // so zero clicks earlier came from the dialog and not from a broken setup.
        TapAt({5, 5});
        EXPECT_EQ(clicks, 1) << "the screen answers again once the dialog is gone";
        EXPECT_TRUE(answers.empty()) << "Close answers nothing";
        // The listener refers to the local counter, so the screen is destroyed before the counter
        // goes out of scope, and the next device starts without it.
        engine::Destroy(screen);
        Frames(1);
    }
}

// The same string is given once as a key and once as plain text, so only the way it was wrapped
// can make the results differ.
TEST_F(DialogTest, TextsAreLookedUpOrShownAsGiven) {
    engine::Prefs::SetString("Language", "ja");
    DialogDef def;
    def.title = DialogText::Key("Rate.Title");
    def.message = DialogText::Plain("Rate.Title");
    DialogHandle h = ShowDialog(std::move(def));
    EXPECT_EQ(h.dialog()->title()->text, Say("Rate.Title"));
    // Without this line the check above would also pass if the lookup simply handed back the key.
    EXPECT_NE(h.dialog()->title()->text, "Rate.Title");
    EXPECT_EQ(h.dialog()->message()->text, "Rate.Title");
    // The definition has no buttons, so the dialog supplies a single OK button. The back key below
    // must work on that button too, although it has no callback from the test.
    ASSERT_EQ(h.dialog()->buttonCount(), 1) << "a dialog always has a way out";
    EXPECT_EQ(h.dialog()->button(0)->gameObject()->GetComponentInChildren<engine::Text>()->text,
              Say("OK"));
    PressBack();
    EXPECT_FALSE(h.IsOpen());
}

TEST_F(DialogTest, MoreThanThreeButtonsShowsThreeAndSaysSo) {
    std::vector<int> answers;
    // Five buttons are asked for with back index 4. Only indices 0 to 2 are shown, so the back
    // index is clamped from 4 to 2 and the press records 2.
    DialogHandle h = Ask(answers, 5, 4, "Too many");
    EXPECT_EQ(h.dialog()->buttonCount(), 3);
    EXPECT_EQ(Logged(engine::LogLevel::Error,
                     "A dialog shows at most three buttons; \"Too many\" was given 5"),
              1);
    PressBack();
    EXPECT_EQ(answers, std::vector<int>{2}) << "a back answer past the end is the last shown";
}

TEST_F(DialogTest, TheLookIsTheStoredThemeAndFollowsASwitch) {
    engine::Prefs::SetBool("Theme", false);  // light
    std::vector<int> answers;
    DialogHandle h = Ask(answers, 2);
    auto* card = h.dialog()->card()->GetComponent<engine::Image>();
    auto* title = h.dialog()->title();
    // The last button is the suggested one and takes the accent colour; the others take the choice
    // colour.
    auto* suggested = h.dialog()->button(1)->gameObject()->GetComponent<engine::Image>();
    auto* other = h.dialog()->button(0)->gameObject()->GetComponent<engine::Image>();
    EXPECT_TRUE(Near(card->color, PaletteColors(ThemeRole::Card).light));
    EXPECT_TRUE(Near(title->color, PaletteColors(ThemeRole::Accent).light));
    EXPECT_TRUE(Near(suggested->color, PaletteColors(ThemeRole::Accent).light));
    EXPECT_TRUE(Near(other->color, PaletteColors(ThemeRole::Choice).light));

    ThemeAnimationProperties::StartAnimation(true);
    // Three frames of 0.1 s bring the fade to 0.3 s, where the card must match neither end colour.
    // Three more bring it to 0.6 s, where it must have arrived, so a change to the fade time has
    // to stay between these two points.
    Frames(3, 0.1);
    EXPECT_FALSE(Near(card->color, PaletteColors(ThemeRole::Card).light)) << "fading";
    EXPECT_FALSE(Near(card->color, PaletteColors(ThemeRole::Card).dark)) << "fading";
    Frames(3, 0.1);
    EXPECT_TRUE(Near(card->color, PaletteColors(ThemeRole::Card).dark));
    EXPECT_TRUE(Near(title->color, PaletteColors(ThemeRole::Accent).dark));
    EXPECT_TRUE(Near(other->color, PaletteColors(ThemeRole::Choice).dark));
}

// On every device and in every language the card is inside the screen, the texts and buttons
// inside the card, no two buttons overlap, and a button is at least 9 mm tall on a touch screen.
TEST_F(DialogTest, TheCardFitsEveryScreenAndLongLabelsStack) {
    const std::string longLabel = "A label far too long to share a row with two others";
    // Four devices, four languages and two button layouts give 32 dialogs; the trace names the one
    // that fails.
    for (const Device& d : {kPortraitPhone, kLandscapePhone, kTablet, kDesktop})
        for (const char* language : {"en", "ru", "ko", "ja"})
            for (const bool stacked : {false, true}) {
                SCOPED_TRACE(std::string(d.name) + " " + language +
                             (stacked ? " stacked" : " in a row"));
                Open(d);
                engine::Prefs::SetString("Language", language);
                DialogDef def;
                def.title = DialogText::Key("Rate.Title");
                def.message = DialogText::Key("Rate.Message");
                // Only the middle label is long, since one label that does not fit must be enough
                // to stack all three buttons.
                for (int i = 0; i < 3; ++i)
                    def.buttons.push_back(
                        {DialogText::Plain(stacked && i == 1 ? longLabel : "OK"), {}});
                DialogHandle h = ShowDialog(std::move(def));
                Frames(1);
                // The rectangles below are read directly, so the layout is brought up to date
                // first.
                engine::Canvas::ForceUpdateCanvases();
                const engine::Rect screen(0, 0, static_cast<float>(d.w), static_cast<float>(d.h));
                const engine::Rect card =
                    engine::RectTransform::Of(h.dialog()->card())->worldRect();
                // Half a pixel of slack on each side absorbs rounding in the layout.
                auto inside = [](engine::Rect outer, engine::Rect r) {
                    return r.x >= outer.x - 0.5f && r.y >= outer.y - 0.5f &&
                           r.xMax() <= outer.xMax() + 0.5f && r.yMax() <= outer.yMax() + 0.5f;
                };
                EXPECT_TRUE(inside(screen, card));
                for (const engine::Text* t : {h.dialog()->title(), h.dialog()->message()}) {
                    EXPECT_TRUE(inside(card, t->rectTransform()->worldRect())) << t->text;
                    // The box must be as tall as the text wants to be, otherwise a long
                    // translation would be cut off while still lying inside the card.
                    EXPECT_GE(t->rectTransform()->rect().height, t->preferredHeight() - 0.5f);
                }
                std::vector<engine::Rect> buttons;
                for (int i = 0; i < 3; ++i)
                    buttons.push_back(engine::RectTransform::Of(h.dialog()->button(i)->gameObject())
                                          ->worldRect());
                for (size_t i = 0; i < buttons.size(); ++i) {
                    EXPECT_TRUE(inside(card, buttons[i])) << i;
                    if (d.touch) {
                        // Pixels divided by dots per inch give inches, and 25.4 turns those into
                        // millimetres. At 160 dpi a height of 57 pixels is about 9.05 mm and
                        // passes, while 56 is 8.89 mm and fails.
                        EXPECT_GE(buttons[i].height / d.dpi * 25.4f, 9.f) << i;
                    }
                    // Starting at i + 1 compares each pair once: 0 with 1, 0 with 2, and 1 with 2.
                    for (size_t j = i + 1; j < buttons.size(); ++j)
                        EXPECT_FALSE(buttons[i].Overlaps(buttons[j])) << i << " " << j;
                }
                const bool oneRow = std::abs(buttons[0].y - buttons[2].y) < 1;
                EXPECT_EQ(oneRow, !stacked);
                if (stacked) {
                    // The y axis points up, so the button on top has the larger y.
                    EXPECT_GT(buttons[2].y, buttons[0].y) << "the suggested answer on top";
                }
                h.Close();
                Frames(1);
            }
}

TEST_F(DialogTest, AResizedWindowLaysTheCardOutAgain) {
    Open(kDesktop);
    std::vector<int> answers;
    DialogHandle h = Ask(answers, 2);
    Frames(1);
    // The window shrinks while the dialog is open, so a card laid out only when shown would keep
    // its desktop place and could stick out past 600.
    engine::Platform::SetScreenSize(600, 900);
    Frames(1);
    engine::Canvas::ForceUpdateCanvases();
    const engine::Rect card = engine::RectTransform::Of(h.dialog()->card())->worldRect();
    EXPECT_GE(card.x, 0);
    EXPECT_LE(card.xMax(), 600);
    // Tapping the button after the change shows that the area that takes taps moved along with the
    // picture.
    Tap(h.dialog()->button(1)->gameObject());
    EXPECT_EQ(answers, std::vector<int>{1});
}

}  // namespace
}  // namespace shell::testing
