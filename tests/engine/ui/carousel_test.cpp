// The snapping carousel settles on the nearest panel and reports it; the page container turns
// pages on a swipe and keeps its dots in step.
#include "ui_fixture.h"

namespace engine::testing {
namespace {

// Drags, flicks and direct calls move a snapping carousel here, and the tests check where it comes
// to rest, what it reports and how it styles panels by distance. Build creates the view, the
// laid-out content and the panels, and connects the listeners before the first frame, so even the
// initial settling is recorded. Tests then run enough frames for the movement to finish and
// compare a panel's centre with the view's centre at x 250. A second fixture further down does the
// same for pages that turn on a swipe and their dots.
class CarouselTest : public UiTest {
  protected:
    // A 300-wide view; panels 200 wide, 20 apart, padded so the first and last can be centred.
    void Build(int panels) {
        Canvas* c = MakeCanvas();
        GameObject* view = Box(c->transform(), "Carousel", {100, 100, 300, 200});
        view->AddComponent<Image>();
        view->AddComponent<RectMask2D>();
        scroll = view->AddComponent<ScrollRect>();
        scroll->vertical = false;
        content = RectTransform::Of(GameObject::Create("Content", view->transform()));
        content->setAnchors({0, 0}, {0, 1});
        // With anchors and pivot on the left edge, the content grows to the right as panels are
        // added and its start stays put.
        content->setPivot({0, 0.5f});
        content->setSizeDelta({0, 0});
        auto* row = content->gameObject()->AddComponent<HorizontalLayoutGroup>();
        row->spacing = 20;
        // The padding is (300 - 200) / 2 = 50, which puts the first panel's centre at 100 + 50 +
        // 100 = 250, the middle of the view, without any scrolling.
        row->padding = {50, 50, 0, 0};
        row->childAlignment = TextAnchor::MiddleLeft;
        content->gameObject()->AddComponent<ContentSizeFitter>()->horizontalFit =
            ContentSizeFitter::FitMode::PreferredSize;
        scroll->content = content;
        carousel = view->AddComponent<Carousel>();
        AddPanels(panels);
        carousel->onPanelChanged.AddListener([this](int i) { changed.push_back(i); });
        carousel->onPanelChanging.AddListener([this](int) { ++changing; });
    }
    // Panels are created without a parent and handed to AddPanel, which places them under the
    // content. The label is each panel's only child, and the colour checks rely on finding it at
    // index 0.
    void AddPanels(int panels) {
        for (int i = 0; i < panels; ++i) {
            GameObject* p = GameObject::Create("Panel" + std::to_string(i));
            RectTransform::Of(p)->setSizeDelta({200, 150});
            p->AddComponent<Image>();
            GameObject* label = GameObject::Create("Text", p->transform());
            label->AddComponent<Text>()->text = std::to_string(i);
            carousel->AddPanel(p);
        }
    }
    // Centre of panel i on the screen, x.
    float centreX(int i) const {
        return content->transform()
            ->GetChild(i)
            ->gameObject()
            ->GetComponent<RectTransform>()
            ->worldRect()
            .center()
            .x;
    }

    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Carousel* carousel = nullptr;
    std::vector<int> changed;
    int changing = 0;
};

TEST_F(CarouselTest, SettlesOnTheFirstPanelWhenItStarts) {
    Build(6);
    Frame(60);
    EXPECT_EQ(carousel->currentIndex(), 0);
    EXPECT_TRUE(carousel->settled());
    EXPECT_EQ(changed, std::vector<int>{0});
    EXPECT_NEAR(centreX(0), 250, 0.5f);
}

TEST_F(CarouselTest, PanelsAddedAfterItStartedSettleOnTheFirstOnce) {
    // The piece-count panels arrive from another component's Start, after the carousel's own.
    Build(0);
    // Lets the carousel start while it is still empty. It must not report a panel then, since the
    // list is expected to hold a single 0 at the end.
    Frame();
    carousel->changeSize = true;
    AddPanels(6);
    // The panels get a scale of their own after being added. The carousel has to take that as the
    // base: the centred one stays at 1.2 and its neighbour is 0.1 smaller, rather than both being
    // measured from 1.
    for (int i = 0; i < 6; ++i) content->transform()->GetChild(i)->setLocalScale({1.2f, 1.2f, 1});
    Frame(60);
    EXPECT_EQ(changed, std::vector<int>{0});
    EXPECT_NEAR(centreX(0), 250, 0.5f);
    EXPECT_NEAR(content->transform()->GetChild(0)->localScale().x, 1.2f, 1e-4f);
    EXPECT_NEAR(content->transform()->GetChild(1)->localScale().x, 1.1f, 1e-4f);
}

TEST_F(CarouselTest, SettlesOnTheNearestPanelAfterADrag) {
    Build(6);
    Frame(30);
    // Drops the report of panel 0 from the start, so the list holds only what the drags cause.
    changed.clear();
    // Each case goes on from where the last one settled. Panels are 220 apart, so a move past 110
    // reaches the next one: from panel 1, 480 more gives 220 + 480 = 700, or 3.2 steps, nearest to
    // 3. From there 900 back would end before the start, so it stops at 0.
    struct Case {
        float dx;  // finger movement (negative: to the left, revealing later panels)
        int index;
    } cases[] = {
        {-60, 0},    // not half a panel: back to where it was
        {-150, 1},   // more than half of the 220 step
        {-480, 3},   // two more
        {900, 0},    // far past the start: the first panel
        {-3000, 5},  // far past the end: the last one
    };
    for (const Case& k : cases) {
        int before = carousel->currentIndex();
        // A drag that holds still before letting go: no flick, it settles where it was left.
        Vector2 from{250, 200};
        MouseDown(from);
        Frame();
        for (int i = 1; i <= 20; ++i) {
            MouseMove(from + Vector2{k.dx * i / 20, 0});
            Frame();
        }
        // Holding still for 20 frames lets the drag speed die away, so the release is not taken
        // for a flick.
        Frame(20);
        MouseUp(from + Vector2{k.dx, 0});
        Frame();
        EXPECT_GT(changing, 0);
        Frame(90);
        EXPECT_TRUE(carousel->settled()) << k.dx;
        EXPECT_EQ(carousel->currentIndex(), k.index) << k.dx;
        EXPECT_NEAR(centreX(k.index), 250, 0.5f) << k.dx;
        if (k.index != before) {
            // back() on an empty vector is undefined, so the test has to end here if nothing was
            // reported.
            ASSERT_FALSE(changed.empty());
            EXPECT_EQ(changed.back(), k.index);
        }
    }
    // The 60-pixel drag came back to panel 0 and left no entry: a change is reported only when the
    // panel differs.
    EXPECT_EQ(changed, (std::vector<int>{1, 3, 0, 5}));
}

TEST_F(CarouselTest, AFlickGoesFurtherThanTheFingerWent) {
    Build(6);
    Frame(30);
    // 90 pixels in three frames, released at speed: short of half a panel, yet it moves on.
    MouseDown({250, 200});
    Frame();
    for (int i = 1; i <= 3; ++i) {
        MouseMove({250.f - 30 * i, 200});
        Frame();
    }
    MouseUp({160, 200});
    Frame(90);
    EXPECT_TRUE(carousel->settled());
    // How far a flick carries is left open; it only has to pass the first panel and still come to
    // rest centred.
    EXPECT_GE(carousel->currentIndex(), 1);
    EXPECT_NEAR(centreX(carousel->currentIndex()), 250, 0.5f);
}

TEST_F(CarouselTest, GoToPanelAndTheDistanceStyles) {
    Build(5);
    carousel->changeColor = true;
    carousel->changeSize = true;
    carousel->changeScale = 0.2f;
    carousel->colorPanel = {1, 0.8f, 0, 1};
    Frame(30);
    // Panel 2 of five has two neighbours on each side, so distances 0, 1 and 2 can all be checked
    // in one layout.
    carousel->GoToPanel(2);
    Frame(90);
    EXPECT_EQ(carousel->currentIndex(), 2);
    auto panel = [&](int i) { return content->transform()->GetChild(i)->gameObject(); };
    EXPECT_EQ(panel(2)->GetComponent<Image>()->color, Color(1, 0.8f, 0, 1));
    EXPECT_EQ(panel(1)->GetComponent<Image>()->color, Color(0.95f, 0.95f, 0.95f, 1));
    EXPECT_EQ(panel(4)->GetComponent<Image>()->color, Color(0.55f, 0.55f, 0.61f, 1));
    EXPECT_EQ(panel(2)->transform()->GetChild(0)->gameObject()->GetComponent<Text>()->color,
              Color::white());
    EXPECT_EQ(panel(3)->transform()->GetChild(0)->gameObject()->GetComponent<Text>()->color,
              Color::gray());
    EXPECT_EQ(panel(0)->transform()->GetChild(0)->gameObject()->GetComponent<Text>()->color,
              Color::black());
    EXPECT_NEAR(panel(2)->transform()->localScale().x, 1.0f, 1e-5f);
    EXPECT_NEAR(panel(3)->transform()->localScale().x, 0.8f, 1e-5f);
    // At distance 1 the scale drops by changeScale, 1 - 0.2 = 0.8, but at distance 2 it is only
    // 0.1 lower still, not another 0.2.
    EXPECT_NEAR(panel(0)->transform()->localScale().x, 0.7f, 1e-5f);
}

// Sets up three pages in a view of 800 x 600 with a strip for the dots, and records each page
// change. The strip is added after the view, so it lies on top and its dots can be tapped. Two
// frames run at the end of SetUp so that pages and dots are in place before a test touches them.
class PageSwipeTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        Canvas* c = MakeCanvas();
        GameObject* view = Box(c->transform(), "Pages", {0, 0, 800, 600});
        view->AddComponent<Image>();
        view->AddComponent<RectMask2D>();
        swipe = view->AddComponent<PageSwipe>();
        content = RectTransform::Of(GameObject::Create("Content", view->transform()));
        swipe->content = content;
        GameObject* dots = Box(c->transform(), "Dots", {0, 0, 800, 40});
        swipe->pagination = RectTransform::Of(dots);
        for (int i = 0; i < 3; ++i)
            GameObject::Create("Page" + std::to_string(i), content->transform())
                ->AddComponent<Image>();
        swipe->onPageChanged.AddListener([this](int p) { pages.push_back(p); });
        Frame(2);
    }
    PageSwipe* swipe = nullptr;
    RectTransform* content = nullptr;
    std::vector<int> pages;
};

