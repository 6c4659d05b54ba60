// The toolbar's handlers: the view cycle, presses on and off the UI, pause and continue, the
// grid toggle, the border toggle, gathering, themes and the bottom bar, and buying hints.
#include "gameplay/game_menu.h"

#include <vector>

#include "board/grid_controller.h"
#include "content/money_manager.h"
#include "engine/io/prefs.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "gameplay/camera_controller.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/panels_controller.h"
#include "tests/gameplay/tray_fixture.h"
#include "tests/support/engine_reset.h"

namespace gameplay::testing {
namespace {

using engine::Color;
using engine::Vector2;

// Fixture for the toolbar handlers. It adds a "Game" canvas with one button, a themes panel and a
// GameMenu to the tray scene. Tests either call the handlers directly or go through Press and
// Release, which matters because the menu looks up its references to the scene when a press
// arrives.
class GameMenuTest : public TrayTest {
  protected:
    void SetUp() override {
        TrayTest::SetUp();
        // Preferences are emptied before the menu exists, because a new menu restores the theme
        // and bar colour saved there and would otherwise start with another test's choice.
        engine::Prefs::DeleteAll();
        cameraController = cam->gameObject()->AddComponent<CameraController>();
        // A canvas with one toolbar button in the top-left corner.
        auto* canvasObj = engine::GameObject::Create("Game");
        canvasObj->AddComponent<engine::Canvas>();
        canvasObj->AddComponent<CanvasUI>();
        engine::RectTransform::Of(canvasObj);
        button = engine::GameObject::Create("Button", canvasObj->transform());
        auto* rt = engine::RectTransform::Of(button);
        // Anchors and pivot both sit at (0, 1), the top-left corner, so the button covers the top
        // 200 units from the left edge. A press at (100, 2300) hits it, while (540, 1200) falls on
        // the board.
        rt->setAnchors(Vector2(0, 1), Vector2(0, 1));
        rt->setPivot(Vector2(0, 1));
        rt->setSizeDelta(Vector2(200, 200));
        rt->setAnchoredPosition(Vector2(0, 0));
        button->AddComponent<engine::Image>();
        themes = engine::GameObject::Create("ThemesPanel");
        themes->AddComponent<Panel>();
        auto* menuObj = engine::GameObject::Create("ToolBar");
        menu = menuObj->AddComponent<GameMenu>();
        menu->cameraController = cameraController;
        Frame();
    }
    // The move is queued before the button goes down, so the press lands at the given point. The
    // button stays held afterwards: call Release before the next Press, or there is no new press
    // to detect.
    void Press(Vector2 at) {
        engine::Input::QueueMouseMove(at);
        engine::Input::QueueMouseButton(0, true);
        Frame();
    }
    void Release() {
        engine::Input::QueueMouseButton(0, false);
        Frame();
    }
    // Reads the tint from the material, not from the renderer. The test must first have set guide
    // to an object with a SpriteRenderer and a material.
    Color GuideColor() {
        auto* r = guide->GetComponent<engine::SpriteRenderer>();
        return r->material->color;
    }
    CameraController* cameraController = nullptr;
    engine::GameObject* button = nullptr;
    engine::GameObject* themes = nullptr;
    // Stays null until a test creates the guide picture itself; SetUp does not make one.
    engine::GameObject* guide = nullptr;
    GameMenu* menu = nullptr;
};

TEST_F(GameMenuTest, TheViewButtonCyclesThroughThreeLooksOfTheGuidePicture) {
    guide = engine::GameObject::Create("Guide");
    guide->setTag("Puzzle_Background");
    auto* r = guide->AddComponent<engine::SpriteRenderer>();
    r->material = std::make_shared<engine::Material>();
    Press({100, 2300});  // on the button: the references are refreshed
    Release();
    ASSERT_EQ(menu->puzzle_image.get(), guide);
    // Four entries for three looks: the last repeats the first, so the loop also checks that the
    // cycle wraps round. Red tells the black tint from the white ones, and alpha tells full white
    // from half.
    const std::vector<Color> expected{Color(0, 0, 0, 0.3f), Color(1, 1, 1, 1), Color(1, 1, 1, 0.5f),
                                      Color(0, 0, 0, 0.3f)};
    for (size_t i = 0; i < expected.size(); ++i) {
        menu->View();
        const Color c = GuideColor();
        EXPECT_FLOAT_EQ(c.r, expected[i].r) << "press " << i + 1;
        EXPECT_FLOAT_EQ(c.a, expected[i].a) << "press " << i + 1;
    }
    // After the fourth press the first look is on screen again but the state is 1, so viewState
    // names the look that comes next. SetView applies that one, the opaque white look, which is
    // the only one with alpha 1.
    EXPECT_EQ(menu->viewState, 1);
    menu->SetView();
    EXPECT_FLOAT_EQ(GuideColor().a, 1);
}

// The same kind of press is tried on the button and then on the board. The first leaves panning
// disabled and the panel open; the second must clear the flag the first one set as well as close
// the panel.
TEST_F(GameMenuTest, APressOnTheBoardHidesTheThemesAndPansAPressOnTheBarDoesNot) {
    PanelsController::Instance()->ShowPanel("ThemesPanel");
    Press({100, 2300});  // the toolbar button
    EXPECT_TRUE(cameraController->disablePanning);
    EXPECT_TRUE(themes->activeSelf());
    Release();
    Press({540, 1200});  // the board
    EXPECT_FALSE(cameraController->disablePanning);
    EXPECT_FALSE(themes->activeSelf());
    Release();
}

TEST_F(GameMenuTest, PauseThenContinueRestoresTimeZoomingAndOnlyTheGameCanvas) {
    auto* pause = engine::GameObject::Create("Pause");
    pause->AddComponent<CanvasUI>();
    // The Pause canvas is created after the fixture's own frame, so the canvases are collected
    // here, before Pause and IsShown have to find it by name.
    GenerateUIController::Collect();
    menu->Pause();
    EXPECT_EQ(engine::Time::timeScale, 0);
    EXPECT_TRUE(cameraController->disableZooming);
    EXPECT_TRUE(GenerateUIController::IsShown("Game"));
    EXPECT_TRUE(GenerateUIController::IsShown("Pause"));
    menu->Continue();
    EXPECT_EQ(engine::Time::timeScale, 1);
    EXPECT_FALSE(cameraController->disableZooming);
    EXPECT_TRUE(GenerateUIController::IsShown("Game"));
    EXPECT_FALSE(GenerateUIController::IsShown("Pause"));
}

TEST_F(GameMenuTest, TheGridButtonShowsAndHidesTheSameOutlinesWithoutRebuilding) {
    MakePuzzle(4, 2, false);
    Frame();  // the grid controller builds the outlines, hidden
    auto* grid = board->GetComponent<board::GridController>();
    ASSERT_TRUE(grid->generateGrid);
    ASSERT_FALSE(grid->grid->activeSelf());
    const int outlines = grid->grid->transform()->childCount();
    // The guide copy and a checkerboard half of the 8 pieces.
    EXPECT_EQ(outlines, 1 + 4);
    // One outline's pointer is kept because the child count alone proves little: outlines
    // destroyed and built again would give the same count but a different object.
    engine::Transform* first = grid->grid->transform()->GetChild(1);
    menu->Grid();
    EXPECT_TRUE(grid->grid->activeSelf());
    menu->Grid();
    EXPECT_FALSE(grid->grid->activeSelf());
    menu->Grid();
    EXPECT_TRUE(grid->grid->activeSelf());
    EXPECT_EQ(grid->grid->transform()->childCount(), outlines);
    EXPECT_EQ(grid->grid->transform()->GetChild(1), first);
}

TEST_F(GameMenuTest, TheOutlinesFollowThePuzzleWhenItIsMovedAside) {
    MakePuzzle(4, 2, false);
    Frame();  // the outlines are built
    auto* grid = board->GetComponent<board::GridController>();
    ASSERT_GE(grid->grid->transform()->childCount(), 2);
    engine::Transform* outline = grid->grid->transform()->GetChild(1);
    const engine::Vector3 before = outline->position();
    const engine::Vector3 rootBefore = board->transform()->position();
    // Moving the puzzle aside shifts the board by 500 along x. The outlines are compared with the
    // shift measured on the board's root, so they have to follow it on both axes, and return when
    // it is moved back.
    GenerateUIController::Instance()->SetPuzzle(true);
    Frame();
    const engine::Vector3 moved = board->transform()->position() - rootBefore;
    ASSERT_NEAR(moved.x, 500, 1e-3f);
    EXPECT_NEAR(outline->position().x, before.x + moved.x, 1e-3f);
    EXPECT_NEAR(outline->position().y, before.y + moved.y, 1e-3f);
    GenerateUIController::Instance()->SetPuzzle(false);
    Frame();
    EXPECT_NEAR(outline->position().x, before.x, 1e-3f);
}

// Every seam of the solved grid is drawn: each cell is outlined itself or all of its neighbours
// are, whether or not the pieces carry shadow copies, and the pieces keep their own children.
TEST_F(GameMenuTest, TheGridOutlinesEveryCellWithOrWithoutShadowCopies) {
    for (const bool shadows : {false, true}) {
        SCOPED_TRACE(shadows ? "with shadows" : "without shadows");
        // Set before MakePuzzle, since the shadow copies are made along with the pieces.
        generator->useShadows = shadows;
        MakePuzzle(4, 3, false);
        Frame();
        auto* grid = board->GetComponent<board::GridController>();
        ASSERT_TRUE(grid->grid);
        std::vector<bool> outlined(12, false);
        engine::Transform* g = grid->grid->transform();
        for (int i = 0; i < g->childCount(); ++i) {
            auto* r = g->GetChild(i)->gameObject()->GetComponent<engine::SpriteRenderer>();
            ASSERT_NE(r, nullptr);
            ASSERT_TRUE(r->material);
            EXPECT_EQ(r->material->shaderName, "Sprites/Outline");
            // An outline belongs to a piece when it shares the piece's sprite and lies at its
            // solved position. The limit is on the squared distance, so 1e-8 means within 0.0001
            // units. A child that matches no piece marks nothing.
            for (int id = 0; id < 12; ++id)
                if (r->sprite == Piece(id).renderer->sprite &&
                    (g->GetChild(i)->localPosition() - Piece(id).startPosition).sqrMagnitude() <
                        1e-8f)
                    outlined[static_cast<size_t>(id)] = true;
        }
        for (int id = 0; id < 12; ++id) {
            // Ids run row by row, four to a row: id 5 is row 1, column 1, with neighbours 4, 6, 1
            // and 9. A seam is shared by two cells, so outlining either one draws it. The column
            // and row checks keep edge cells from looking outside the grid.
            const int row = id / 4, col = id % 4;
            bool neighbours = true;
            if (col > 0) neighbours = neighbours && outlined[static_cast<size_t>(id - 1)];
            if (col < 3) neighbours = neighbours && outlined[static_cast<size_t>(id + 1)];
            if (row > 0) neighbours = neighbours && outlined[static_cast<size_t>(id - 4)];
            if (row < 2) neighbours = neighbours && outlined[static_cast<size_t>(id + 4)];
            EXPECT_TRUE(outlined[static_cast<size_t>(id)] || neighbours) << id;
            // The only child a piece may have is its shadow copy; an outline attached to the piece
            // itself would raise this count.
            EXPECT_EQ(Piece(id).transform->childCount(), shadows ? 1 : 0) << id;
        }
        // The first pass's board is destroyed, and a frame run, before the second pass makes its
        // own, so the grid found there belongs to the new board.
        engine::Destroy(board->gameObject());
        Frame();
    }
}

TEST_F(GameMenuTest, OutlinedPiecesFormACheckerboard) {
    MakePuzzle(3, 2, false);
    auto* grid = board->GetComponent<board::GridController>();
    // With three columns, plain odd and even ids already form a checkerboard, because row 1 starts
    // at the odd id 3. With an even column count the same rule would give vertical stripes.
    for (int id = 0; id < 6; ++id) EXPECT_EQ(grid->isOverlapped(id), id % 2 == 1) << id;
    // Only the column count changes and nothing is cut again, so the answer comes from the id and
    // the current count. Ids 6 and 7 therefore work although the puzzle has just six pieces.
    generator->cols = 4;  // even columns: the pattern shifts every row
    const std::vector<bool> even{true, false, true, false, false, true, false, true};
    for (int id = 0; id < 8; ++id) EXPECT_EQ(grid->isOverlapped(id), even[id]) << id;
}

TEST_F(GameMenuTest, TheBorderButtonHidesThenShowsTheInnerPieces) {
    MakePuzzle(6, 4);
    Settle();
    menu->Border();
    EXPECT_FALSE(menu->borderState);
    // In a 6 by 4 puzzle piece 8 is row 1, column 2, an inner piece, while piece 0 is a corner. A
    // false borderState means that the inner pieces are hidden.
    EXPECT_FALSE(Piece(8).renderer->enabled());
    EXPECT_TRUE(Piece(0).renderer->enabled());
    menu->Border();
    EXPECT_TRUE(menu->borderState);
    EXPECT_TRUE(Piece(8).renderer->enabled());
    // Shown again by something else (another toolbar, the tray once the edge is done): the next
    // press hides them at once rather than "showing" what is already shown.
    menu->Border();
    ASSERT_FALSE(Piece(8).renderer->enabled());
    // The tray shows the pieces without going through the menu, so the next press must act on what
    // is visible. Simply flipping the menu's own flag would ask to show them a second time.
    tray->BorderSet(true);
    ASSERT_TRUE(Piece(8).renderer->enabled());
    menu->Border();
    EXPECT_FALSE(Piece(8).renderer->enabled());
    EXPECT_TRUE(GameMenu::BorderModeOn());
}

TEST_F(GameMenuTest, ShuffleAndAssembleUseTheBoardFoundAtThePress) {
    menu->Assemble();  // nothing known yet: nothing happens
    MakePuzzle(3, 2, false);
    Frames(90);
    // The board exists now, but no press has refreshed the menu's references, so this call still
    // parks nothing. After the press below, the same call parks all six pieces.
    menu->Assemble();
    EXPECT_TRUE(board->parkedPieces.empty());
    Press({100, 2300});
    Release();
    ASSERT_EQ(menu->puzzleMoveController.get(), tray);
    menu->Assemble();
    EXPECT_EQ(board->parkedPieces.size(), 6u);
}

TEST_F(GameMenuTest, ThemesAndTheBottomBar) {
    auto* bg = engine::GameObject::Create("Backdrop");
    bg->setTag("Background");
    auto* r = bg->AddComponent<engine::SpriteRenderer>();
    auto* themePanel = engine::GameObject::Create("Themes");
    themePanel->setTag("ThemePanel");
    auto* theme = engine::GameObject::Create("Theme0", themePanel->transform());
    theme->setTag("ThemePanel");
    auto* picture = theme->AddComponent<engine::Image>();
    auto tex = std::make_shared<engine::Texture2D>(4, 4);
    picture->sprite = engine::Sprite::Create(tex, engine::Rect(0, 0, 4, 4), Vector2(0.5f, 0.5f));
    Press({100, 2300});
    Release();
    // The panel carries the same tag as its theme, so the list holds both. Theme numbers do not
    // count the panel: 0 is Theme0.
    ASSERT_EQ(menu->_backgrounds.size(), 2u);
    menu->SetBackground(0);
    EXPECT_EQ(r->sprite, picture->sprite);
    EXPECT_EQ(r->material->renderQueue, 0);
    menu->SetBackground(5);  // no such theme: ignored
    EXPECT_EQ(r->sprite, picture->sprite);

    auto* bar = engine::GameObject::Create("Bottom")->AddComponent<engine::Image>();
    menu->bottom = bar;
    auto* swatch = engine::GameObject::Create("Swatch");
    swatch->AddComponent<engine::Image>()->color = Color(0.2f, 0.4f, 0.6f, 1);
    menu->HideBackground();
    EXPECT_EQ(r->sprite, nullptr);
    EXPECT_FALSE(bar->gameObject()->activeSelf());
    menu->ChangeColorBottom(swatch);
    EXPECT_TRUE(bar->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(bar->color.g, 0.4f);
    EXPECT_FLOAT_EQ(GameMenu::colorBottom.b, 0.6f);
    // Paints the bar over from outside. UpdateColorBottom must bring back the chosen colour, which
    // is kept in the static colorBottom and not only on the bar.
    bar->color = Color(1, 1, 1, 1);
    menu->UpdateColorBottom();
    EXPECT_FLOAT_EQ(bar->color.r, 0.2f);
}

// What the player picked in the themes panel is there again in the next run; a preference
// that does not name a theme or a colour is ignored.
TEST_F(GameMenuTest, TheChosenThemeAndBarColourComeBackInTheNextRun) {
    // Handles to one run's scene. The raw pointers end with that scene, so those of one run must
    // not be used after ResetEngine.
    struct Run {
        engine::SpriteRenderer* background;
        engine::Image* bar;
        GameMenu* menu;
        std::shared_ptr<engine::Sprite> theme1;
    };
    // Builds the same scene for each run with fresh objects, so a restored choice can only come
    // from the preferences. The list and the bar are handed over before the first Frame, which is
    // when the menu restores them.
    auto scene = [] {
        Run run{};
        auto* bg = engine::GameObject::Create("Backdrop");
        bg->setTag("Background");
        run.background = bg->AddComponent<engine::SpriteRenderer>();
        auto* panel = engine::GameObject::Create("Themes");
        panel->setTag("ThemePanel");
        std::vector<engine::Ref<engine::GameObject>> themes{engine::Ref<engine::GameObject>(panel)};
        for (int i = 0; i < 2; ++i) {
            auto* t = engine::GameObject::Create("Theme", panel->transform());
            t->setTag("ThemePanel");
            auto tex = std::make_shared<engine::Texture2D>(2, 2);
            auto sprite = engine::Sprite::Create(tex, engine::Rect(0, 0, 2, 2), Vector2(1, 1));
            t->AddComponent<engine::Image>()->sprite = sprite;
            if (i == 1) run.theme1 = sprite;
            themes.emplace_back(t);
        }
        panel->SetActive(false);  // the themes panel is closed when the game starts
        run.bar = engine::GameObject::Create("Bottom")->AddComponent<engine::Image>();
        run.menu = engine::GameObject::Create("Bar")->AddComponent<GameMenu>();
        run.menu->_backgrounds = themes;
        run.menu->bottom = run.bar;
        return run;
    };

    Run first = scene();
    Frame();
    first.menu->SetBackground(1);
    auto* swatch = engine::GameObject::Create("Swatch");
    swatch->AddComponent<engine::Image>()->color = Color(0.2f, 0.45f, 0.75f, 0.9f);
    first.menu->ChangeColorBottom(swatch);
    engine::Prefs::Save();

    testsupport::ResetEngine();
    // colorBottom is static and would carry the first run's colour over in memory. Putting it back
    // to white makes the second run read the colour from the saved preferences.
    GameMenu::colorBottom = Color::white();
    engine::Prefs::Reload();
    Run second = scene();
    Frame();
    // Sprites are compared by pointer and each run creates its own, so the match is with the
    // second run's theme 1, not the first's.
    EXPECT_EQ(second.background->sprite, second.theme1);
    EXPECT_NEAR(second.bar->color.b, 0.75f, 1e-3f);
    EXPECT_NEAR(second.bar->color.a, 0.9f, 1e-3f);

    // The saved colour is four numbers joined by semicolons. These values have too few parts, no
    // numbers, a component above 1, and trailing text after the last number. Theme 7 is out of
    // range because only 0 and 1 exist.
    for (const char* bad : {"0.2;0.4", "red", "2;0;0;1", "0.1;0.2;0.3;0.4x"}) {
        SCOPED_TRACE(bad);
        testsupport::ResetEngine();
        GameMenu::colorBottom = Color::white();
        engine::Prefs::SetString(GameMenu::kBottomColorKey, bad);
        engine::Prefs::SetInt(GameMenu::kThemeKey, 7);
        Run third = scene();
        // Green is set before the first frame and matches neither the white default nor a value in
        // the list, so any write to the bar during start-up would show.
        third.bar->color = Color(0, 1, 0, 1);
        Frame();
        EXPECT_EQ(third.bar->color, Color(0, 1, 0, 1));
        EXPECT_EQ(third.background->sprite, nullptr);
    }
    engine::Prefs::DeleteAll();
}

TEST_F(GameMenuTest, BuyingHintsNeedsNinetyCoins) {
    auto* panel = engine::GameObject::Create("NotMoney");
    panel->SetActive(false);
    menu->notMoneyPanel = panel;
    int failed = 0, bought = 0;
    menu->failedPurchase.AddListener([&] { ++failed; });
    menu->successPurchase.AddListener([&] { ++bought; });
    // The balance is static and outlives the test, so it is saved here and put back at the end. 89
    // is one coin short of the price.
    const int saved = content::MoneyManager::_money;
    content::MoneyManager::_money = 89;
    menu->BuyHints();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(bought, 0);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(content::MoneyManager::Money(), 89);
    menu->HideNotMoneyPanel();
    EXPECT_FALSE(panel->activeSelf());
    content::MoneyManager::_money = saved;
}

}  // namespace
}  // namespace gameplay::testing

namespace gameplay::testing {
namespace {

// Kept apart from GameMenuTest because these tests need a real game controller to count the hints.
// Each makes its own menu and connects it to gc by hand.
class GameMenuHintsTest : public GameplayTest {};

TEST_F(GameMenuHintsTest, BuyingWithNinetyCoinsSpendsThemAllForFiveHints) {
    gc->hintLimit = 1;
    ASSERT_EQ(gc->remainingHints(), 1);
    auto* menu = engine::GameObject::Create("ToolBar")->AddComponent<GameMenu>();
    menu->gameController = gc;
    auto* panel = engine::GameObject::Create("NotMoney");
    panel->SetActive(false);
    menu->notMoneyPanel = panel;
    int bought = 0;
    menu->successPurchase.AddListener([&] { ++bought; });
    const int saved = content::MoneyManager::_money;
    // A guest with 90 coins in the content cache.
    auto* money = engine::GameObject::Create("Money")->AddComponent<content::MoneyManager>();
    menu->money = money;
    // Frames run before SetMoney so that the new manager has started, and again afterwards so that
    // the balance is in place before the purchase reads it.
    Frames(3);
    money->SetMoney(90);
    Frames(3);
    ASSERT_EQ(content::MoneyManager::Money(), 90);
    menu->BuyHints();
    Frames(3);
    EXPECT_EQ(bought, 1);
    EXPECT_FALSE(panel->activeSelf());
    // One hint was left and the purchase adds five, giving 6. The same number must reach the
    // preferences, and the price of 90 empties the balance.
    EXPECT_EQ(gc->remainingHints(), 6);
    EXPECT_EQ(engine::Prefs::GetInt("Hints"), 6);
    EXPECT_EQ(content::MoneyManager::Money(), 0);
    content::MoneyManager::_money = saved;
}

TEST_F(GameMenuHintsTest, TheHintButtonSpendsNothingWhenNoneAreLeft) {
    gc->hintLimit = 0;
    StartGame(3, 2);
    auto* menu = engine::GameObject::Create("ToolBar")->AddComponent<GameMenu>();
    menu->gameController = gc;
    // Counted once the game has started. A hint that took effect would put a loose piece in place
    // and lower this number, so an equal count shows the press did nothing.
    const size_t loose = gc->puzzle->movedPieces.size();
    menu->Hint();
    Frames(2);
    EXPECT_EQ(gc->remainingHints(), 0);
    EXPECT_EQ(gc->puzzle->movedPieces.size(), loose);
}

}  // namespace
}  // namespace gameplay::testing
