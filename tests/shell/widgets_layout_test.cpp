// The widgets that fit a menu to the device: which variant shows on which screen, the
// device-dependent setters, sizes that follow the canvas, and panels kept clear of a notch.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/camera.h"
#include "engine/scene/transform.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/scroll_rect.h"
#include "shell/menu_widgets_layout.h"
#include "widgets_fixture.h"

namespace shell::testing {
namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::Screen;
using engine::Vector2;

// Sets a screen size, density or safe area, builds the widgets on it and checks after a few frames
// what they show or how they are placed. Pair and Sized build the objects, and the tests then read
// the widgets' own fields and transforms. Screen and SafeAreaService are static and so shared by
// all the tests here, which is why TearDown takes the scripted safe area out again. Tests that
// loop over cases reset the engine before each one, so that each case meets newly built widgets.
class WidgetsLayoutTest : public WidgetsTest {
  protected:
    void TearDown() override {
        SafeAreaService::Set(nullptr);
        WidgetsTest::TearDown();
    }
    // A pair of variants under one switch, both shown to begin with.
    template <class Switch>
    Switch* Pair(const char* name, engine::Ref<GameObject> Switch::*first,
                 engine::Ref<GameObject> Switch::*second) {
        // The member pointers name the two fields to fill, so one helper serves switches with
        // vertical and horizontal variants as well as tablet and phone ones. Both fields are still
        // empty while the component is being added, so a switch can choose only later, once frames
        // run.
        auto* s = GameObject::Create(name)->AddComponent<Switch>();
        s->*first = GameObject::Create(std::string(name) + ".first");
        s->*second = GameObject::Create(std::string(name) + ".second");
        return s;
    }
};

// The last column goes with physical size: the phones measure about 6.6 inches across the
// diagonal, the square one 4.2, the tablet 9.7 and the desktop window 15.3. Panel needs both
// rules, so the landscape tablet shows its vertical variant although CanvasUI shows the horizontal
// one there.
TEST_F(WidgetsLayoutTest, EachDeviceShowsItsVariants) {
    const struct Case {
        Device device;
        bool canvasVertical;  // CanvasUI: portrait only
        bool panelVertical;   // Panel: portrait, a square screen or a tablet
        bool tablet;          // DeviceCanvas and DeviceController
    } cases[] = {
        {kPhonePortrait, true, true, false},
        {kPhoneLandscape, false, false, false},
        {kTablet, false, true, true},
        {{"tablet portrait", 1536, 2048, 264}, true, true, true},
        {{"square phone", 1200, 1200, 400}, false, true, false},
        {kDesktop, false, true, true},  // 15 inches across: a tablet's layout
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device.name);
        testsupport::ResetEngine();
        Use(c.device);
        auto* canvasUi = Pair<CanvasUI>("CanvasUI", &CanvasUI::vertical, &CanvasUI::horizontal);
        auto* panel = Pair<Panel>("Panel", &Panel::vertical, &Panel::horizontal);
        auto* deviceCanvas =
            Pair<DeviceCanvas>("DeviceCanvas", &DeviceCanvas::tablet, &DeviceCanvas::phone);
        auto* controller = GameObject::Create("DeviceController")->AddComponent<DeviceController>();
        int phoneEvents = 0, tabletEvents = 0;
        // The listeners are added before the first frame, since the event is raised when the
        // controller starts. The second frame would expose an event raised again on every update.
        controller->phone.AddListener([&] { ++phoneEvents; });
        controller->tablet.AddListener([&] { ++tabletEvents; });
        Frame(2);

        EXPECT_EQ(canvasUi->vertical->activeSelf(), c.canvasVertical);
        // Checking the opposite variant too proves that exactly one of each pair is left showing,
        // although both start out active.
        EXPECT_EQ(canvasUi->horizontal->activeSelf(), !c.canvasVertical);
        EXPECT_EQ(panel->vertical->activeSelf(), c.panelVertical);
        EXPECT_EQ(panel->horizontal->activeSelf(), !c.panelVertical);
        EXPECT_EQ(deviceCanvas->tablet->activeSelf(), c.tablet);
        EXPECT_EQ(deviceCanvas->phone->activeSelf(), !c.tablet);
        EXPECT_EQ(tabletEvents, c.tablet ? 1 : 0) << "raised once, when it starts";
        EXPECT_EQ(phoneEvents, c.tablet ? 0 : 1);
    }
}