TEST_F(PageSwipeTest, SwipesTurnPagesAndSmallOnesSpringBack) {
    EXPECT_EQ(swipe->pageCount(), 3);
    EXPECT_EQ(swipe->pagination->transform()->childCount(), 3);
    // Pages lie side by side, one view wide each.
    EXPECT_NEAR(swipe->pages()[1]->worldRect().x, 800, 0.5f);
    DragMouse({600, 300}, {300, 300}, 30);  // slow, 300 to the left
    Frame(60);
    EXPECT_EQ(swipe->currentPage(), 1);
    EXPECT_NEAR(swipe->pages()[1]->worldRect().x, 0, 0.5f);
    // 80 pixels are too few to turn the page, so it springs back and, as the final list shows,
    // reports nothing.
    DragMouse({400, 300}, {480, 300}, 30);  // 80: under the threshold
    Frame(60);
    EXPECT_EQ(swipe->currentPage(), 1);
    DragMouse({200, 300}, {700, 300}, 30);
    Frame(60);
    EXPECT_EQ(swipe->currentPage(), 0);
    EXPECT_EQ(pages, (std::vector<int>{1, 0}));
}

TEST_F(PageSwipeTest, AVerticalListInsideAPageHandsSidewaysSwipesToThePages) {
    GameObject* page0 = content->transform()->GetChild(0)->gameObject();
    GameObject* list = GameObject::Create("List", page0->transform());
    RectTransform::Of(list)->Stretch();
    list->AddComponent<Image>();
    auto* scroll = list->AddComponent<ScrollRect>();
    // The list scrolls only up and down and covers the whole page, so a sideways drag starts on
    // the list and has to be passed on to the pages.
    scroll->horizontal = false;
    auto* listContent = RectTransform::Of(GameObject::Create("ListContent", list->transform()));
    listContent->setAnchors({0, 1}, {1, 1});
    listContent->setPivot({0.5f, 1});
    listContent->setSizeDelta({0, 2000});
    scroll->content = listContent;
    Frame();
    // The content is 2000 tall in a 600 view, so there is room to follow the finger. The check
    // asks only for more than 50 of the 200 pixels, as the drag begins past the threshold.
    DragMouse({400, 200}, {400, 400}, 20);  // up: scrolls the list
    Frame(30);
    EXPECT_GT(listContent->anchoredPosition().y, 50);
    EXPECT_EQ(swipe->currentPage(), 0);
    // The 10 pixels upward are small against 400 sideways, so the drag still counts as horizontal.
    DragMouse({600, 300}, {200, 310}, 30);  // sideways: turns the page
    Frame(60);
    EXPECT_EQ(swipe->currentPage(), 1);
}

