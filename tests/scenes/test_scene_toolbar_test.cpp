// The game scene's toolbars run headless on a portrait phone, a landscape phone and a landscape
// tablet: the bar of the layout shows alone, its buttons lie on screen without overlapping and
// answer taps, and the themes panel opens and closes. Screenshots go to the build directory.
#include "scenes/test_scene_toolbar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "board/grid_controller.h"
#include "board/puzzle_controller.h"
#include "engine/core/time.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/platform/headless_input.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "gameplay/camera_controller.h"
#include "gameplay/game_menu.h"
#include "gameplay/generate_ui_controller.h"
#include "gameplay/panels_controller.h"
#include "gameplay/pause_button.h"
#include "tests/support/engine_reset.h"
#include "tests/support/temp_data_dir.h"

namespace scenes {
namespace {

using namespace engine;

// One screen the toolbars are tried on. The tests use layout as an index into the three-element
// arrays of gParts and as the bar expected to show there, so a wrong value fails the test even
// when the game picks the right bar.
struct Device {
    const char* name;
    int w, h;
    float dpi;
    int layout;
};

// BuildToolbarScene fills this while the scene loads, because a scene builder has no way to return
// the parts. It holds plain pointers into the loaded scene, so it is read after SetUp has loaded
// the scene and is overwritten by the next test's load.
ToolbarParts gParts;

// Builds the smallest scene the toolbars need: a tagged camera with its controller, an event
// system for the taps, the game canvas and the panel switchers. The canvas and camera controller
// must exist before BuildToolbars, which receives both through ToolbarInputs.
void BuildToolbarScene() {
    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->setTag("MainCamera");
    camObj->transform()->setPosition({0, 0, -10});
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographicSize = 6;
    auto* cc = camObj->AddComponent<gameplay::CameraController>();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    GameObject* game = GameObject::Create("Game");
    game->AddComponent<gameplay::CanvasUI>();
    auto* canvas = game->AddComponent<Canvas>();
    canvas->scaleMode = ScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = {1080, 1920};
    // As in the game scene: the portrait set-up box stays whole on a landscape screen, so the
    // canvas shrinks there and the toolbar must keep its own size.
    canvas->screenMatchMode = ScreenMatchMode::Expand;
    ToolbarInputs in;
    in.gameCanvas = game;
    in.cameraController = cc;
    gParts = BuildToolbars(in);
    GameObject* sw = GameObject::Create("Switchers");
    sw->AddComponent<gameplay::PanelsController>();
    // Comes last, when the canvas object named "Game" exists with its CanvasUI and its toolbars.
    sw->AddComponent<gameplay::GenerateUIController>()->ShowCanvas("Game");
}

class ToolbarSceneTest : public testsupport::EngineTest,
                         public ::testing::WithParamInterface<Device> {
  protected:
    // The platform starts with the device's size, density and touch screen before the scene loads,
    // so the toolbars are built and laid out for that screen from their first frame.
    void SetUp() override {
        EngineTest::SetUp();
        const Device& d = GetParam();
        PlatformOptions o;
        o.backend = BackendKind::Headless;
        o.width = d.w;
        o.height = d.h;
        o.dpi = d.dpi;
        o.touchScreen = true;
        std::string error;
        ASSERT_TRUE(Platform::Init(o, &error)) << error;
        // Registration is keyed by name and may outlive a test in the same process, so it is
        // skipped when the name is known. The load below still runs the builder for this test.
        if (!SceneManager::Exists("toolbar-test"))
            SceneManager::Register("toolbar-test", &BuildToolbarScene);
        SceneManager::LoadSceneImmediate("toolbar-test");
        // The tests read rectangles and active flags right away, so the scene first gets ten
        // frames to settle.
        Platform::RunFrames(10);
    }
    // Takes down in the opposite order to SetUp: the platform first, then the base fixture.
    void TearDown() override {
        Platform::Shutdown();
        EngineTest::TearDown();
        DrawPasses::Clear();
    }
    // A press and a release of finger 0 at one place, in screen pixels. Each gets its own step, so
    // that the UI sees the finger down in one frame and up in the next. The third step lets the
    // effects of the click reach the objects before the test looks at them.
    static void Tap(Vector2 at) {
        HeadlessInput::TouchBegin(0, at);
        Platform::Step();
        HeadlessInput::TouchEnd(0, at);
        Platform::Step();
        Platform::Step();
    }
    // Screen position of a named button on the current layout's bar, ready for Tap. A fatal
    // assertion cannot be used in a function that returns a value, so a missing button records a
    // failure and yields a default Vector2, and the test goes on.
    static Vector2 Centre(const char* name) {
        GameObject* bar = gParts.bars[static_cast<size_t>(GetParam().layout)];
        // Most buttons sit on the strip; a landscape bar puts some beside it.
        Transform* t = bar->transform()->Find(std::string("Strip/") + name);
        if (!t) t = bar->transform()->Find(name);
        EXPECT_NE(t, nullptr) << name;
        return t ? RectTransform::Of(t->gameObject())->worldRect().center() : Vector2();
    }
    // As a member it is constructed before SetUp runs and destroyed after TearDown, so it spans
    // the platform's whole life in a test.
    testsupport::TempDataDir dataDir_;
};

// Compares rectangles in screen pixels. Half a pixel of slack on each edge absorbs rounding from
// the canvas scale without hiding a real misplacement.
TEST_P(ToolbarSceneTest, TheLayoutsBarShowsAloneWithEveryButtonOnScreen) {
    const Device& d = GetParam();
    std::string error;
    ASSERT_TRUE(Platform::Screenshot(
        std::string(TESSELLAR_BINARY_DIR) + "/toolbar-" + d.name + ".png", &error))
        << error;
    // Checks all three bars, so both a missing bar and a second one left showing fail.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gParts.bars[static_cast<size_t>(i)]->activeSelf(), i == d.layout) << i;
    GameObject* bar = gParts.bars[static_cast<size_t>(d.layout)];
    // The board is framed clear of the strip, so a button outside it would lie over the board.
    const engine::Rect strip =
        RectTransform::Of(bar->transform()->Find("Strip")->gameObject())->worldRect();
    // Holds the buttons already visited, so each new one is compared with those before it and each
    // pair is tested once: 45 pairs for ten buttons.
    std::vector<engine::Rect> rects;
    for (Button* b : bar->GetComponentsInChildren<Button>()) {
        const engine::Rect r = RectTransform::Of(b->gameObject())->worldRect();
        EXPECT_TRUE(r.xMin() >= strip.xMin() - 0.5f && r.xMax() <= strip.xMax() + 0.5f &&
                    r.yMin() >= strip.yMin() - 0.5f && r.yMax() <= strip.yMax() + 0.5f)
            << b->gameObject()->name() << " lies outside the button strip";
        // Needed besides the strip check, because the strip itself could reach past the screen
        // edge and take its buttons with it.
        EXPECT_GE(r.xMin(), -0.5f) << b->gameObject()->name();
        EXPECT_GE(r.yMin(), -0.5f) << b->gameObject()->name();
        EXPECT_LE(r.xMax(), static_cast<float>(d.w) + 0.5f) << b->gameObject()->name();
        EXPECT_LE(r.yMax(), static_cast<float>(d.h) + 0.5f) << b->gameObject()->name();
        // Two rectangles overlap when all four comparisons hold. They are strict, so neighbours
        // that share an edge pass: with r.xMax and o.xMin both 200, o.xMin < r.xMax is false.
        for (const engine::Rect& o : rects)
            EXPECT_FALSE(r.xMin() < o.xMax() && o.xMin() < r.xMax() && r.yMin() < o.yMax() &&
                         o.yMin() < r.yMax())
                << b->gameObject()->name() << " overlaps another button";
        rects.push_back(r);
    }
    // The count guards the loop above, which would pass without a word if buttons were missing
    // from the bar.
    EXPECT_EQ(rects.size(), 10u);  // pause, undo, six tools, fit, hint
    EXPECT_FALSE(gParts.themesPanel->activeSelf());
    // Big enough for a finger: about a tenth of the screen's short side.
    const float shortSide = static_cast<float>(std::min(d.w, d.h));
    const engine::Rect pause =
        RectTransform::Of(bar->transform()->Find("Strip/PauseButton")->gameObject())->worldRect();
    // The limits follow the short side: 97.2 to 172.8 pixels on a 1080 pixel phone, 64.8 to 115.2
    // in the 720 pixel window. The lower one catches a toolbar that shrinks with the canvas, as
    // when 1920 reference units must fit into 1080 pixels.
    EXPECT_GE(pause.height, 0.09f * shortSide) << "buttons shrink with the canvas";
    EXPECT_LE(pause.height, 0.16f * shortSide);
}

// The square a preserve-aspect picture is drawn in, inside its element.
engine::Rect DrawnSquare(const engine::Rect& r) {
    // The shorter side decides: an element of 200 by 80 gives a square of 80, centred, with 60
    // left free on each side. Comparing the whole element instead would report overlaps with its
    // empty margins.
    const float side = std::min(r.width, r.height);
    return engine::Rect(r.center().x - side / 2, r.center().y - side / 2, side, side);
}

// Walks the buttons of the showing bar, then looks closely at the hint badge and the clock.
// Lookups are asserted before they are used, so a missing part ends the test with a message and
// not with a null access.
TEST_P(ToolbarSceneTest, EveryButtonShowsAPictureAndALabelAndTheHintBadgeIsReadable) {
    const Device& d = GetParam();
    GameObject* bar = gParts.bars[static_cast<size_t>(d.layout)];
    const engine::Rect screen(0, 0, static_cast<float>(d.w), static_cast<float>(d.h));
    auto inside = [&](const engine::Rect& r) {
        return r.xMin() >= screen.xMin() - 0.5f && r.yMin() >= screen.yMin() - 0.5f &&
               r.xMax() <= screen.xMax() + 0.5f && r.yMax() <= screen.yMax() + 0.5f;
    };
    for (Button* b : bar->GetComponentsInChildren<Button>()) {
        const std::string name = b->gameObject()->name();
        if (name == "PauseButton") {
            // Its picture is the face PauseButton swaps, over the button's themed ground.
            Transform* face = b->transform()->Find("Icon");
            ASSERT_NE(face, nullptr);
            auto* swap = face->GetComponent<gameplay::PauseButton>();
            ASSERT_NE(swap, nullptr);
            // The game is running at this point, so the face must be the pause sprite and not the
            // one for resuming.
            EXPECT_EQ(face->GetComponent<Image>()->sprite, swap->pauseSprite);
            // A picture in the same colour as its ground could not be seen.
            EXPECT_NE(face->GetComponent<Image>()->color, b->GetComponent<Image>()->color);
            // The picture, label and size checks below are for the other buttons.
            continue;
        }
        Transform* icon = b->transform()->Find("Icon");
        ASSERT_NE(icon, nullptr) << name;
        auto* picture = icon->GetComponent<Image>();
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_NE(picture->sprite, nullptr) << name;
        // Takes the first text found under the button. The hint button also carries a badge, so
        // its label has to be found ahead of any text inside that badge, here and in the badge
        // check further down.
        Text* label = b->GetComponentInChildren<Text>();
        ASSERT_NE(label, nullptr) << name;
        EXPECT_FALSE(label->text.empty()) << name;
        const engine::Rect iconRect =
            DrawnSquare(RectTransform::Of(icon->gameObject())->worldRect());
        const engine::Rect labelRect = RectTransform::Of(label->gameObject())->worldRect();
        EXPECT_FALSE(iconRect.Overlaps(labelRect)) << name << ": picture over the label";
        // Measured on the drawn square, in screen pixels, so a wide but flat element does not pass
        // by its width.
        EXPECT_GE(iconRect.height, 24.f) << name << ": picture too small to recognise";
    }

    // The badge with the hint count: wholly on screen, clear of the button's picture and label.
    Transform* hint = bar->transform()->Find("Strip/HintButton");
    ASSERT_NE(hint, nullptr);
    Transform* badge = hint->Find("Badge");
    ASSERT_NE(badge, nullptr);
    const engine::Rect badgeRect = RectTransform::Of(badge->gameObject())->worldRect();
    // The badge is checked against the screen and not the strip, so it may stand out past the
    // strip's edge.
    EXPECT_TRUE(inside(badgeRect)) << "the badge is cut by the screen edge";
    EXPECT_FALSE(badgeRect.Overlaps(
        DrawnSquare(RectTransform::Of(hint->Find("Icon")->gameObject())->worldRect())));
    EXPECT_FALSE(badgeRect.Overlaps(
        RectTransform::Of(hint->GetComponentInChildren<Text>()->gameObject())->worldRect()));
    EXPECT_GE(badgeRect.height, 30.f);

    // The clock neither covers a button nor runs out of its place with a long game.
    Text* clock = gParts.timerTexts[static_cast<size_t>(d.layout)];
    // No frame runs between setting this text and measuring it, so the game's own timer has no
    // chance to write over it.
    clock->text = "59:59";
    const engine::Rect clockRect =
        RectTransform::Of(gParts.timerObjects[static_cast<size_t>(d.layout)])->worldRect();
    // Both widths are in canvas units, since rect() is the local rectangle. A width from worldRect
    // would be in pixels and would not compare wherever the canvas scale is not 1.
    EXPECT_LE(clock->preferredWidth(), RectTransform::Of(clock->gameObject())->rect().width);
    for (Button* b : bar->GetComponentsInChildren<Button>())
        EXPECT_FALSE(clockRect.Overlaps(RectTransform::Of(b->gameObject())->worldRect()))
            << "the clock covers " << b->gameObject()->name();
}

// Drives the bar through real taps in one sequence, where each step starts from the state the last
// one left: view, themes panel, a theme, a press outside, then pause.
TEST_P(ToolbarSceneTest, ButtonsAnswerTapsAndTheThemesPanelOpensAndCloses) {
    gameplay::GameMenu* menu = gParts.menus[static_cast<size_t>(GetParam().layout)];
    Tap(Centre("ViewButton"));
    EXPECT_EQ(menu->viewState, 1);
    Tap(Centre("ThemesButton"));
    EXPECT_TRUE(gParts.themesPanel->activeSelf());
    // A theme button sets the background behind the board.
    GameObject* first =
        gParts.themesPanel->transform()->Find("Backgrounds")->GetChild(0)->gameObject();
    // The button's place is read after the panel has opened and had its frames, so it is the place
    // the player would touch.
    Tap(RectTransform::Of(first)->worldRect().center());
    GameObject* bg = GameObject::FindWithTag("Background");
    ASSERT_NE(bg, nullptr);
    EXPECT_NE(bg->GetComponent<SpriteRenderer>()->sprite, nullptr);
    std::string error;
    ASSERT_TRUE(Platform::Screenshot(
        std::string(TESSELLAR_BINARY_DIR) + "/toolbar-themes-" + GetParam().name + ".png", &error))
        << error;
    // A press on the board closes it.
    Tap({static_cast<float>(GetParam().w) * 0.2f, static_cast<float>(GetParam().h) * 0.3f});
    // The tap was at 20% of the width and 30% of the height, which is (216, 720) on the portrait
    // phone. The point has to stay clear of the panel and the bar in every layout, so moving
    // either may call for another point.
    EXPECT_FALSE(gParts.themesPanel->activeSelf());
    Tap(Centre("PauseButton"));
    EXPECT_EQ(Time::timeScale, 0);
    // timeScale is static and would stay at zero after this test's last tap.
    Time::timeScale = 1;
}

// A two-piece board beside the toolbar, with both pieces loose where they were cut.
board::PuzzleController* TwoPieceBoard() {
    // Builds a board by hand. With 100 pixels to a unit and the pivot in the top left corner, each
    // piece is one unit square: piece 1 sits at x = 1 and covers x from 1 to 2 and y from -1 to 0.
    GameObject* root = GameObject::Create("Puzzle_Undo_2x1");
    auto tex = std::make_shared<Texture2D>(100, 100);
    for (int c = 0; c < 2; ++c) {
        GameObject* piece =
            GameObject::Create("piece_" + std::to_string(c) + "x0", root->transform());
        // Each piece lies a little nearer to the camera at z = -10 than the one before: -0.001,
        // then -0.002.
        piece->transform()->setPosition({static_cast<float>(c), 0, -0.001f * (c + 1)});
        piece->AddComponent<SpriteRenderer>()->sprite =
            Sprite::Create(tex, engine::Rect(0, 0, 100, 100), {0, 1}, 100);
    }
    auto* pc = root->AddComponent<board::PuzzleController>();
    pc->Prepare();
    // Indices into the controller's pieces. They are set after Prepare and before the ungrouped
    // list is made, so that both pieces count as loose.
    pc->movedPieces = {0, 1};
    pc->CreateUngroupedPiecesList();
    return pc;
}

// Follows one move through its life: nothing to undo, a move made, an undo refused while paused,
// then the undo itself. Positions are compared with those recorded on the way, so the test does
// not depend on where the pieces start.
TEST_P(ToolbarSceneTest, UndoIsGreyedUntilThereIsAMoveToTakeBackAndThenTakesItBack) {
    board::PuzzleController* pc = TwoPieceBoard();
    Button* undo = gParts.undoButtons[static_cast<size_t>(GetParam().layout)];
    ASSERT_NE(undo, nullptr);
    auto* icon = undo->transform()->Find("Icon")->GetComponent<Image>();
    // The alpha the picture is drawn with: its own and the button's group's.
    auto drawnAlpha = [icon] { return icon->color.a * CanvasGroup::AlphaAt(icon->gameObject()); };
    // The board was made after the scene had started, so the toolbar gets two frames to take
    // notice of it.
    Platform::RunFrames(2);
    EXPECT_FALSE(undo->interactable()) << "nothing to undo yet";
    EXPECT_LT(drawnAlpha(), 0.5f);

    // A move of piece 1 away from where it lay.
    const Vector3 start = pc->pieces[1]->transform->position();
    // Press, drag and release, in world units. The press at (1.5, -0.5) is the centre of piece 1,
    // and the third call repeats the last place with the pointer up.
    pc->ProcessPuzzle({1.5f, -0.5f, 0}, true, 0);
    pc->ProcessPuzzle({-2.5f, 3.5f, 0}, true, 0);
    pc->ProcessPuzzle({-2.5f, 3.5f, 0}, false, 0);
    const Vector3 moved = pc->pieces[1]->transform->position();
    // The pointer travels (-4, 4), about 5.66 units, so 3 leaves room for small corrections.
    // Without a real move the undo checks below would prove nothing.
    ASSERT_GT((moved - start).magnitude(), 3.f);
    Platform::RunFrames(1);
    EXPECT_TRUE(undo->interactable());
    EXPECT_FLOAT_EQ(drawnAlpha(), 1);

    // Paused, it is greyed and a tap takes nothing back.
    Tap(Centre("PauseButton"));
    ASSERT_EQ(Time::timeScale, 0);
    EXPECT_FALSE(undo->interactable());
    Tap(Centre("UndoButton"));
    // The piece has to be where the drag left it. The comparison is with moved and not start, so
    // an undo that slipped through the pause would show.
    EXPECT_LT((pc->pieces[1]->transform->position() - moved).magnitude(), 1e-4f);
    // Resumes by hand: time runs again, and the game canvas is shown before the next tap on its
    // toolbar.
    Time::timeScale = 1;
    gameplay::GenerateUIController::Instance()->ShowCanvas("Game");

    // One frame lets the button see that the pause is over. Until then it is still greyed and
    // would ignore the tap.
    Platform::RunFrames(1);
    Tap(Centre("UndoButton"));
    EXPECT_LT((pc->pieces[1]->transform->position() - start).magnitude(), 1e-4f);
    EXPECT_FALSE(undo->interactable()) << "the only move was taken back";
    std::string error;
    ASSERT_TRUE(Platform::Screenshot(
        std::string(TESSELLAR_BINARY_DIR) + "/toolbar-undone-" + GetParam().name + ".png", &error))
        << error;
}

// Grid, Edge and View show whether they are on, on the toolbar of every layout, whichever
// toolbar or part of the game changed the state.
TEST_P(ToolbarSceneTest, TheGridEdgeAndViewButtonsShowWhetherTheyAreOn) {
    const size_t layout = static_cast<size_t>(GetParam().layout);
    GameObject* root = GameObject::Create("Puzzle");
    root->setTag("Puzzle_Main");
    auto* grid = root->AddComponent<board::GridController>();
    auto* board = root->AddComponent<board::PuzzleController>();
    // This board skips Prepare: its single piece is entered by hand and marked loose through index
    // 0. Its renderer is kept because the edge check switches it off and on.
    GameObject* pieceObj = GameObject::Create("Piece", root->transform());
    auto* pieceRenderer = pieceObj->AddComponent<SpriteRenderer>();
    board->pieces.push_back(std::make_shared<board::PuzzlePiece>(pieceObj->transform(), nullptr));
    board->movedPieces = {0};
    // The puzzle appears after the toolbars were built, so they need a frame to find it before the
    // colours are read.
    Platform::Step();

    GameObject* bar = gParts.bars[layout];
    // Reads the button's colour anew on each call, so a value taken after a tap is never an old
    // one.
    auto ground = [&](const char* button) {
        return bar->transform()->Find(std::string("Strip/") + button)->GetComponent<Image>()->color;
    };
    auto caption = [&](const char* button) {
        return bar->transform()
            ->Find(std::string("Strip/") + button + "/Caption")
            ->GetComponent<Text>()
            ->text;
    };
    // The shuffle button serves as the example of a button that is off. Comparing with it keeps
    // the test free of fixed colours, so a change of theme does not break it.
    const Color off = ground("ShuffleButton");
    for (const char* b : {"GridButton", "BorderButton", "ViewButton"})
        EXPECT_EQ(ground(b), off) << b << " looks on before it is used";

    Tap(Centre("GridButton"));
    EXPECT_TRUE(grid->click);
    EXPECT_NE(ground("GridButton"), off);
    Tap(Centre("GridButton"));
    EXPECT_EQ(ground("GridButton"), off);

    pieceRenderer->setEnabled(false);  // the tray hides the inner pieces
    Platform::Step();
    // Nobody tapped this button: it lights up because a piece is hidden, which proves that it
    // follows the board and not its own clicks.
    EXPECT_NE(ground("BorderButton"), off);
    pieceRenderer->setEnabled(true);
    Platform::Step();
    EXPECT_EQ(ground("BorderButton"), off);

    // The captions after the first, second and third tap. The third returns to the plain view.
    const std::vector<std::string> looks{"Shade", "Full", "View"};
    for (const std::string& look : looks) {
        Tap(Centre("ViewButton"));
        EXPECT_EQ(caption("ViewButton"), look);
        // Both sides are truth values: the ground must equal the off colour for "View" and must
        // differ for "Shade" and "Full".
        EXPECT_EQ(ground("ViewButton") == off, look == "View") << look;
    }
    Tap(Centre("ViewButton"));
    // The fourth tap starts the round again, so the state is 1. It is checked in the menus of the
    // hidden bars too, as a player who turns the device moves on to one of them.
    for (size_t other = 0; other < 3; ++other)
        EXPECT_EQ(gParts.menus[other]->viewState, 1) << "toolbar " << other;
}

// The bar behind the tray lies between the board and the tray's pieces, whichever colour the
// player picks: a tray piece shows its own colour on it, a board piece under it is tinted.
TEST_P(ToolbarSceneTest, TheTrayBarLiesUnderTheTrayPiecesInEveryColour) {
    // Puts a red square in the tray and a green one on the board, both behind or before the same
    // bar on screen, and reads one pixel of each after every colour change. Pixels are the only
    // proof of the drawing order here.
    const int layout = GetParam().layout;
    Image* bar = gParts.bottoms[static_cast<size_t>(layout)];
    ASSERT_NE(bar, nullptr);
    Camera* cam = Camera::main();
    const engine::Rect r = RectTransform::Of(bar->gameObject())->worldRect();
    // Both points lie on the bar's middle line, at 30% and 70% of its width, so that neither
    // square hides the other.
    const Vector2 onTray(r.xMin() + r.width * 0.3f, r.center().y);
    const Vector2 onBoard(r.xMin() + r.width * 0.7f, r.center().y);
    auto square = [&](Vector2 at, Color colour, bool inTray) {
        auto tex = std::make_shared<Texture2D>(8, 8);
        // One colour for each of the 8 by 8 pixels. At 8 pixels to a unit the sprite is one world
        // unit wide.
        tex->SetPixels32(std::vector<Color32>(64, colour.ToColor32()));
        tex->Apply();
        GameObject* go = GameObject::Create(inTray ? "TrayPiece" : "BoardPiece");
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->sprite = Sprite::Create(tex, engine::Rect(0, 0, 8, 8), {0.5f, 0.5f}, 8);
        // The scene puts the camera at z = -10, so a distance of 10 lands on the board's plane at
        // z = 0.
        const Vector3 w = cam->ScreenToWorldPoint({at.x, at.y, 10});
        if (inTray) {
            // As the tray holds its pieces: under the camera, one unit before the board.
            go->transform()->SetParent(cam->transform(), false);
            // The place is relative to the camera, so the camera's own x and y are taken off.
            // Local z 9 below a camera at -10 is world z -1.
            go->transform()->setLocalPosition(
                {w.x - cam->transform()->position().x, w.y - cam->transform()->position().y, 9});
            sr->sortingLayerName = "Foreground";
        } else {
            go->transform()->setPosition({w.x, w.y, -0.01f});
        }
    };
    square(onTray, Color(1, 0, 0, 1), true);
    square(onBoard, Color(0, 1, 0, 1), false);
    std::vector<GameObject*> swatches;
    for (Transform* t : gParts.themesPanel->transform()->Find("BottomColors")->children())
        swatches.push_back(t->gameObject());
    ASSERT_FALSE(swatches.empty());
    for (GameObject* swatch : swatches) {
        // The swatch shows the colour it stands for, so it also gives the expected colour of the
        // bar.
        const Color c = swatch->GetComponent<Image>()->color;
        SCOPED_TRACE(::testing::Message() << "bar colour " << c.r << " " << c.g << " " << c.b);
        // Called directly and not tapped, so the themes panel stays closed and cannot cover the
        // pixels that are read.
        gParts.menus[static_cast<size_t>(layout)]->ChangeColorBottom(swatch);
        Platform::RunFrames(2);
        auto shot = Platform::CaptureScreen();
        ASSERT_NE(shot, nullptr);
        const Color tray = shot->GetPixel(static_cast<int>(onTray.x), static_cast<int>(onTray.y));
        // Pure red must come through unmixed. Any share of the bar over the piece would pull red
        // down or green up in at least some of the colours.
        EXPECT_NEAR(tray.r, 1, 0.02f);
        EXPECT_NEAR(tray.g, 0, 0.02f);
        const Color board =
            shot->GetPixel(static_cast<int>(onBoard.x), static_cast<int>(onBoard.y));
        // The piece under the bar has green 1, so the part the bar lets through is 1 - a. A bar
        // with green 0.2 and alpha 0.5 gives 0.1 + 0.5 = 0.6, and an opaque one gives its own
        // green.
        const float expect = c.g * c.a + (1 - c.a);  // the bar blended over green
        EXPECT_NEAR(board.g, expect, 0.03f);
    }
}

// The window shares layout 2 with the tablet but has less than half its pixel density and height,
// so sizes that hold on one alone are found out.
INSTANTIATE_TEST_SUITE_P(Devices, ToolbarSceneTest,
                         ::testing::Values(Device{"portrait-phone", 1080, 2400, 400, 0},
                                           Device{"landscape-phone", 2400, 1080, 400, 1},
                                           Device{"landscape-tablet", 2048, 1536, 264, 2},
                                           Device{"desktop-window", 1280, 720, 96, 2}),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores, so
                             // "portrait-phone" becomes "portrait_phone". The screenshots keep the
                             // name with its hyphen.
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
}  // namespace scenes
