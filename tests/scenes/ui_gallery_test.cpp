// The UI gallery runs headless on a portrait phone, a landscape tablet and a desktop window:
// every card is on screen and inside it, its texts have all their glyphs, and its widgets
// answer a tap. Screenshots go to the build directory for a person to look at.
#include "scenes/ui_gallery.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/platform/platform.h"
#include "engine/render/render_context.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "engine/ui/utf8.h"
#include "tests/support/engine_reset.h"
#include "tests/support/temp_data_dir.h"

namespace scenes {
namespace {

using namespace engine;

// One screen the gallery is tried on. touch sets the platform's option and also decides whether
// Gesture sends finger or mouse events, so both kinds of input are covered.
struct Device {
    const char* name;
    int w, h;
    float dpi;
    bool touch;
};

class UiGalleryTest : public testsupport::EngineTest, public ::testing::WithParamInterface<Device> {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        const Device& d = GetParam();
        PlatformOptions o;
        o.backend = BackendKind::Headless;
        o.width = d.w;
        o.height = d.h;
        o.dpi = d.dpi;
        o.touchScreen = d.touch;
        std::string error;
        ASSERT_TRUE(Platform::Init(o, &error)) << error;
        // The scene has to be registered under its name before the load on the next line can find
        // it.
        RegisterUiGallery();
        SceneManager::LoadSceneImmediate(kUiGallerySceneName);
        Frames(10);
    }
    void TearDown() override {
        Platform::Shutdown();
        EngineTest::TearDown();
        DrawPasses::Clear();
    }
    // Frames of the game without drawing them (the software renderer is the slow part of a
    // frame at these sizes); a screenshot draws the frame it takes.
    static void Frames(int n) {
        // Each frame advances the game by 1/60 second whatever the real time, so 45 frames are
        // 0.75 seconds. The first hook takes in the queued input, so an event must be queued
        // before the frame that should see it. The second is empty: nothing is drawn.
        for (int i = 0; i < n; ++i)
            World::RunFrame(1.0 / 60, FrameHooks{[] { Input::BeginFrame(); }, {}});
    }
    static bool Shoot(const std::string& path, std::string* error) {
        Platform::Step();
        return Platform::Screenshot(path, error);
    }
    // A press, `steps` frames of movement and a release, the way the device makes them: a
    // finger on a touch screen, else the mouse.
    static void Gesture(Vector2 from, Vector2 to, int steps) {
        // Every event is followed by a frame of its own. Queued together, press and release would
        // fall into one frame and a drag would have no path.
        bool touch = GetParam().touch;
        if (touch) {
            Input::QueueTouch(0, from, TouchPhase::Began);
        } else {
            // The mouse is moved first, since a button event carries no position and the press
            // counts where the pointer is.
            Input::QueueMouseMove(from);
            Input::QueueMouseButton(0, true);
        }
        Frames(1);
        for (int i = 1; i <= steps; ++i) {
            // Even steps along the line: with 12 steps the third is a quarter of the way and the
            // last lies exactly on the end. With 0 steps the loop does not run, so there is no
            // division by zero.
            Vector2 p = from + (to - from) * (static_cast<float>(i) / steps);
            if (touch)
                Input::QueueTouch(0, p, TouchPhase::Moved);
            else
                Input::QueueMouseMove(p);
            Frames(1);
        }
        if (touch) {
            Input::QueueTouch(0, to, TouchPhase::Ended);
        } else {
            // The pointer is brought to the end before the button goes up, which also covers a
            // gesture with no steps.
            Input::QueueMouseMove(to);
            Input::QueueMouseButton(0, false);
        }
        Frames(1);
    }
    // No movement between press and release, so the widgets see a click and not a drag. It takes
    // two frames.
    static void Tap(Vector2 at) { Gesture(at, at, 0); }
    testsupport::TempDataDir dataDir_;
};

// Checks the gallery as it first appears, before any input: the cards' places, the room between
// labels and controls, and the glyphs of all texts.
TEST_P(UiGalleryTest, EveryCardShowsWholeOnScreen) {
    const Device& d = GetParam();
    std::string shot = std::string(TESSELLAR_BINARY_DIR) + "/ui-gallery-" + d.name + ".png";
    std::string error;
    ASSERT_TRUE(Shoot(shot, &error)) << error;

    GameObject* content = GameObject::Find("Canvas/Gallery/Content");
    ASSERT_NE(content, nullptr);
    // Ten cards are expected. A card added to the gallery changes this number, and the check keeps
    // the loop below from passing on an empty list.
    ASSERT_EQ(content->transform()->childCount(), 10);
    Rect screen{0, 0, float(d.w), float(d.h)};
    for (Transform* cell : content->transform()->children()) {
        // The card is the first child of its cell. The cell is only its slot in the layout, so the
        // card is what must fit on the screen.
        Rect card = RectTransform::Of(cell->GetChild(0)->gameObject())->worldRect();
        EXPECT_GE(card.xMin(), screen.xMin() - 0.5f) << cell->gameObject()->name();
        EXPECT_LE(card.xMax(), screen.xMax() + 0.5f) << cell->gameObject()->name();
        EXPECT_GE(card.yMin(), screen.yMin() - 0.5f) << cell->gameObject()->name();
        EXPECT_LE(card.yMax(), screen.yMax() + 0.5f) << cell->gameObject()->name();
        // Readable: a card is never shown below half its designed size.
        EXPECT_GT(card.width, 200) << cell->gameObject()->name();
    }
    // A toggle's label ends well before its box or switch (at least 10 canvas units): its text
    // never runs into the control.
    GameObject* toggles = GameObject::Find("Canvas/Gallery/Content/Toggles and switches/Card/Body");
    ASSERT_NE(toggles, nullptr);
    for (Transform* row : toggles->transform()->children()) {
        Text* label = row->Find("Text")->gameObject()->GetComponent<Text>();
        // A toggle has a Box and a switch has a Track, and either may end the row.
        Transform* control = row->Find("Box") ? row->Find("Box") : row->Find("Track");
        ASSERT_NE(control, nullptr) << row->gameObject()->name();
        RectTransform* lr = RectTransform::Of(label->gameObject());
        // Measures to the end of the written text, not of the label's element, which may be much
        // wider. The width goes from layout to local to screen coordinates, so it can be compared
        // with the control's edge in pixels.
        float inkRight =
            lr->LocalToScreen(label->LayoutToLocal({label->layout().contentWidth, 0})).x;
        float gap = RectTransform::Of(control->gameObject())->worldRect().xMin() - inkRight;
        // Divided by the canvas scale, so the limit means the same on every device: 15 pixels at a
        // scale of 1.5 are 10 units.
        EXPECT_GE(gap / label->canvas()->scaleFactor(), 10) << row->gameObject()->name();
    }
    // Every text renders with real glyphs.
    for (Text* t : GameObject::FindObjectsOfType<Text>()) {
        // An empty text has no glyphs to check.
        if (t->text.empty()) continue;
        EXPECT_EQ(t->layout().missingGlyphs, 0) << t->text;
    }
}

TEST_P(UiGalleryTest, TheButtonCountsTapsAndTheSwitchSlides) {
    GameObject* press = GameObject::Find("Canvas/Gallery/Content/Buttons/Card/Body/Press me");
    ASSERT_NE(press, nullptr);
    Tap(RectTransform::Of(press)->worldRect().center());
    Text* counter =
        GameObject::Find("Canvas/Gallery/Content/Buttons/Card/Body/Text")->GetComponent<Text>();
    // The text was written by the click handler, so it proves that one tap arrived, and that it
    // arrived once.
    EXPECT_EQ(counter->text, "Clicked 1 times");

    GameObject* sw =
        GameObject::Find("Canvas/Gallery/Content/Toggles and switches/Card/Body/PushEnabled");
    ASSERT_NE(sw, nullptr);
    auto* toggle = sw->GetComponent<Toggle>();
    // The switch must start off, or the tap below would turn it off and the last checks would
    // mislead.
    ASSERT_FALSE(toggle->isOn());
    Vector2 track =
        RectTransform::Of(sw->transform()->Find("Track")->gameObject())->worldRect().center();
    Tap(track);
    // The value changes with the tap but the knob slides, so a quarter of a second passes before
    // its position is read. 1 is the far end.
    Frames(15);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_NEAR(sw->GetComponent<ToggleSwitch>()->position(), 1, 1e-5f);
}

// Uses four widgets in turn, on each device with its own kind of input. Every distance is a share
// of the widget's size, so the same gestures work at any scale.
TEST_P(UiGalleryTest, TypingSwipingAndScrollingAsAPlayerWould) {
    const Device& d = GetParam();
    // Paths are given from the gallery's content downwards. A lambda that returns a value cannot
    // hold a fatal assertion, so a missing object is reported here with its path and returned as
    // null.
    auto find = [](const char* path) {
        GameObject* go = GameObject::Find(std::string("Canvas/Gallery/Content/") + path);
        EXPECT_NE(go, nullptr) << path;
        return go;
    };
    auto centre = [](GameObject* go) { return RectTransform::Of(go)->worldRect().center(); };
    // Twelve moves are a fifth of a second, quick enough for a swipe.
    auto drag = [&](Vector2 from, Vector2 to) { Gesture(from, to, 12); };

    GameObject* mail = find("Input fields/Card/Body/Email");
    Tap(centre(mail));
    auto* field = mail->GetComponent<InputField>();
    // Typed text needs a field with the focus, so the test stops here if the tap did not give it.
    ASSERT_TRUE(field->isFocused());
    Input::QueueText("player@example.com");
    Frames(1);
    EXPECT_EQ(field->text(), "player@example.com");

    GameObject* carouselView = find("Snapping carousel/Card/Body/Carousel");
    Rect cv = RectTransform::Of(carouselView)->worldRect();
    // A swipe to the left over 60% of the width, from 0.3 right of the centre to 0.3 left of it,
    // so both ends stay inside the carousel.
    drag({cv.center().x + cv.width * 0.3f, cv.center().y},
         {cv.center().x - cv.width * 0.3f, cv.center().y});
    Frames(45);
    auto* carousel = carouselView->GetComponent<Carousel>();
    EXPECT_TRUE(carousel->settled());
    // At least 1 and not exactly 1, because a swipe may carry the carousel past more than one
    // item.
    EXPECT_GE(carousel->currentIndex(), 1);

    GameObject* pages = find("Page swipe/Card/Body/Pages");
    Rect pv = RectTransform::Of(pages)->worldRect();
    drag({pv.center().x + pv.width * 0.35f, pv.center().y},
         {pv.center().x - pv.width * 0.35f, pv.center().y});
    Frames(45);
    // The page swipe has to stop at the very next page, although the drag covers 70% of its width.
    EXPECT_EQ(pages->GetComponent<PageSwipe>()->currentPage(), 1);

    GameObject* list = find("Scroll view/Card/Body/Scroll View");
    Rect lv = RectTransform::Of(list)->worldRect();
    drag({lv.center().x, lv.yMin() + lv.height * 0.2f},
         {lv.center().x, lv.yMax() - lv.height * 0.1f});
    Frames(20);
    // The drag covers 70% of the height, from 20% to 90%, while 10% of scrolling is enough to
    // pass. The low limit allows for the distance lost before a press becomes a drag.
    EXPECT_GT(list->GetComponent<ScrollRect>()->contentOffset().y, lv.height * 0.2f / 2);

    // Taken after all the input, next to the untouched picture of the first test.
    std::string shot = std::string(TESSELLAR_BINARY_DIR) + "/ui-gallery-" + d.name + "-used.png";
    std::string error;
    EXPECT_TRUE(Shoot(shot, &error)) << error;
}

// The desktop entry is the one without touch, so it is the one that runs the gestures with the
// mouse.
INSTANTIATE_TEST_SUITE_P(Devices, UiGalleryTest,
                         ::testing::Values(Device{"phone-portrait", 1080, 2400, 400, true},
                                           Device{"phone-landscape", 2400, 1080, 400, true},
                                           Device{"tablet-landscape", 2048, 1536, 264, true},
                                           Device{"desktop", 1280, 720, 96, false}),
                         [](const auto& info) {
                             // Hyphens are not allowed in test names, so "phone-portrait" runs as
                             // "phone_portrait" while its screenshots keep the hyphen.
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
}  // namespace scenes