TEST_F(PageSwipeTest, AVerticalDragOnThePagesScrollsTheListAroundThem) {
    // Pages inside a vertical list (the gallery, a menu): up and down moves the list.
    GameObject* outer = Box(swipe->transform()->parent(), "Outer", {0, 0, 800, 600});
    auto* list = outer->AddComponent<ScrollRect>();
    list->horizontal = false;
    auto* listContent = RectTransform::Of(GameObject::Create("OuterContent", outer->transform()));
    listContent->setAnchors({0, 1}, {1, 1});
    listContent->setPivot({0.5f, 1});
    listContent->setSizeDelta({0, 2000});
    list->content = listContent;
    // The nesting is now the other way round: the pages are inside the list and must give up
    // vertical drags to it.
    swipe->transform()->SetParent(listContent->transform(), true);
    Frame();
    DragMouse({400, 200}, {410, 450}, 20);
    Frame(30);
    EXPECT_GT(listContent->anchoredPosition().y, 100);
    EXPECT_EQ(swipe->currentPage(), 0);
    // The 10 pixels sideways must not leave the pages shifted or still sliding.
    EXPECT_FALSE(swipe->moving());
}

TEST_F(PageSwipeTest, RefreshAfterAPageGoesAwayRebuildsTheDots) {
    // Goes to the last page first, so that removing one leaves the current index, 2, out of range.
    // It has to be pulled back to 1, the last of the two that remain.
    swipe->GoToPage(2, false);
    Destroy(content->transform()->GetChild(1)->gameObject());
    swipe->RefreshContents();
    swipe->UpdatePagePositions();
    swipe->RebuildPagination();
    Frame();
    EXPECT_EQ(swipe->pageCount(), 2);
    EXPECT_EQ(swipe->currentPage(), 1);
    EXPECT_EQ(swipe->pagination->transform()->childCount(), 2);
    // Two pages of 800 make 1600; the width of the removed page must be gone.
    EXPECT_NEAR(content->rect().width, 1600, 0.5f);
    // Tapping the first dot turns to the first page.
    Vector2 dot = RectTransform::Of(swipe->pagination->transform()->GetChild(0)->gameObject())
                      ->worldRect()
                      .center();
    // Pressed and released on the same point with a frame in between, so it counts as a click on
    // the dot and not as a swipe.
    MouseDown(dot);
    Frame();
    MouseUp(dot);
    Frame(60);
    EXPECT_EQ(swipe->currentPage(), 0);
}

}  // namespace
}  // namespace engine::testing
