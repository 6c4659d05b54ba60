// A button's behaviour, frame by frame, under scripted mouse and touch input: what clicks,
// what does not, its colour states, and a drag inside a scroll view that scrolls instead.
#include "ui_fixture.h"

namespace engine::testing {
namespace {

using State = Selectable::SelectionState;

// Scripts mouse and touch input against one button and checks its clicks and selection state after
// each frame. Input is queued first and takes effect when Frame runs, so each check follows a
// Frame unless it queries the event system directly. The tests share a canvas, a button covering x
// 100 to 300 and y 100 to 180, and a click counter raised by its listener. Later tests put labels,
// covers, a second canvas or a scroll view around it to see who receives the hit.
class UiButtonTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas();
        GameObject* go = Box(canvas->transform(), "Button", {100, 100, 200, 80});
        go->AddComponent<Image>();
        button = go->AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
    }
    Canvas* canvas = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

enum class Act { Down, Move, Up, Idle };
// One frame of a script: the input to queue, then the click total since the case began and the
// state expected once that frame has run.
struct Step {
    Act act;
    Vector2 pos;
    int clicksAfter;
    State stateAfter;
};

// Only queues input; the caller has to run a frame for it to count. Press and release queue the
// move first, so that the button event happens at the given position. Idle ignores the position
// and leaves the pointer where it is.
void Apply(const Step& s) {
    switch (s.act) {
        case Act::Down:
            Input::QueueMouseMove(s.pos);
            Input::QueueMouseButton(0, true);
            break;
        case Act::Move:
            Input::QueueMouseMove(s.pos);
            break;
        case Act::Up:
            Input::QueueMouseMove(s.pos);
            Input::QueueMouseButton(0, false);
            break;
        case Act::Idle:
            break;
    }
}

// kIn is the button's centre and kIn2 lies near its lower left corner, while kOut is clear of it.
constexpr Vector2 kIn{200, 140};
constexpr Vector2 kIn2{120, 110};
constexpr Vector2 kOut{500, 500};

// A press is remembered while the pointer is away: outside the button looks Normal, and coming
// back makes it Pressed again, not merely Highlighted. A press begun elsewhere only highlights it.
// The last case moves about 190 pixels, and with no scroll view to take the drag it is still a
// click.
TEST_F(UiButtonTest, PerFrameTable) {
    struct Case {
        const char* name;
        bool interactable;
        std::vector<Step> steps;
    } cases[] = {
        {"press and release inside clicks on the release frame",
         true,
         {{Act::Move, kIn, 0, State::Highlighted},
          {Act::Down, kIn, 0, State::Pressed},
          {Act::Up, kIn, 1, State::Highlighted},
          {Act::Idle, kIn, 1, State::Highlighted}}},
        {"release outside does not click",
         true,
         {{Act::Down, kIn, 0, State::Pressed},
          {Act::Move, kOut, 0, State::Normal},
          {Act::Up, kOut, 0, State::Normal}}},
        {"coming back inside before the release still clicks",
         true,
         {{Act::Down, kIn, 0, State::Pressed},
          {Act::Move, kOut, 0, State::Normal},
          {Act::Move, kIn2, 0, State::Pressed},
          {Act::Up, kIn2, 1, State::Highlighted}}},
        {"a press that starts outside never clicks",
         true,
         {{Act::Down, kOut, 0, State::Normal},
          {Act::Move, kIn, 0, State::Highlighted},
          {Act::Up, kIn, 0, State::Highlighted}}},
        {"a disabled button ignores everything",
         false,
         {{Act::Down, kIn, 0, State::Disabled}, {Act::Up, kIn, 0, State::Disabled}}},
        {"a drag within the button (no scroll view) still clicks",
         true,
         {{Act::Down, {110, 110}, 0, State::Pressed},
          {Act::Move, {290, 170}, 0, State::Pressed},
          {Act::Up, {290, 170}, 1, State::Highlighted}}},
    };
    for (const Case& k : cases) {
        clicks = 0;
        button->setInteractable(k.interactable);
        // Parks the pointer outside for a frame, so that no hover is carried over from the case
        // before.
        MouseMove(kOut);
        Frame();
        for (size_t i = 0; i < k.steps.size(); ++i) {
            Apply(k.steps[i]);
            Frame();
            EXPECT_EQ(clicks, k.steps[i].clicksAfter) << k.name << ", step " << i;
            EXPECT_EQ(button->currentSelectionState(), k.steps[i].stateAfter)
                << k.name << ", step " << i;
        }
    }
}

TEST_F(UiButtonTest, TouchTapClicksAndLeavesNoHover) {
    Application::SetMobilePlatform(true);
    Input::SetTouchSupported(true);
    Input::QueueTouch(0, kIn, TouchPhase::Began);
    Frame();
    EXPECT_EQ(button->currentSelectionState(), State::Pressed);
    EXPECT_TRUE(EventSystem::current()->IsPointerOverGameObject());
    Input::QueueTouch(0, kIn, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(clicks, 1);
    // The click came on the frame of the release; one more frame is given for the hover to clear.
    Frame();
    // A finger that left the glass hovers over nothing.
    EXPECT_EQ(button->currentSelectionState(), State::Normal);
    // A second finger tapping elsewhere while the first holds the button clicks nothing.
    Input::QueueTouch(3, kIn, TouchPhase::Began);
    Frame();
    Input::QueueTouch(4, kOut, TouchPhase::Began);
    Frame();
    Input::QueueTouch(4, kOut, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(clicks, 1);
    // Finger 3 has held the button all along, so its own release still clicks, whatever finger 4
    // did meanwhile.
    Input::QueueTouch(3, kIn, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiButtonTest, ColoursFadeToTheStateAndThemeChangesApplyAtOnce) {
    button->colors.normalColor = {1, 1, 1, 1};
    button->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    // 0.1 s is six frames, so the ten-frame waits below outlast a fade.
    button->colors.fadeDuration = 0.1f;
    Graphic* g = button->targetGraphic.get();
    ASSERT_NE(g, nullptr);
    MouseDown(kIn);
    Frame();
    Frame(10);  // well past the fade
    EXPECT_NEAR(g->tint().r, 0.5f, 1e-3f);
    // Releasing away from the button takes it to Normal instead of Highlighted, so the tint to
    // expect is the normal white.
    MouseUp(kOut);
    Frame(10);
    EXPECT_NEAR(g->tint().r, 1.f, 1e-3f);
    // A theme recolours only the normal colour; it shows on the next frame without a fade.
    button->colors.normalColor = {0.2f, 0.4f, 0.6f, 1};
    // A single frame is a sixth of the fade. Had the change been faded, green would be near 0.9
    // here, not 0.4.
    Frame();
    EXPECT_NEAR(g->tint().g, 0.4f, 1e-3f);
    EXPECT_NEAR(button->colors.pressedColor.r, 0.5f, 1e-6f);
}

TEST_F(UiButtonTest, PointerOverUiSeesOnlyGraphicsThatTakeHits) {
    MouseMove(kIn);
    Frame();
    EXPECT_TRUE(EventSystem::IsPointerOverUI());
    MouseMove(kOut);
    Frame();
    EXPECT_FALSE(EventSystem::IsPointerOverUI());
    // A label over the button lets hits through to it; a graphic that ignores hits is not UI
    // under the pointer.
    GameObject* label = Box(button->transform(), "Label", {0, 0, 200, 80});
    label->AddComponent<Text>()->text = "OK";
    MouseDown(kIn);
    Frame();
    MouseUp(kIn);
    Frame();
    EXPECT_EQ(clicks, 1);
    button->targetGraphic->raycastTarget = false;
    MouseMove(kIn);
    Frame();
    EXPECT_FALSE(EventSystem::IsPointerOverUI());
    // An inactive canvas takes no hits either.
    button->targetGraphic->raycastTarget = true;
    canvas->gameObject()->SetActive(false);
    // No frame runs after the canvas is switched off, so the answer has to reflect the scene as it
    // is now, not as the last frame left it.
    EXPECT_FALSE(EventSystem::IsPointerOverUI());
}

TEST_F(UiButtonTest, ASecondEventSystemDoesNotClickTwice) {
    // If both systems handled the same mouse input, one press and release would count as two
    // clicks.
    GameObject::Create("EventSystem (additive scene)")->AddComponent<EventSystem>();
    MouseDown(kIn);
    Frame();
    MouseUp(kIn);
    Frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiButtonTest, TopMostGraphicTakesTheHit) {
    // A later sibling draws on top; a canvas with a higher sorting order is above all of this one.
    GameObject* cover = Box(canvas->transform(), "Cover", {150, 100, 200, 80});
    cover->AddComponent<Image>();
    auto hits = EventSystem::RaycastAll({200, 140});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0], cover);
    MouseDown({200, 140});
    Frame();
    MouseUp({200, 140});
    Frame();
    // The cover has no click handler, yet it still keeps the press from reaching the button
    // beneath.
    EXPECT_EQ(clicks, 0);
    auto* top = GameObject::Create("Top")->AddComponent<Canvas>();
    top->sortingOrder = 5;
    GameObject* popup = Box(top->transform(), "Popup", {0, 0, 800, 600});
    popup->AddComponent<Image>();
    EXPECT_EQ(EventSystem::RaycastAll({120, 110}).front(), popup);
    // Only the order changes, with no frame in between, so the raycast must use the current
    // sorting order.
    top->sortingOrder = -5;
    EXPECT_EQ(EventSystem::RaycastAll({120, 110}).front(), button->gameObject());
}

TEST_F(UiButtonTest, DragPastTheThresholdInsideAScrollViewScrollsInsteadOfClicking) {
    GameObject* view = Box(canvas->transform(), "View", {400, 100, 300, 300});
    view->AddComponent<Image>();
    view->AddComponent<RectMask2D>();
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    // Without inertia the content stops when the mouse is released, so the distance measured below
    // comes from the drag alone.
    scroll->inertia = false;
    auto* content = RectTransform::Of(GameObject::Create("Content", view->transform()));
    content->setAnchors({0, 1}, {1, 1});
    content->setPivot({0.5f, 1});
    // The content is as wide as the view and 1000 tall in a view of 300. That leaves 700 to
    // scroll, so the 120-pixel drag never reaches the end.
    content->setSizeDelta({0, 1000});
    scroll->content = content;
    GameObject* itemGo = GameObject::Create("Item", content->transform());
    auto* item = RectTransform::Of(itemGo);
    item->setAnchors({0, 1}, {1, 1});
    item->setPivot({0.5f, 1});
    item->setSizeDelta({0, 100});
    itemGo->AddComponent<Image>();
    int itemClicks = 0;
    itemGo->AddComponent<Button>()->onClick.AddListener([&] { ++itemClicks; });
    Frame();
    // The item is the top 100 pixels of a view that reaches from y 100 to 400, so this is its
    // centre.
    const Vector2 onItem{550, 350};
    const float threshold = EventSystem::current()->dragThresholdPixels();

    struct Case {
        const char* name;
        float dy;  // total upward movement
        int clicks;
        bool scrolled;
    } cases[] = {
        {"a tap", 0, 1, false},
        {"a tremble below the threshold", threshold * 0.5f, 1, false},
        {"a drag past the threshold", 120, 0, true},
    };
    for (const Case& k : cases) {
        itemClicks = 0;
        // Each case starts from the top again; the frame lets the scroll view take the new
        // position before it is read.
        content->setAnchoredPosition({0, 0});
        Frame();
        Vector2 before = content->anchoredPosition();
        DragMouse(onItem, onItem + Vector2{0, k.dy}, 6);
        EXPECT_EQ(itemClicks, k.clicks) << k.name;
        float moved = content->anchoredPosition().y - before.y;
        if (k.scrolled) {
            // The content follows the finger from where the drag began (past the threshold).
            EXPECT_NEAR(moved, k.dy - threshold, threshold + 1) << k.name;
            // With a threshold of 60 or more, the tolerance above would also accept no movement at
            // all, so that is ruled out separately.
            EXPECT_GT(moved, 0) << k.name;
        } else {
            EXPECT_NEAR(moved, 0, 1e-3f) << k.name;
        }
    }
}

}  // namespace
}  // namespace engine::testing
