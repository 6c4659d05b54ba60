// Snapshot mode as the player meets it: taps and secondary clicks step the filter, the overlay
// follows, a press on the UI is left to the UI, and the camera's frame reaches the screen
// through the current filter.
#include "snapshot/snapshot_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "tests/support/engine_reset.h"
#include "tests/support/temp_data_dir.h"

namespace snapshot::testing {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Input;

// Plays the player: input is queued, a frame is run, and the filter the mode then stands on is
// read back. The screen is 800 x 600, so the default point of Press and Touch is its centre.
class SnapshotModeTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Screen::SetSize(800, 600);
    }

    // BeginFrame runs as a hook of the frame, so input has to be queued before this call for the
    // frame to see it.
    static void Frame() {
        engine::World::RunFrame(1.0 / 60, engine::FrameHooks{[] { Input::BeginFrame(); }, {}});
    }
    // Down and up get a frame each. The button is released at the end, so the next call is a new
    // press and not one held down.
    static void Press(int button, engine::Vector2 at = {400, 300}) {
        Input::QueueMouseMove(at);
        Input::QueueMouseButton(button, true);
        Frame();
        Input::QueueMouseButton(button, false);
        Frame();
    }
    static void Touch(engine::Vector2 at = {400, 300}) {
        Input::QueueTouch(0, at, engine::TouchPhase::Began);
        Frame();
        Input::QueueTouch(0, at, engine::TouchPhase::Ended);
        Frame();
    }

    // The overlay template: a name text and a tinted panel, as a scene would give it.
    SnapshotMode* MakeMode(bool useCanvas) {
        GameObject* go = GameObject::Create("Main Camera");
        go->AddComponent<engine::Camera>();
        go->SetActive(false);  // fields first, then wake, as a scene file does
        auto* mode = go->AddComponent<SnapshotMode>();
        mode->useCanvas = useCanvas;
        // Called by the mode when it wants its overlay. It holds the fixture's address in order to
        // count the overlays, which is fine as the fixture lives through the whole test.
        mode->snapshotCanvasPrefab = [this] {
            ++overlaysMade;
            auto* canvasObject = GameObject::Create("SnapshotCanvas");
            canvasObject->AddComponent<engine::Canvas>();
            auto* overlay = canvasObject->AddComponent<SnapshotCanvas>();
            auto* label = GameObject::Create("Name", canvasObject->transform());
            auto* text = label->AddComponent<engine::Text>();
            text->text = "Template";
            // The overlay must not catch presses; otherwise one that lands on it would count as a
            // press on the UI and leave the filter as it was.
            text->raycastTarget = false;
            auto* panel = GameObject::Create("Panel", canvasObject->transform());
            auto* image = panel->AddComponent<engine::Image>();
            image->raycastTarget = false;
            overlay->filterEffectText = text;
            overlay->graphics = {text, image};
            return overlay;
        };
        // Waking the object is what creates the overlay, so useCanvas and the template have to be
        // set by now. Callers can check overlaysMade at once, without running a frame.
        go->SetActive(true);
        return mode;
    }
    // There is no range check, so the mode must keep filterIndex between 0 and the size of the
    // list less one.
    static std::string Current(const SnapshotMode& m) {
        return m.filters[static_cast<size_t>(m.filterIndex)]->GetName();
    }
    int overlaysMade = 0;
};

// The ends are what matters: a tap at index 0 goes to 13, "Pride", and a secondary click at 13
// goes back to 0, "None". The list of names between them takes the taps once round the whole list.
TEST_F(SnapshotModeTest, TapsStepBackwardsRoundTheListAndASecondaryClickForwards) {
    SnapshotMode* mode = MakeMode(true);
    ASSERT_EQ(mode->filters.size(), 14u);
    EXPECT_EQ(Current(*mode), "None");
    Press(0);
    EXPECT_EQ(Current(*mode), "Pride");
    const std::vector<std::string> backwards = {
        "Painting",   "Game Boy",    "SNES",        "NES",        "Bloom",     "Neon", "Outlines",
        "Silhouette", "Blur (Edge)", "Blur (Full)", "Sepia Tone", "Greyscale", "None"};
    for (const std::string& expected : backwards) {
        Press(0);
        EXPECT_EQ(Current(*mode), expected);
    }
    Press(0);
    EXPECT_EQ(Current(*mode), "Pride");
    Press(1);
    EXPECT_EQ(Current(*mode), "None");
    Press(1);
    EXPECT_EQ(Current(*mode), "Greyscale");
    // A finger is a primary pointer too.
    Touch();
    EXPECT_EQ(Current(*mode), "None");
}

TEST_F(SnapshotModeTest, TheOverlayKeepsItsTemplateUntilTheFirstChangeThenShowsTheFilter) {
    SnapshotMode* mode = MakeMode(true);
    ASSERT_EQ(overlaysMade, 1);
    SnapshotCanvas* overlay = mode->snapshotCanvas.get();
    ASSERT_NE(overlay, nullptr);
    // A frame without input must not write the name "None" over the template's text.
    Frame();
    EXPECT_EQ(overlay->filterEffectText->text, "Template");
    // Backwards from "None" to "Pride", then "Painting" ... "Game Boy" (three taps).
    for (int i = 0; i < 3; ++i) Press(0);
    EXPECT_EQ(overlay->filterEffectText->text, "Game Boy");
    for (const auto& g : overlay->graphics) EXPECT_EQ(g->color, Color(0.61f, 0.73f, 0.06f));
    // One more step shows that name and tint are replaced at each change, not just at the first.
    Press(0);
    EXPECT_EQ(overlay->filterEffectText->text, "SNES");
    for (const auto& g : overlay->graphics) EXPECT_EQ(g->color, Color(0.8f, 1, 1));
}

