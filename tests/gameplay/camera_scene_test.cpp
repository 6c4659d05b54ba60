// The game scene's camera as a player meets it on the four devices: a double tap zooms in and
// back, the wheel zooms about the pointer (and scrolls the tray over its strip), the Fit button
// brings the whole board back, and turning the device or resuming a game on another screen
// leaves no loose piece out of reach. With TESSELLAR_SCREENS_DIR set, the zoomed and turned
// frames are written there as PNG files to look at.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "board/puzzle_move_controller.h"
#include "e2e_fixture.h"
#include "engine/core/bounds.h"
#include "engine/render/sprite_renderer.h"
#include "gameplay/camera_controller.h"

namespace gameplay::e2e {
namespace {

struct Player {
    const char* name;
    Device device;
    bool touch;
};
const Player kDevices[] = {{"portrait_phone", kPortraitPhone, true},
                           {"landscape_phone", kLandscapePhone, true},
                           {"tablet", kLandscapeTablet, true},
                           {"desktop", {1280, 720, 96}, false}};

class CameraSceneTest : public GameSceneTest {
  protected:
    void OpenOn(const Player& s) {
        std::string error;
        ASSERT_TRUE(engine::Platform::Init(DeviceOptions(s.device, s.touch), &error)) << error;
        engine::SceneManager::LoadSceneImmediate(scenes::kTestSceneName);
        Frames(3);
    }
    // Plays `game` once on each device, in a new game of six pieces, all in the tray (the board
    // itself is bare).
    template <class Game>
    void OnEveryDevice(Game game) {
        for (const Player& s : kDevices) {
            SCOPED_TRACE(s.name);
            OpenOn(s);
            board::PuzzleController* pc = SetUpGame(6, false);
            ASSERT_NE(pc, nullptr);
            auto* controller = Cam()->GetComponent<gameplay::CameraController>();
            ASSERT_NE(controller, nullptr);
            game(s, pc, Cam(), controller);
            Quit();
        }
    }
    static void Shot(const std::string& what) {
        const char* dir = std::getenv("TESSELLAR_SCREENS_DIR");
        if (!dir || !*dir) return;
        std::string error;
        EXPECT_TRUE(
            engine::Platform::Screenshot(std::string(dir) + "/camera_" + what + ".png", &error))
            << error;
    }
    // Two taps, or two clicks with a mouse, on the same spot.
    static void DoubleTap(Vector2 at, bool touch) {
        for (int i = 0; i < 2; ++i) {
            if (touch) {
                Tap(at);
            } else {
                engine::HeadlessInput::PressMouse(at);
                engine::Platform::Step();
                engine::HeadlessInput::ReleaseMouse(at, 0);
                engine::Platform::Step();
            }
        }
        Frames(2);
    }
    static void Wheel(Vector2 at, float notches) {
        engine::HeadlessInput::MoveMouse(at);
        engine::HeadlessInput::Scroll({0, notches});
        engine::Platform::Step();
    }
    // Every loose piece that is shown lies in the tray or has its centre on the screen.
    static void ExpectLoosePiecesReachable(const board::PuzzleController& pc) {
        for (int id : pc.movedPieces) {
            const board::PuzzlePiece& p = *pc.pieces[static_cast<size_t>(id)];
            if (!board::RendererEnabled(p) || Parked(pc, id)) continue;
            EXPECT_TRUE(OnScreen(ScreenOf(CenterOfPiece(p)), 0))
                << "piece " << id << " at " << CenterOfPiece(p).x << ", " << CenterOfPiece(p).y;
        }
    }
    // The whole board (its guide picture) lies on screen and clear of the toolbar on screen:
    // its button strip and the tray's bar. A board centred on the screen lay partly under the
    // tray's bar where the bar is wider than the strip.
    static void ExpectBoardFramedClearOfTheBars() {
        engine::GameObject* guide = engine::GameObject::FindWithTag("Puzzle_Background");
        ASSERT_NE(guide, nullptr);
        const engine::Bounds b = guide->GetComponent<engine::SpriteRenderer>()->bounds();
        const Vector2 lo = ScreenOf(b.min()), hi = ScreenOf(b.max());
        const engine::Rect board(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
        EXPECT_TRUE(OnScreen({board.xMin(), board.yMin()}, -0.5f) &&
                    OnScreen({board.xMax(), board.yMax()}, -0.5f))
            << "board " << board.xMin() << ".." << board.xMax() << " x " << board.yMin() << ".."
            << board.yMax();
        int bars = 0;
        for (const char* name : {"ToolBar", "ToolBarHorizontal", "ToolBarHorizontalTablet"}) {
            engine::GameObject* bar = engine::GameObject::Find(std::string("Game/") + name);
            if (!bar || !bar->activeInHierarchy()) continue;
            ++bars;
            for (const char* part : {"Strip", "Bottom"}) {
                const engine::Rect r =
                    engine::RectTransform::Of(bar->transform()->Find(part)->gameObject())
                        ->worldRect();
                const float overX =
                    std::min(r.xMax(), board.xMax()) - std::max(r.xMin(), board.xMin());
                const float overY =
                    std::min(r.yMax(), board.yMax()) - std::max(r.yMin(), board.yMin());
                EXPECT_FALSE(overX > 0.5f && overY > 0.5f)
                    << name << "/" << part << " covers " << overX << " x " << overY
                    << " px of the board";
            }
        }
        EXPECT_EQ(bars, 1);
    }
};

TEST_F(CameraSceneTest, ZoomAndFitOnEveryDevice) {
    OnEveryDevice([&](const Player& s, board::PuzzleController* pc, engine::Camera* cam,
                      gameplay::CameraController*) {
        ExpectBoardFramedClearOfTheBars();
        const float framed = cam->orthographicSize;
        const Vector3 home = cam->transform()->position();
        // The middle of the board, where no piece lies yet (all are in the tray).
        const Vector2 middle = ScreenOf(pc->transform()->position());

        // A double tap closes in on the spot, never past a positive size; another goes back.
        DoubleTap(middle, s.touch);
        EXPECT_LT(cam->orthographicSize, framed * 0.9f);
        EXPECT_GT(cam->orthographicSize, 0);
        Frames(20);  // past the double tap's 0.3 s
        DoubleTap(middle, s.touch);
        EXPECT_FLOAT_EQ(cam->orthographicSize, framed);

        // The wheel zooms about the pointer: the board point under it stays there.
        const Vector2 aside = middle + Vector2(engine::Screen::width * 0.08f, 0);
        const Vector3 under = cam->ScreenToWorldPoint(Vector3(aside.x, aside.y, 0));
        Wheel(aside, 3);
        EXPECT_LT(cam->orthographicSize, framed * 0.7f);
        const Vector3 still = cam->ScreenToWorldPoint(Vector3(aside.x, aside.y, 0));
        EXPECT_NEAR(still.x, under.x, framed * 1e-3f);
        EXPECT_NEAR(still.y, under.y, framed * 1e-3f);
        Frames(2);
        Shot(std::string("wheel_") + s.name);

        // Over the tray's strip the wheel scrolls the row (when it runs past the screen) and
        // leaves the zoom.
        const float zoomed = cam->orthographicSize;
        const bool portrait = engine::Screen::width < engine::Screen::height;
        auto along = [&](int id) {
            const Vector2 q = ScreenOf(CenterOfPiece(*pc->pieces[static_cast<size_t>(id)]));
            return portrait ? q.x : q.y;
        };
        bool overflows = false;
        for (int id : pc->parkedPieces)
            overflows = overflows ||
                        !OnScreen(ScreenOf(CenterOfPiece(*pc->pieces[static_cast<size_t>(id)])), 0);
        const int first = pc->parkedPieces.front();
        const float before = along(first);
        Wheel(ScreenOf(CenterOfPiece(*pc->pieces[static_cast<size_t>(first)])), -1);
        Frames(2);
        EXPECT_FLOAT_EQ(cam->orthographicSize, zoomed);
        if (overflows) {
            EXPECT_NE(along(first), before) << "the row scrolled";
        }

        // Fit: the whole board again, as framed.
        TapUi("FitButton");  // the one of the layout on screen
        Frames(25);          // the 0.3 s glide
        EXPECT_FLOAT_EQ(cam->orthographicSize, framed);
        EXPECT_NEAR(cam->transform()->position().x, home.x, 1e-4f);
        EXPECT_NEAR(cam->transform()->position().y, home.y, 1e-4f);
        ExpectBoardFramedClearOfTheBars();

        // Two fingers spread by a quarter of the screen's height: a quarter closer, whatever the
        // board's size in the world.
        if (s.touch) {
            const float h = static_cast<float>(engine::Screen::height);
            const Vector2 c = middle;
            engine::HeadlessInput::TouchBegin(0, c - Vector2(0, 0.05f * h));
            engine::HeadlessInput::TouchBegin(1, c + Vector2(0, 0.05f * h));
            engine::Platform::Step();
            for (int i = 1; i <= 5; ++i) {
                const float half = (0.05f + 0.125f * static_cast<float>(i) / 5.f) * h;
                engine::HeadlessInput::TouchMove(0, c - Vector2(0, half));
                engine::HeadlessInput::TouchMove(1, c + Vector2(0, half));
                engine::Platform::Step();
            }
            EXPECT_NEAR(cam->orthographicSize, 0.75f * framed, 0.02f * framed);
            engine::HeadlessInput::TouchEnd(0, c - Vector2(0, 0.175f * h));
            engine::HeadlessInput::TouchEnd(1, c + Vector2(0, 0.175f * h));
            Frames(2);
        }
    });
}

// However far the player pans, at the framing or zoomed in as close as the camera goes, the board
// keeps a good part of the view (or of itself, when smaller) across and up: half, less what the
// framing sets the camera off the board's middle to clear the bars. Every corner of it can be
// brought into view. A pan box in world
// units made for one framing let a landscape view (framed at a size of about 3) go some 20 units
// off, where the board was lost.
TEST_F(CameraSceneTest, PanningNeverLosesTheBoardAndReachesEveryCorner) {
    struct Corner {
        const char* name;
        Vector2 way;  // the way the camera is pushed
    };
    const Corner corners[] = {{"top left", {-1, 1}},
                              {"top right", {1, 1}},
                              {"bottom left", {-1, -1}},
                              {"bottom right", {1, -1}}};
    OnEveryDevice([&](const Player& s, board::PuzzleController* pc, engine::Camera* cam,
                      gameplay::CameraController* controller) {
        const engine::Bounds board = pc->puzzleBounds;
        const Vector2 middle = ScreenOf(board.center);
        // Across and up, how much the board and the view overlap, as a share of the shorter of
        // the two (1: the whole board in view, or the view all board).
        auto shown = [&] {
            const Vector3 lo = cam->ScreenToWorldPoint(Vector3(0, 0, 0));
            const Vector3 hi =
                cam->ScreenToWorldPoint(Vector3(static_cast<float>(engine::Screen::width),
                                                static_cast<float>(engine::Screen::height), 0));
            const float x = std::min(hi.x, board.max().x) - std::max(lo.x, board.min().x);
            const float y = std::min(hi.y, board.max().y) - std::max(lo.y, board.min().y);
            return Vector2(x / std::min(hi.x - lo.x, board.size().x),
                           y / std::min(hi.y - lo.y, board.size().y));
        };
        auto push = [&](Vector2 way) {
            controller->MoveCameraWithinLimits(way.x * 1000, way.y * 1000);
            Frames(1);
        };

        // Long swipes across the screen, the way a player pans: the board follows, and stays.
        const Vector3 home = cam->transform()->position();
        const Vector2 swipe(engine::Screen::width * 0.3f, engine::Screen::height * 0.2f);
        for (int i = 0; i < 3; ++i) {
            if (s.touch)
                engine::HeadlessInput::DragTouch(0, middle, middle + swipe);
            else
                engine::HeadlessInput::DragMouse(middle, middle + swipe);
            Frames(20);  // no double tap
        }
        EXPECT_LT(cam->transform()->position().x, home.x - 0.01f) << "the swipes panned";
        EXPECT_GE(shown().x, 0.25f);
        EXPECT_GE(shown().y, 0.25f);

        for (const bool closest : {false, true}) {
            SCOPED_TRACE(closest ? "zoomed in" : "as framed");
            controller->ReturnCamera(true);
            Frames(25);  // past any double tap
            if (closest) {
                DoubleTap(middle, s.touch);
                ASSERT_FLOAT_EQ(cam->orthographicSize, controller->ClosestSize());
            }
            for (const Corner& c : corners) {
                SCOPED_TRACE(c.name);
                push(c.way);
                EXPECT_GE(shown().x, 0.25f);
                EXPECT_GE(shown().y, 0.25f);
                const Vector3 corner(c.way.x > 0 ? board.max().x : board.min().x,
                                     c.way.y > 0 ? board.max().y : board.min().y, 0);
                EXPECT_TRUE(OnScreen(ScreenOf(corner), 0));
                if (closest && c.way.x < 0 && c.way.y > 0)
                    Shot(std::string("panned_to_the_top_left_") + s.name);
            }
        }
    });
}

// Pieces laid where one view shows them and the other does not: above and below the board in
// portrait (a landscape view is short), beside it in landscape (a portrait view is narrow). A
// turn, and resuming a portrait game on a landscape screen, once left them beyond the view.
TEST_F(CameraSceneTest, AfterATurnEveryLoosePieceIsInViewOrInTheTray) {
    OpenOn(kDevices[0]);
    board::PuzzleController* pc = SetUpGame(24, false);
    ASSERT_NE(pc, nullptr);
    const std::string name = pc->gameObject()->name();
    auto layOut = [&](std::initializer_list<Vector2> spots) {
        for (const Vector2 f : spots) {
            const Vector3 at = Cam()->ScreenToWorldPoint(
                Vector3(engine::Screen::width * f.x, engine::Screen::height * f.y, 0));
            bool laid = false;
            for (int id : std::vector<int>(pc->parkedPieces)) {
                const Vector2 q = ScreenOf(CenterOfPiece(*pc->pieces[static_cast<size_t>(id)]));
                if (OnScreen(q, 60) && DragPieceTo(*pc, id, at)) {
                    laid = true;
                    break;
                }
            }
            ASSERT_TRUE(laid);
        }
        Frames(20);
    };
    layOut({{0.3f, 0.8f}, {0.7f, 0.76f}, {0.5f, 0.22f}});
    ExpectLoosePiecesReachable(*pc);
    const size_t onBoard = pc->movedPieces.size() - pc->parkedPieces.size();
    ASSERT_GE(onBoard, 3u);

    // Saved in portrait, resumed on a landscape screen.
    Quit();
    engine::Prefs::SetString("StartGame", name);
    OpenOn(kDevices[1]);
    for (int i = 0; i < 300 && !(Controller() && Controller()->enabled() && Board()); ++i)
        Frames(1);
    Frames(30);
    pc = Board();
    ASSERT_NE(pc, nullptr);
    ASSERT_EQ(pc->gameObject()->name(), name);
    {
        SCOPED_TRACE("resumed in landscape");
        ExpectLoosePiecesReachable(*pc);
    }
    Shot("resumed_landscape");

    // Laid beside the board in landscape, then the phone turns upright.
    layOut({{0.1f, 0.5f}, {0.78f, 0.3f}});
    engine::Platform::SetScreenSize(kPortraitPhone.width, kPortraitPhone.height);
    Frames(30);
    {
        SCOPED_TRACE("turned to portrait");
        ExpectLoosePiecesReachable(*pc);
    }
    Shot("turned_portrait");
}

}  // namespace
}  // namespace gameplay::e2e
