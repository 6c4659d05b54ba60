#pragma once
// End-to-end runs of the game scene "TestScene" on the headless platform with scripted touches,
// or a mouse alone on a desktop window: a fresh data directory with a demo picture under "Path",
// a phone-, tablet- or window-sized screen, and helpers that find UI elements and pieces on the
// screen and move a finger (or the mouse) the way a player would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/scene_list.h"
#include "board/board_random.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_piece.h"
#include "content/demo_pictures.h"
#include "content/money_manager.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/prefs.h"
#include "engine/platform/headless_input.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/carousel.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/toggle.h"
#include "gameplay/game_controller.h"
#include "scenes/test_scene.h"
#include "server/local_server.h"
#include "tests/support/engine_reset.h"
#include "tests/support/game_statics.h"
#include "tests/support/temp_data_dir.h"

namespace gameplay::e2e {

using engine::Vector2;
using engine::Vector3;

struct Device {
    int width;
    int height;
    float dpi;
    bool touch = true;  // false: a desktop window played with a mouse only
};
inline constexpr Device kPortraitPhone{1080, 2400, 400};
inline constexpr Device kLandscapePhone{2400, 1080, 400};
inline constexpr Device kLandscapeTablet{2048, 1536, 264};
inline constexpr Device kDesktopWindow{1280, 720, 96, false};

class GameSceneTest : public testsupport::EngineTest {
  protected:
    // Every run cuts, scatters and deals the same. TESSELLAR_CLOCK_SEED in the environment
    // replaces this seed, so scripts/seed_sweep can play the same runs under many seeds.
    static constexpr int kClockSeed = 123;

    void SetUp() override {
        EngineTest::SetUp();
        engine::Log::SetEcho(false);
        mouse_ = false;
        // The same cut, scatter and tray order on every run.
        const char* seed = std::getenv("TESSELLAR_CLOCK_SEED");
        if (!seed || !*seed) board::PinClockSeed(kClockSeed);

        const std::string picture = dataDir_ / "picture.png";
        auto tex = content::MakeDemoPicture(1200, 800, content::DemoPattern::Mixed, 5, "picture");
        ASSERT_TRUE(engine::Files::WriteAllBytes(picture, tex->EncodeToPNG()));
        engine::Prefs::SetString("Path", "file://" + picture);
        app::RegisterScenes();
    }
    void TearDown() override {
        board::PinClockSeed(std::nullopt);
        if (engine::Platform::initialized()) engine::Platform::Shutdown();
        EngineTest::TearDown();
        engine::Log::SetEcho(true);
    }

    // The headless platform of a device. Unless drawAllFrames, a frame is rasterised only when
    // a screenshot reads it: the games look at their pieces, not their pixels, and drawing
    // phone-sized frames in software is most of their time (under the sanitizers above all).
    // drawAllFrames: every frame is drawn (for runs that look at what frames present).
    static engine::PlatformOptions DeviceOptions(const Device& d, bool touchScreen,
                                                 bool drawAllFrames = false) {
        engine::PlatformOptions o;
        o.backend = engine::BackendKind::Headless;
        o.width = d.width;
        o.height = d.height;
        o.dpi = d.dpi;
        o.touchScreen = touchScreen;
        o.drawOnlyForCaptures = !drawAllFrames;
        return o;
    }
    // Opens the platform on a device (a touch screen unless the device or the caller says
    // otherwise: then the fixture's pointer is the mouse) and loads the game scene.
    void Open(const Device& d, bool touchScreen = true, bool drawAllFrames = false) {
        const engine::PlatformOptions o = DeviceOptions(d, d.touch && touchScreen, drawAllFrames);
        mouse_ = !o.touchScreen;
        std::string error;
        ASSERT_TRUE(engine::Platform::Init(o, &error)) << error;
        engine::SceneManager::LoadSceneImmediate(scenes::kTestSceneName);
        Frames(3);
    }
    // What an application quit does, then a fresh world (the next launch).
    void Quit() {
        engine::Platform::Shutdown();
        testsupport::ResetEngine();
        engine::Prefs::Reload();
    }

    static void Frames(int n) { engine::Platform::RunFrames(n); }