// The template is set here as well, so it is useCanvas alone that keeps the overlay from being
// made.
TEST_F(SnapshotModeTest, WithoutTheCanvasNoOverlayIsMadeAndSwitchingStillWorks) {
    SnapshotMode* mode = MakeMode(false);
    EXPECT_EQ(overlaysMade, 0);
    EXPECT_FALSE(mode->snapshotCanvas);
    Press(0);
    EXPECT_EQ(Current(*mode), "Pride");
    Press(1);
    EXPECT_EQ(Current(*mode), "None");
}

TEST_F(SnapshotModeTest, APressOnTheUiIsTheUisAndDoesNotChangeTheFilter) {
    SnapshotMode* mode = MakeMode(true);
    // The test of whether a press is on the UI goes through an EventSystem; the tests above have
    // none, and there all presses reach the mode.
    GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    auto* canvas = GameObject::Create("Buttons")->AddComponent<engine::Canvas>();
    auto* button = GameObject::Create("Leave", canvas->transform());
    auto* rt = engine::RectTransform::Of(button);
    // Anchors and pivot in the lower left corner put the button at 0..200 by 0..100, so (50, 50)
    // is on it and (600, 400) is not.
    rt->setAnchors({0, 0}, {0, 0});
    rt->setPivot({0, 0});
    rt->setSizeDelta({200, 100});
    rt->setAnchoredPosition({0, 0});
    button->AddComponent<engine::Image>();
    // The layout must be worked out before the first press, which is tested against the button's
    // rectangle.
    engine::Canvas::ForceUpdateCanvases();
    for (int button_ : {0, 1}) {
        Press(button_, {50, 50});  // on the button
        EXPECT_EQ(Current(*mode), "None");
    }
    // Shows that the mode does listen in this scene, so the unchanged filter above is due to the
    // button.
    Press(0, {600, 400});  // beside it
    EXPECT_EQ(Current(*mode), "Pride");
    Press(1, {50, 50});
    EXPECT_EQ(Current(*mode), "Pride");
}

// The camera's post-process on the software renderer: what reaches the screen is the frame
// through the current filter, and switching back shows the frame unchanged.
class SnapshotDrawTest : public SnapshotModeTest {
  protected:
    void SetUp() override {
        SnapshotModeTest::SetUp();
        engine::PlatformOptions o;
        o.backend = engine::BackendKind::Headless;
        o.width = 160;
        o.height = 120;
        std::string error;
        // After a fatal failure in SetUp GoogleTest skips the test's body but still runs TearDown.
        ASSERT_TRUE(engine::Platform::Init(o, &error)) << error;
    }
    void TearDown() override {
        engine::Platform::Shutdown();
        SnapshotModeTest::TearDown();
    }
    // As a member it exists before SetUp starts the platform and goes only after TearDown has
    // stopped it.
    testsupport::TempDataDir dataDir_;
};

TEST_F(SnapshotDrawTest, TheFrameReachesTheScreenThroughTheCurrentFilter) {
    // No overlay is made, so nothing but the camera's frame can colour the pixel that is read.
    SnapshotMode* mode = MakeMode(false);
    auto* cam = mode->GetComponent<engine::Camera>();
    cam->gameObject()->transform()->setPosition({0, 0, -10});
    cam->backgroundColor = Color(0.9f, 0.2f, 0.1f);  // a warm red frame
    const auto centre = [] {
        auto shot = engine::Platform::CaptureScreen();
        return shot->GetPixel32(80, 60);
    };
    ASSERT_TRUE(engine::Platform::Step());
    const engine::Color32 plain = centre();
    EXPECT_EQ(plain, Color(0.9f, 0.2f, 0.1f).ToColor32());
    // Set directly, without a press: the frame is drawn with whatever the index says at that
    // moment.
    mode->filterIndex = 1;  // "Greyscale"
    ASSERT_TRUE(engine::Platform::Step());
    const engine::Color32 grey = centre();
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
    // The weights add up to 77 + 150 + 29 = 256, so the shift by 8 divides by their sum and the
    // 128 rounds to nearest. For this red, about (230, 51, 26), the result is 102.
    EXPECT_NEAR(grey.r, (77 * plain.r + 150 * plain.g + 29 * plain.b + 128) >> 8, 1);
    EXPECT_EQ(engine::RenderTexture::pooledInUseCount(), 0);
    // Disabled, the mode leaves the camera's hook.
    mode->setEnabled(false);
    ASSERT_TRUE(engine::Platform::Step());
    // filterIndex is still 1, so the plain colour comes from the hook being gone and not from a
    // change of filter.
    EXPECT_EQ(centre(), plain);
    EXPECT_FALSE(cam->onRenderImage);
}

}  // namespace
}  // namespace snapshot::testing
