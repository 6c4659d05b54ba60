// Layout groups: grid cells for a table of widths, paddings, spacings and column counts; rows
// and columns; content that grows with its children.
#include "ui_fixture.h"

namespace engine::testing {
namespace {

using UiLayoutTest = UiTest;

// Builds layout groups with known sizes, forces a canvas update and compares the children's world
// rectangles with positions worked out by hand or by formula. The grid tests cover fixed and
// flexible column counts, alignment, start corner and a content height that follows the rows; the
// last one covers vertical and horizontal stacks. Padding is given as left, right, top, bottom.
// World y grows upwards while layouts fill from the top, so expected values subtract the distance
// from the top edge.
TEST_F(UiLayoutTest, GridCellsFillTheWidthForEveryColumnCount) {
    // The picture grid sizes its cells so that `columns` of them fill the grid's width:
    // cell = (width - left - right - spacing * (columns - 1)) / columns.
    struct Case {
        float width;
        int left, right, top;
        float spacing;
        int columns, children;
    } cases[] = {
        {700, 20, 20, 10, 20, 2, 5},    // the phone example: two columns of 320
        {700, 20, 20, 0, 20, 3, 7},     // a tablet: three columns
        {1000, 0, 0, 0, 0, 4, 8},       // no margins at all
        {500, 35, 15, 5, 12.5f, 2, 1},  // one child, uneven margins
        {333, 10, 10, 10, 7, 5, 11},    // fractional cells
    };
    Screen::SetSize(1200, 1200);
    Canvas* c = MakeCanvas();
    for (const Case& k : cases) {
        const float height = 1000;
        GameObject* grid = Box(c->transform(), "Grid", {0, 0, k.width, height});
        auto* g = grid->AddComponent<GridLayoutGroup>();
        g->padding = {k.left, k.right, k.top, 0};
        g->spacing = {k.spacing, k.spacing};
        g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
        g->constraintCount = k.columns;
        // For the 500-wide case: (500 - 35 - 15 - 12.5 * 1) / 2 = 218.75. Two columns have one gap
        // between them, hence columns - 1.
        float cell = (k.width - k.left - k.right - k.spacing * (k.columns - 1)) / k.columns;
        g->cellSize = {cell, cell * 1.5f};
        std::vector<RectTransform*> kids;
        for (int i = 0; i < k.children; ++i)
            kids.push_back(RectTransform::Of(GameObject::Create("Cell", grid->transform())));
        // Runs the layout at once, without a frame, so the rectangles can be read straight away.
        Canvas::ForceUpdateCanvases();
        for (int i = 0; i < k.children; ++i) {
            // Cells fill row by row: with 2 columns, child 4 lands in column 0 of row 2.
            int col = i % k.columns, row = i / k.columns;
            float x = k.left + col * (cell + k.spacing);
            // Rows may run past the bottom of the grid. In the first case row 2 starts 10 + 2 *
            // (480 + 20) = 1010 below the top of a grid 1000 high, and the cell must still be
            // placed there, not squeezed or clipped.
            float yTop = k.top + row * (cell * 1.5f + k.spacing);
            ExpectRect(kids[i]->worldRect(), {x, height - yTop - cell * 1.5f, cell, cell * 1.5f},
                       "width " + std::to_string(k.width) + " cols " + std::to_string(k.columns) +
                           " cell " + std::to_string(i));
        }
        // The case with one child and two columns has no full row, and its index would be out of
        // range.
        if (k.children >= k.columns) {
            // A full row ends exactly at the right margin.
            EXPECT_NEAR(kids[k.columns - 1]->worldRect().xMax(), k.width - k.right, 0.01f);
        }
        EXPECT_EQ(g->columnCount(), k.columns);
        // Division rounded up: 5 children in 2 columns give (5 + 1) / 2 = 3 rows, the last one
        // partly filled.
        EXPECT_EQ(g->rowCount(), (k.children + k.columns - 1) / k.columns);
        Destroy(grid);
        Frame();
    }
}

TEST_F(UiLayoutTest, FlexibleGridFitsAsManyColumnsAsTheWidthHolds) {
    struct Case {
        float width;
        float cell, spacing;
        int padding;
        int columns;
    } cases[] = {
        {300, 100, 0, 0, 3},                         // exactly three
        {299, 100, 0, 0, 2},                         // one pixel short of three
        {320, 100, 10, 0, 3},                        // 3 * 100 + 2 * 10
        {319, 100, 10, 0, 2},  {50, 100, 10, 0, 1},  // narrower than one cell: still one column
        {340, 100, 10, 10, 3},                       // padding on both sides eats 20
    };
    Screen::SetSize(1000, 1000);
    Canvas* c = MakeCanvas();
    for (const Case& k : cases) {
        GameObject* grid = Box(c->transform(), "Grid", {0, 0, k.width, 900});
        auto* g = grid->AddComponent<GridLayoutGroup>();
        // No constraint is set, so the column count comes from the width. A number n of cells
        // needs n * cell + (n - 1) * spacing: three cells of 100 with gaps of 10 need 320, so 319
        // holds two.
        g->cellSize = {k.cell, k.cell};
        g->spacing = {k.spacing, k.spacing};
        g->padding = {k.padding, k.padding, 0, 0};
        // Seven children are more than any expected column count, so the width is what limits the
        // columns and not the number of cells.
        for (int i = 0; i < 7; ++i)
            GameObject::Create("Cell", grid->transform())->AddComponent<Image>();
        Canvas::ForceUpdateCanvases();
        EXPECT_EQ(g->columnCount(), k.columns) << "width " << k.width;
        Destroy(grid);
        Frame();
    }
}

TEST_F(UiLayoutTest, GridAlignmentAndStartCornerPlaceTheBlock) {
    Screen::SetSize(1000, 1000);
    Canvas* c = MakeCanvas();
    GameObject* grid = Box(c->transform(), "Grid", {0, 0, 500, 400});
    auto* g = grid->AddComponent<GridLayoutGroup>();
    g->cellSize = {100, 50};
    g->spacing = {10, 10};
    g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g->constraintCount = 2;
    // Aligns the block of cells as a whole. Three cells in two columns make two rows: 2 * 100 + 10
    // wide and 2 * 50 + 10 high.
    g->childAlignment = TextAnchor::MiddleCenter;
    std::vector<RectTransform*> kids;
    for (int i = 0; i < 3; ++i)
        kids.push_back(RectTransform::Of(GameObject::Create("Cell", grid->transform())));
    Canvas::ForceUpdateCanvases();
    // Block of 210 x 110 centred in 500 x 400: left 145, top 145.
    ExpectRect(kids[0]->worldRect(), {145, 400 - 145 - 50, 100, 50}, "first");
    // The lone cell of the second row stays under the first column; it is not centred by itself.
    ExpectRect(kids[2]->worldRect(), {145, 400 - 145 - 110, 100, 50}, "third");
    g->childAlignment = TextAnchor::UpperLeft;
    // The corner changes the filling order, not the place of the block. The block still spans x 0
    // to 210 at the upper left, so the first cell goes to 110 and the second to 0.
    g->startCorner = GridLayoutGroup::Corner::UpperRight;
    Canvas::ForceUpdateCanvases();
    ExpectRect(kids[0]->worldRect(), {110, 350, 100, 50}, "first from the right");
    ExpectRect(kids[1]->worldRect(), {0, 350, 100, 50}, "second from the right");
}

TEST_F(UiLayoutTest, ScrollContentGrowsWithItsRows) {
    Screen::SetSize(1000, 1000);
    Canvas* c = MakeCanvas();
    auto* content = RectTransform::Of(GameObject::Create("Content", c->transform()));
    content->setAnchors({0, 1}, {1, 1});  // top, full width
    // With the pivot on the top edge, a change of height moves the bottom edge and leaves the top
    // where it is.
    content->setPivot({0.5f, 1});
    content->setSizeDelta({0, 0});
    auto* g = content->gameObject()->AddComponent<GridLayoutGroup>();
    g->cellSize = {200, 100};
    g->spacing = {0, 20};
    g->padding = {0, 0, 30, 40};
    g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g->constraintCount = 3;
    auto* fit = content->gameObject()->AddComponent<ContentSizeFitter>();
    fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    // Heights are top padding, rows with 20 between them, and bottom padding. Four children need
    // two rows: 30 + (2 * 100 + 20) + 40 = 290. With no children the padding alone remains.
    struct Case {
        int children;
        float height;
    } cases[] = {
        {0, 30 + 40}, {1, 30 + 100 + 40}, {3, 170}, {4, 30 + 220 + 40}, {9, 30 + 340 + 40}};
    // Children are added to those of the case before and never removed, so the table must list its
    // counts in rising order.
    int made = 0;
    for (const Case& k : cases) {
        while (made < k.children) {
            GameObject::Create("Cell", content->transform());
            ++made;
        }
        Canvas::ForceUpdateCanvases();
        EXPECT_NEAR(content->rect().height, k.height, 0.01f) << k.children << " children";
        EXPECT_NEAR(content->worldRect().yMax(), 1000, 0.01f);  // grows downwards from the top
    }
}

TEST_F(UiLayoutTest, RowsAndColumnsStackTheirChildren) {
    Screen::SetSize(1000, 1000);
    Canvas* c = MakeCanvas();
    GameObject* col = Box(c->transform(), "Column", {100, 100, 300, 600});
    auto* v = col->AddComponent<VerticalLayoutGroup>();
    v->padding = {10, 20, 30, 0};
    v->spacing = 5;
    // The group sets the widths, so the 40 given to each row is overridden, while the heights of
    // 50, 80 and 20 are kept.
    v->childControlWidth = true;
    v->childForceExpandWidth = true;
    std::vector<RectTransform*> kids;
    for (float h : {50.f, 80.f, 20.f}) {
        auto* rt = RectTransform::Of(GameObject::Create("Row", col->transform()));
        rt->setSizeDelta({40, h});
        kids.push_back(rt);
    }
    Canvas::ForceUpdateCanvases();
    // Widths stretch to 300 - 10 - 20; rows go down from the top padding with 5 between.
    ExpectRect(kids[0]->worldRect(), {110, 700 - 30 - 50, 270, 50}, "row 0");
    // The offset of 85 is 30 + 50 + 5: padding, the first row and one gap. The next row adds 80 +
    // 5 and starts at 170.
    ExpectRect(kids[1]->worldRect(), {110, 700 - 85 - 80, 270, 80}, "row 1");
    ExpectRect(kids[2]->worldRect(), {110, 700 - 170 - 20, 270, 20}, "row 2");
    // The final 10 is the two gaps of 5 between three rows.
    EXPECT_NEAR(v->preferredHeight(), 30 + 50 + 80 + 20 + 10, 0.01f);

    GameObject* row = Box(c->transform(), "Row", {0, 0, 1000, 100});
    auto* h = row->AddComponent<HorizontalLayoutGroup>();
    h->spacing = 10;
    h->childAlignment = TextAnchor::MiddleCenter;
    std::vector<RectTransform*> items;
    for (float w : {100.f, 200.f}) {
        auto* rt = RectTransform::Of(GameObject::Create("Item", row->transform()));
        rt->setSizeDelta({w, 40});
        items.push_back(rt);
    }
    // An item that opts out of the layout keeps its own place.
    auto* loose = RectTransform::Of(GameObject::Create("Loose", row->transform()));
    loose->gameObject()->AddComponent<LayoutElement>()->ignoreLayout = true;
    loose->setSizeDelta({10, 10});
    Canvas::ForceUpdateCanvases();
    // 310 wide in all, centred in 1000: starts at 345; vertically centred in 100.
    ExpectRect(items[0]->worldRect(), {345, 30, 100, 40}, "item 0");
    // Starts after the first item and one gap: 345 + 100 + 10 = 455.
    ExpectRect(items[1]->worldRect(), {455, 30, 200, 40}, "item 1");
    // The loose item sits at the centre of the row, (1000 - 10) / 2 = 495 and (100 - 10) / 2 = 45.
    // It overlaps item 1 and adds nothing to the 310 used for centring.
    ExpectRect(loose->worldRect(), {495, 45, 10, 10}, "loose");
}

}  // namespace
}  // namespace engine::testing