    // The player's pointer: the first finger on a touch screen, the left mouse button on a
    // desktop window (which is over the spot before it presses).
    static void Press(Vector2 at) {
        if (mouse_) {
            engine::HeadlessInput::MoveMouse(at);
            engine::HeadlessInput::PressMouse(at);
        } else {
            engine::HeadlessInput::TouchBegin(0, at);
        }
    }
    static void MoveTo(Vector2 at) {
        if (mouse_)
            engine::HeadlessInput::MoveMouse(at);
        else
            engine::HeadlessInput::TouchMove(0, at);
    }
    static void Release(Vector2 at) {
        if (mouse_)
            engine::HeadlessInput::ReleaseMouse(at, 0);
        else
            engine::HeadlessInput::TouchEnd(0, at);
    }
    // Writes the frame as <what>_<device>.png into the folder TESSELLAR_SCREENS_DIR names, for
    // looking at; nothing when it is not set.
    static void ShotIfAsked(const std::string& what, const std::string& device) {
        const char* dir = std::getenv("TESSELLAR_SCREENS_DIR");
        if (!dir || !*dir) return;
        const std::string path = std::string(dir) + "/" + what + "_" + device + ".png";
        std::string error;
        EXPECT_TRUE(engine::Platform::Screenshot(path, &error)) << error;
    }
    // On the set-up screen: swipe the carousel to the panel of `pieces`, set the rotation
    // switch, tap Start, and wait for the puzzle.
    board::PuzzleController* SetUpGame(int pieces, bool rotation) {
        engine::GameObject* carouselObj = Ui("PieceCounts");
        if (!carouselObj) return nullptr;
        auto* carousel = carouselObj->GetComponent<engine::Carousel>();
        const int wanted = pieces == 6 ? 0 : pieces == 24 ? 1 : pieces == 35 ? 2 : 3;
        for (int guard = 0; guard < 8 && carousel->currentIndex() != wanted; ++guard) {
            // One slow swipe of a panel's width, held still before lifting so it does not fling.
            const Vector2 from = CenterOf(carouselObj);
            engine::Transform* content = Ui("PieceCounts/Content")->transform();
            const float spacing = CenterOf(content->GetChild(1)->gameObject()).x -
                                  CenterOf(content->GetChild(0)->gameObject()).x;
            const float step = (carousel->currentIndex() < wanted ? -1.f : 1.f) * spacing;
            Press(from);
            engine::Platform::Step();
            for (int i = 1; i <= 20; ++i) {
                MoveTo(from + Vector2(step * i / 20.f, 0));
                engine::Platform::Step();
            }
            Frames(6);
            Release(from + Vector2(step, 0));
            Frames(60);
        }
        EXPECT_EQ(carousel->currentIndex(), wanted);

        auto* toggle = Ui("RotationToggle")->GetComponent<engine::Toggle>();
        if (toggle->isOn() != rotation) TapUi("RotationToggle");
        EXPECT_EQ(toggle->isOn(), rotation);
        TapUi("StartButton");
        for (int i = 0; i < 300 && !(Controller() && Controller()->enabled() && Board()); ++i)
            Frames(1);
        Frames(30);  // the tray fills and the camera settles
        return Board();
    }

    int GuestCoins() {
        auto text = engine::Files::ReadAllText(engine::Files::persistentDataPath() + "/velmor.css");
        if (!text) return -1;
        const engine::Json doc = engine::Json::parse(*text, nullptr, false);
        return doc.is_object() && doc.contains("money") ? doc["money"].get<int>() : -1;
    }