TEST_F(WidgetsLayoutTest, PerFrameSwitchesFollowATurnAndStartOnlyOnesDoNot) {
    Use(kPhonePortrait);
    auto* panel = Pair<Panel>("Panel", &Panel::vertical, &Panel::horizontal);
    auto* deviceCanvas =
        Pair<DeviceCanvas>("DeviceCanvas", &DeviceCanvas::tablet, &DeviceCanvas::phone);
    // Its horizontal variant is never set, so the frames below must get by with an empty
    // reference.
    auto* lonely = GameObject::Create("Lonely")->AddComponent<Panel>();
    lonely->vertical = GameObject::Create("OnlyVertical");
    lonely->vertical->SetActive(false);
    Frame();
    EXPECT_TRUE(panel->vertical->activeSelf());

    Use(kPhoneLandscape);
    Frame();
    EXPECT_FALSE(panel->vertical->activeSelf());
    EXPECT_TRUE(panel->horizontal->activeSelf());
    EXPECT_FALSE(lonely->vertical->activeSelf()) << "a switch missing a variant leaves it alone";

    // This screen is landscape as well, so the panel turns back to vertical only because the
    // device now counts as a tablet. The canvas made its choice on the phone and keeps it.
    Use(kTablet);
    Frame();
    EXPECT_TRUE(panel->vertical->activeSelf());
    EXPECT_FALSE(deviceCanvas->tablet->activeSelf()) << "the device is judged once, at start";
}

TEST_F(WidgetsLayoutTest, DeviceControllerSettersReachEveryGivenLayout) {
    auto* controller = GameObject::Create("DeviceController")->AddComponent<DeviceController>();
    auto* grid = GameObject::Create("Grid")->AddComponent<engine::GridLayoutGroup>();
    auto* grid2 = GameObject::Create("Grid2")->AddComponent<engine::GridLayoutGroup>();
    auto* row = GameObject::Create("Row")->AddComponent<engine::HorizontalLayoutGroup>();
    auto* scroll = GameObject::Create("Scroll")->AddComponent<engine::ScrollRect>();
    controller->grid = grid;
    controller->grid2 = grid2;
    controller->layout = row;

    // No frame runs in this test, so each setter has to write to the layouts at once. The width
    // and height setters, like the two for spacing, each change one axis and must leave the other
    // as it was.
    controller->SetGridCellWidth(320);
    controller->SetGridCellHeight(480);
    controller->SetGridSpacingX(20);
    controller->SetGridSpacingY(30);
    controller->SetLayoutSpace(45);
    for (auto* g : {grid, grid2}) {
        EXPECT_EQ(g->cellSize, Vector2(320, 480));
        EXPECT_EQ(g->spacing, Vector2(20, 30));
    }
    EXPECT_EQ(row->spacing, 45);

    controller->SetScrollClamped(scroll);
    EXPECT_EQ(scroll->movementType, engine::ScrollRect::MovementType::Clamped);
    controller->SetScrollElastic(scroll);
    EXPECT_EQ(scroll->movementType, engine::ScrollRect::MovementType::Elastic);

    // Only the layouts given are touched; none given is no error.
    controller->grid2.reset();
    controller->SetGridCellWidth(100);
    EXPECT_EQ(grid->cellSize.x, 100);
    // Resetting the controller's reference leaves the grid itself alive, so its old width of 320
    // can still be read.
    EXPECT_EQ(grid2->cellSize.x, 320);
    // There is nothing to compare here: the calls only have to return with no layout set and a
    // null scroll.
    auto* bare = GameObject::Create("Bare")->AddComponent<DeviceController>();
    bare->SetGridCellWidth(1);
    bare->SetLayoutSpace(1);
    bare->SetScrollClamped(nullptr);
}

// Fixture for DynamicSize, whose results follow one pattern: a flagged axis becomes the canvas'
// size less the margin, and the other axis becomes the element's first size less its margin. With
// only width set on a 1000 x 600 canvas, that is 1000 - 100 = 900 by 400 - 50 = 350. With neither
// flag the element keeps its 300 x 400.
class DynamicSizeTest : public WidgetsLayoutTest {
  protected:
    // A screen-sized canvas (scale 1) and a 300 x 400 element on it.
    DynamicSize* Sized(bool width, bool height) {
        // Callers choose the screen size before this, because the canvas is made here to fit the
        // screen.
        canvas = MakeCanvas();
        GameObject* go = Box(canvas->transform(), "Sized", {10, 10, 300, 400});
        auto* d = go->AddComponent<DynamicSize>();
        d->width = width;
        d->height = height;
        d->x = 100;
        d->y = 50;
        d->canvas = canvas->rectTransform();
        return d;
    }
    static Vector2 SizeOf(DynamicSize* d) { return RectTransform::Of(d->gameObject())->size(); }
    engine::Canvas* canvas = nullptr;
};

