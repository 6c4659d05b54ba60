// The widgets of grids and lists: the picture grid's columns and cells, its panels switched and
// refreshed at once, and the header that collapses as the list scrolls.
#include <gtest/gtest.h>

#include <string>

#include "content/grid_element.h"
#include "engine/core/log.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "shell/menu_widgets_grid.h"
#include "widgets_fixture.h"

namespace shell::testing {
namespace {

using engine::GameObject;
using engine::GridLayoutGroup;
using engine::RectTransform;
using engine::Vector2;

// Builds small trees of objects, runs whole frames over them and reads back what the widgets
// wrote: cell sizes, button states, redraw counts and header positions. The Grid helper serves the
// two adapter tests, which change only the screen or the grid's width and then let frames run. The
// disabler test needs no frame, because its calls act at once on the children. The scrolling test
// moves the content by hand and runs a frame, so that the header follows from the content's
// position alone.
class WidgetsGridTest : public WidgetsTest {};

// A grid of the given width with 20-unit padding on both sides, 20 units of spacing and
// 100 x 150 cells, adapted by a GridViewAdapter.
GridLayoutGroup* Grid(float width) {
    GameObject* go = GameObject::Create("Grid");
    RectTransform::Of(go)->setSizeDelta({width, 1000});
    auto* grid = go->AddComponent<GridLayoutGroup>();
    grid->padding.left = 20;
    grid->padding.right = 20;
    grid->spacing = {20, 20};
    grid->cellSize = {100, 150};
    // The adapter gets its grid only after it has been added, so it cannot rely on the link until
    // the first frame.
    go->AddComponent<GridViewAdapter>()->script = grid;
    return grid;
}

TEST_F(WidgetsGridTest, GridViewAdapterFillsTheWidthWithTheDevicesColumns) {
    const struct Case {
        Device device;
        int columns;
        float cellWidth;
    } cases[] = {
        {kPhonePortrait, 2, 320},             // (700 - 40 - 20) / 2
        {kPhoneLandscape, 2, 320},            //
        {kTablet, 3, (700.f - 40 - 40) / 3},  // 206.67
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device.name);
        testsupport::ResetEngine();
        // The device is set after the reset and before the grid is built, so the adapter's first
        // frame already sees this screen.
        Use(c.device);
        GridLayoutGroup* grid = Grid(700);
        Frame(3);  // every frame again: the result must hold still
        EXPECT_EQ(grid->constraint, GridLayoutGroup::Constraint::FixedColumnCount);
        EXPECT_EQ(grid->constraintCount, c.columns);
        EXPECT_NEAR(grid->cellSize.x, c.cellWidth, 1e-3f);
        // The height follows the width by the starting ratio of 150 to 100: a width of 320 gives
        // 480, and 206.67 gives 310.
        EXPECT_NEAR(grid->cellSize.y, 150 * c.cellWidth / 100, 1e-3f) << "proportions kept";
    }
}

// Two columns in a width of 50 would get (50 - 40 - 20) / 2 = -5 units each. Writing that back
// would lose the 100 x 150 proportions, which the later widening to 700 needs to reach 320 x 480.
TEST_F(WidgetsGridTest, AGridTooNarrowForItsMarginsKeepsItsCellsAndRecovers) {
    Use(kPhonePortrait);
    GridLayoutGroup* grid = Grid(50);  // 40 of padding and 20 of spacing leave nothing
    Frame(2);
    EXPECT_EQ(grid->cellSize, Vector2(100, 150));

    RectTransform::Of(grid->gameObject())->setSizeDelta({700, 1000});
    Frame();
    EXPECT_NEAR(grid->cellSize.x, 320, 1e-3f);
    EXPECT_NEAR(grid->cellSize.y, 480, 1e-3f);
}

// A picture panel that counts how often the grid asked it to redraw.
class CountingPanel : public engine::Component, public content::GridElement {
  public:
    void UpdateElement() override { ++updates; }
    int updates = 0;
};

TEST_F(WidgetsGridTest, ButtonsDisablerReachesEveryDirectChild) {
    GameObject* gridObj = GameObject::Create("Grid");
    auto* disabler = gridObj->AddComponent<GridViewButtonsDisabler>();
    std::vector<engine::Button*> buttons;
    std::vector<CountingPanel*> panels;
    for (int i = 0; i < 3; ++i) {
        GameObject* child = GameObject::Create("Panel" + std::to_string(i), gridObj->transform());
        buttons.push_back(child->AddComponent<engine::Button>());
        panels.push_back(child->AddComponent<CountingPanel>());
    }
    buttons[2]->gameObject()->SetActive(false);          // a hidden panel is switched as well
    GameObject::Create("Spacer", gridObj->transform());  // neither button nor panel
    // Has both a button and a panel one level further down, so a search through all descendants
    // would show up in the checks below.
    GameObject* nested = GameObject::Create("Nested", buttons[0]->transform());
    auto* grandchild = nested->AddComponent<CountingPanel>();
    auto* grandButton = nested->AddComponent<engine::Button>();

    engine::LogCapture log;
    disabler->SetButtons(false);
    for (auto* b : buttons) EXPECT_FALSE(b->interactable());
    EXPECT_TRUE(grandButton->interactable()) << "only direct children";
    EXPECT_TRUE(log.Contains("Buttons:False"));
    disabler->SetButtons(true);
    for (auto* b : buttons) EXPECT_TRUE(b->interactable());
    EXPECT_TRUE(log.Contains("Buttons:True"));

    // Two calls must give exactly two redraws per panel, the hidden one included, so a panel
    // skipped or reached twice in one call would fail.
    disabler->UpdateElements();
    disabler->UpdateElements();
    for (auto* p : panels) EXPECT_EQ(p->updates, 2);
    EXPECT_EQ(grandchild->updates, 0);
}

TEST_F(WidgetsGridTest, SwipeControlScrollRectCollapsesTheHeaderUpTo450) {
    engine::Canvas* canvas = MakeCanvas();
    // A list below a 450-unit header: its top edge starts 450 below the canvas' top.
    GameObject* view = GameObject::Create("List", canvas->transform());
    auto* viewRect = RectTransform::Of(view);
    viewRect->setAnchors({0, 0}, {1, 1});
    viewRect->setOffsetMin({0, 0});
    viewRect->setOffsetMax({0, -450});
    GameObject* content = GameObject::Create("Content", view->transform());
    auto* contentRect = RectTransform::Of(content);
    // Anchored and pivoted at its top, the content sits at 0 when unscrolled, and a positive y is
    // the distance scrolled up.
    contentRect->setAnchors({0, 1}, {1, 1});
    contentRect->setPivot({0.5f, 1});
    contentRect->setSizeDelta({0, 5000});
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->content = contentRect;
    scroll->horizontal = false;
    scroll->inertia = false;
    // Nothing may pull the content back, or the case at -80, dragged past the top, would no longer
    // be read at the position set.
    scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
    auto* banners = RectTransform::Of(GameObject::Create("Banners", canvas->transform()));
    auto* buttons = RectTransform::Of(GameObject::Create("Buttons", canvas->transform()));
    buttons->setAnchoredPosition({30, 0});
    auto* swipe = view->AddComponent<SwipeControlScrollRect>();
    swipe->banners = banners;
    swipe->buttons = buttons;
    Frame();

    const struct Case {
        float scrolled, header;
    } cases[] = {{-80, 0}, {0, 0}, {200, 200}, {450, 450}, {600, 450}, {100, 100}};
    // The cases share one list and run in order: going from 600 back to 100 shows the header
    // opening again from fully collapsed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scrolled);
        contentRect->setAnchoredPosition({0, c.scrolled});
        Frame();
        EXPECT_FLOAT_EQ(banners->anchoredPosition().y, c.header);
        EXPECT_FLOAT_EQ(buttons->anchoredPosition().y, c.header);
        EXPECT_FLOAT_EQ(buttons->anchoredPosition().x, 30) << "only the height moves";
        // The list's top edge rises with the header: 200 scrolled gives -250, while 450 and 600
        // both give 0, the canvas' top.
        EXPECT_FLOAT_EQ(viewRect->offsetMax().y, -450 + c.header);
    }
}

}  // namespace
}  // namespace shell::testing