    static engine::GameObject* Ui(const std::string& path) {
        engine::GameObject* go = engine::GameObject::Find(path);
        EXPECT_NE(go, nullptr) << path;
        return go;
    }
    static Vector2 CenterOf(engine::GameObject* go) {
        const engine::Rect r = engine::RectTransform::Of(go)->worldRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    static void Tap(Vector2 at) {
        Press(at);
        engine::Platform::Step();
        Release(at);
        engine::Platform::Step();
    }
    static void TapUi(const std::string& path) {
        if (engine::GameObject* go = Ui(path)) Tap(CenterOf(go));
    }

    static gameplay::GameController* Controller() {
        return engine::GameObject::FindObjectOfType<gameplay::GameController>(true);
    }
    static board::PuzzleController* Board() {
        engine::GameObject* root = engine::GameObject::FindWithTag("Puzzle_Main");
        return root ? root->GetComponent<board::PuzzleController>() : nullptr;
    }
    static engine::Camera* Cam() { return engine::Camera::main(); }
    static Vector2 ScreenOf(Vector3 world) {
        const Vector3 s = Cam()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    static bool OnScreen(Vector2 p, float margin) {
        return p.x > margin && p.y > margin && p.x < engine::Screen::width - margin &&
               p.y < engine::Screen::height - margin;
    }
    static bool Loose(const board::PuzzleController& pc, int id) {
        return std::find(pc.movedPieces.begin(), pc.movedPieces.end(), id) != pc.movedPieces.end();
    }
    static bool Parked(const board::PuzzleController& pc, int id) {
        return std::find(pc.parkedPieces.begin(), pc.parkedPieces.end(), id) !=
               pc.parkedPieces.end();
    }
    static Vector3 CenterOfPiece(const board::PuzzlePiece& p) {
        return board::PieceBounds(p).center;
    }
    // Where the piece's visual centre is when it sits in its place.
    static Vector3 SolvedCenter(const board::PuzzleController& pc, const board::PuzzlePiece& p) {
        const Vector3 pivot = pc.transform()->TransformPoint(p.startPosition);
        const Vector2 o = p.GetPieceCenterOffset();
        return {pivot.x + o.x, pivot.y + o.y, pivot.z};
    }

    // A point of the screen on the piece where a press takes this piece (not one lying over
    // it) and no UI is in the way, the middle first; nullopt when no part of it shows.
    static std::optional<Vector2> GrabPoint(board::PuzzleController& pc, int id) {
        const board::PuzzlePiece& p = *pc.pieces[static_cast<size_t>(id)];
        const engine::Bounds b = board::PieceBounds(p);
        for (const float r : {0.f, 0.2f, 0.35f}) {
            for (int k = 0; k < (r == 0 ? 1 : 8); ++k) {
                const float a = static_cast<float>(k) * 0.785398f;
                const Vector3 w(b.center.x + std::cos(a) * r * b.size().x,
                                b.center.y + std::sin(a) * r * b.size().y, b.center.z);
                const Vector2 at = ScreenOf(w);
                if (!OnScreen(at, 8) || !engine::EventSystem::RaycastAll(at).empty()) continue;
                const Vector3 back = Cam()->ScreenToWorldPoint(Vector3(at.x, at.y, 0));
                if (pc.GetPointedPieceId(Vector3(back.x, back.y, 0), true) == id) return at;
            }
        }
        return std::nullopt;
    }

    // Puts a finger on the piece, lifts it (out of the tray with a swipe across it), carries it
    // so that its centre lands on `worldCenter`, and lifts the finger. False when it could not
    // be picked up.
    // With byPivot the target is where the piece's pivot goes: exact for an upright piece, where
    // its box also holds the lift it has while held.
    bool DragPieceTo(board::PuzzleController& pc, int id, Vector3 worldCenter,
                     bool byPivot = false) {
        const board::PuzzlePiece& p = *pc.pieces[static_cast<size_t>(id)];
        std::optional<Vector2> grab = GrabPoint(pc, id);
        // A tray piece out of view: the strip is swiped until it shows.
        for (int i = 0; i < 12 && !grab && Parked(pc, id); ++i) {
            ScrollTrayTowardsHiddenPieces(pc, id);
            grab = GrabPoint(pc, id);
        }
        if (!grab) return false;
        Vector2 finger = *grab;
        Press(finger);
        engine::Platform::Step();
        // Across the tray (up in portrait, left in landscape), a few pixels a frame, until it
        // comes out.
        const bool portrait = engine::Screen::width < engine::Screen::height;
        for (int i = 0; i < 12 && pc.GetCurrentPiece() == nullptr; ++i) {
            finger = finger + (portrait ? Vector2(0, 9) : Vector2(-9, 0));
            MoveTo(finger);
            engine::Platform::Step();
        }
        if (pc.GetCurrentPiece() == nullptr || pc.GetCurrentPiece().get() != &p) {
            Release(finger);
            engine::Platform::Step();
            return false;
        }
        // Along the way in steps, then correct for where the piece hangs from the finger.
        const Vector2 goal = ScreenOf(worldCenter);
        const Vector2 start = finger;
        for (int i = 1; i <= 8; ++i) {
            finger = start + (goal - start) * (static_cast<float>(i) / 8.f);
            MoveTo(finger);
            engine::Platform::Step();
        }
        // The drag tilts the piece, which moves its box; hold still (re-aiming) until the tilt
        // has settled, as a player lines a piece up before letting go.
        for (int i = 0; i < 15; ++i) {
            finger =
                finger + (goal - ScreenOf(byPivot ? p.transform->position() : CenterOfPiece(p)));
            MoveTo(finger);
            engine::Platform::Step();
        }
        Release(finger);
        engine::Platform::Step();
        engine::Platform::Step();
        return true;
    }

    // Places one loose piece that a finger can reach: carried to its place, then turned by
    // taps until it snaps. The id placed, or -1 when none could be.
    int PlaceOnePiece(board::PuzzleController& pc) {
        for (int scrolls = 0; scrolls < 8; ++scrolls) {
            const int id = placeVisiblePiece(pc);
            if (id >= 0 || pc.parkedPieces.empty()) return id;
            ScrollTrayTowardsHiddenPieces(pc);
        }
        return -1;
    }

    // A slow swipe along the tray that brings the pieces beyond the screen's edge into view.
    // With `only`, towards that tray piece.
    void ScrollTrayTowardsHiddenPieces(board::PuzzleController& pc, int only = -1) {
        const bool portrait = engine::Screen::width < engine::Screen::height;
        const float w = static_cast<float>(engine::Screen::width);
        const float h = static_cast<float>(engine::Screen::height);
        Vector2 trayPoint{0, 0};
        bool beyondEnd = false;
        for (int id : pc.parkedPieces) {
            if (only >= 0 && id != only) continue;
            const Vector2 q = ScreenOf(CenterOfPiece(*pc.pieces[static_cast<size_t>(id)]));
            if (portrait) {
                trayPoint.y = q.y;
                beyondEnd = beyondEnd || q.x > w;
            } else {
                trayPoint.x = q.x;
                beyondEnd = beyondEnd || q.y < 0;
            }
        }
        // Pieces past the right (portrait) or bottom (landscape) end: the strip moves back.
        const float along = portrait ? w : h;
        const float from = beyondEnd ? 0.75f : 0.25f;
        const float to = beyondEnd ? 0.3f : 0.7f;
        auto at = [&](float f) {
            return portrait ? Vector2(along * f, trayPoint.y)
                            : Vector2(trayPoint.x, beyondEnd ? along * (1 - f) : along * f);
        };
        Press(at(from));
        engine::Platform::Step();
        for (int i = 1; i <= 20; ++i) {
            MoveTo(at(from + (to - from) * i / 20.f));
            engine::Platform::Step();
        }
        Release(at(to));
        Frames(25);  // the strip settles
    }

  private:
    static bool Upright(const board::PuzzlePiece& p) {
        const float z = p.transform->eulerAngles().z;
        return z < 1 || z > 359;
    }

    // As a player does: a piece from the tray is brought out to its place; a turned piece is
    // turned upright with taps (or clicks) where it lies, then laid on its place.
    int placeVisiblePiece(board::PuzzleController& pc) {
        const std::vector<int> loose = pc.movedPieces;
        for (int pass = 0; pass < 2; ++pass) {
            for (int id : loose) {
                const board::PuzzlePiece& p = *pc.pieces[static_cast<size_t>(id)];
                if (!Loose(pc, id) || !board::RendererEnabled(p)) continue;
                // First pass: pieces on the board; then the tray's visible ones.
                if ((pass == 0) == Parked(pc, id)) continue;
                if (!OnScreen(ScreenOf(CenterOfPiece(p)), 60)) continue;
                if (Parked(pc, id) && !DragPieceTo(pc, id, SolvedCenter(pc, p))) continue;
                for (int taps = 0; taps < 3 && Loose(pc, id) && !Upright(p); ++taps) {
                    const std::optional<Vector2> on = GrabPoint(pc, id);
                    if (!on) break;  // covered by another piece: that one goes first
                    Tap(*on);
                    Frames(3);
                }
                if (Loose(pc, id) && Upright(p) && !DragPieceTo(pc, id, SolvedCenter(pc, p)))
                    continue;
                Frames(10);  // the snap glide
                if (!Loose(pc, id)) return id;
            }
        }
        return -1;
    }

  protected:
    testsupport::TempDataDir dataDir_;
    static inline bool mouse_ = false;
};

}  // namespace gameplay::e2e