TEST_F(DynamicSizeTest, SizesInAnyOrientationAndAgainOnEveryResize) {
    const struct Case {
        const char* name;
        bool width, height;
        Vector2 at1000x600, at700x1200;
    } cases[] = {
        {"width", true, false, {900, 350}, {600, 350}},
        {"height", false, true, {200, 550}, {200, 1150}},
        {"both", true, true, {900, 550}, {600, 1150}},
        {"neither", false, false, {300, 400}, {300, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetEngine();
        Screen::SetSize(1000, 600);  // landscape from the start: never portrait
        DynamicSize* d = Sized(c.width, c.height);
        Frame();
        EXPECT_EQ(SizeOf(d), c.at1000x600);

        Screen::SetSize(700, 1200);
        Frame(2);
        EXPECT_EQ(SizeOf(d), c.at700x1200);

        // Back and forth gives the same element: the margins are not taken off twice.
        Screen::SetSize(1000, 600);
        Frame(2);
        Screen::SetSize(1000, 600);
        Frame(2);
        // Each result must be worked out from the first size, not the current one: in the height
        // case a second pass over 200 would leave a width of 100.
        EXPECT_EQ(SizeOf(d), c.at1000x600);
    }
}

TEST_F(DynamicSizeTest, SetWidthAppliesTheWidthRuleAtOnce) {
    Screen::SetSize(1000, 600);
    DynamicSize* d = Sized(false, true);
    Frame();
    ASSERT_EQ(SizeOf(d), Vector2(200, 550));
    // Applies the width rule alone, without waiting for a frame: the height drops from 550 to 400
    // - 50 = 350 although the height flag is set. The next resize honours both flags, giving 700 -
    // 100 = 600 by 1200 - 50 = 1150.
    d->SetWidth();
    EXPECT_EQ(SizeOf(d), Vector2(900, 350));
    d->SetWidth();
    EXPECT_EQ(SizeOf(d), Vector2(900, 350)) << "applying twice changes nothing";
    Screen::SetSize(700, 1200);
    Frame(2);
    EXPECT_EQ(SizeOf(d), Vector2(600, 1150)) << "a resize keeps the width it was given";
    Screen::SetSize(1000, 600);
    Frame(2);

    // The element stands at 900 x 550 from the last resize. Had SetWidth still worked without its
    // canvas, the height would have gone to 350.
    d->canvas.reset();
    d->SetWidth();
    Frame();
    EXPECT_EQ(SizeOf(d), Vector2(900, 550)) << "without a canvas it stays as it is";
}

TEST_F(WidgetsLayoutTest, SafeAreaPanelsDropBelowANotchOnce) {
    Use(kPhonePortrait);
    const struct Case {
        const char* name;
        float notch;
        float yAfter;
    } cases[] = {
        {"no notch", 0, 2000},
        {"a notch of 90 pixels, dropped once over four frames", 90, 1910},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetEngine();
        // The service takes ownership of the scripted area, which is in place before the panel
        // exists, so the panel's first look finds this notch.
        SafeAreaService::Set(std::make_unique<ScriptedSafeArea>(c.notch));
        engine::Canvas* canvas = MakeCanvas();
        GameObject* go = Box(canvas->transform(), "Header", {0, 2000, 1080, 200});
        auto* panels = go->AddComponent<SafeAreaPanels>();
        Frame(4);
        // A drop repeated on each of the four frames would end at 2000 - 4 * 90 = 1640 instead of
        // 1910. The starting height stays in defaultY, unchanged by the drop.
        EXPECT_FLOAT_EQ(go->transform()->position().y, c.yAfter);
        EXPECT_FLOAT_EQ(panels->defaultY, 2000);
    }
}

TEST_F(WidgetsLayoutTest, AWorldPanelDropsTheNotchInCameraUnits) {
    Use(kPhonePortrait);  // 2400 pixels tall over 10 camera units: 240 pixels a unit
    SafeAreaService::Set(std::make_unique<ScriptedSafeArea>(120));
    GameObject* cam = GameObject::Create("Main Camera");
    cam->setTag("MainCamera");
    // An orthographic size is half the visible height, so 5 means 10 units from top to bottom.
    cam->AddComponent<engine::Camera>()->orthographicSize = 5;
    cam->transform()->setPosition({0, 0, -10});
    GameObject* go = GameObject::Create("Banner");
    go->transform()->setPosition({0, 3, 0});
    go->AddComponent<SafeAreaPanels>();
    Frame(2);
    // The notch of 120 pixels is 120 / 240 = 0.5 units, which takes the banner from 3 to 2.5,
    // again only once over two frames.
    EXPECT_NEAR(go->transform()->position().y, 2.5f, 1e-4f);
}

TEST_F(WidgetsLayoutTest, TheDesktopSafeAreaIsTheWindowsReport) {
    DesktopSafeArea desktop;
    Screen::SetSize(1280, 720);
    EXPECT_FALSE(desktop.HasNotch()) << "a window reports all of itself as safe";
    Screen::SetSize(1080, 2400);
    // The safe rectangle starts at the bottom, so the missing strip lies at the top: 2400 - 2280 =
    // 120. It is assigned after SetSize so that the shortened rectangle is the one read.
    Screen::safeArea = engine::Rect(0, 0, 1080, 2280);
    EXPECT_FLOAT_EQ(desktop.NotchHeight(), 120);
    // No service was set in this test, so Current must fall back to the desktop one. The pointer
    // cast gives null for another type, which fails the check.
    EXPECT_TRUE(dynamic_cast<DesktopSafeArea*>(&SafeAreaService::Current()));
}

TEST_F(WidgetsLayoutTest, PlatformDisablerHidesItsObjectOnWaking) {
    GameObject* go = GameObject::Create("OtherPlatformsOnly");
    go->AddComponent<PlatformDisabler>();
    // No frame has run, so the object must already be hidden when AddComponent returns.
    EXPECT_FALSE(go->activeSelf());
}

}  // namespace
}  // namespace shell::testing
