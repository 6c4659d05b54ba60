#pragma once
// A world with the main camera (orthographic size 6, so the tray's unit d is one world unit) and
// a generator; a puzzle cut straight from a picture in memory, without the game controller, so
// the tray and the camera are driven on their own.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "board/board_random.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "board/puzzle_move_controller.h"
#include "content/demo_pictures.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "tests/gameplay/gameplay_fixture.h"
#include "tests/support/engine_reset.h"

namespace gameplay::testing {

class TrayTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Log::SetEcho(false);
        SetScreen(1080, 2400, 400);  // a portrait phone
        board::PinClockSeed(417);
        auto* camObj = engine::GameObject::Create("Main Camera");
        camObj->setTag("MainCamera");
        cam = camObj->AddComponent<engine::Camera>();
        cam->orthographicSize = 6;
        camObj->transform()->setPosition(engine::Vector3(0, 0, -10));
        generator = camObj->AddComponent<board::PuzzleGenerator_Runtime>();
        generator->smooth = KnobTexture(tools::KnobShape::Smooth);
        generator->SetSmoothPiece();
    }
    void TearDown() override {
        board::PinClockSeed(std::nullopt);
        EngineTest::TearDown();
        engine::Log::SetEcho(true);
    }

    static void SetScreen(int w, int h, float dpi) {
        engine::Screen::SetSize(w, h);
        engine::Screen::dpi = dpi;
    }

    // A cols x rows puzzle scattered as a new game; fillTray puts every piece in the tray.
    // The picture is cols * 100 x rows * 100 pixels unless a size is given.
    board::PuzzleController* MakePuzzle(int cols, int rows, bool fillTray = true,
                                        bool rotation = false, int pictureWidth = 0,
                                        int pictureHeight = 0) {
        generator->cols = cols;
        generator->rows = rows;
        generator->anchoring = board::PuzzleAnchor::Center;
        if (rotation) generator->EnableRandomizeRotation();
        board = generator->CreatePuzzleFromImage(
            content::MakeDemoPicture(pictureWidth > 0 ? pictureWidth : cols * 100,
                                     pictureHeight > 0 ? pictureHeight : rows * 100,
                                     content::DemoPattern::Shapes, 3, "tray"));
        EXPECT_NE(board, nullptr);
        if (!board) return nullptr;
        tray = board->GetComponent<board::PuzzleMoveController>();
        board->DecomposePuzzle(true, nullptr);
        if (fillTray) board->FillParkPieces();
        return board;
    }

    void Frame() {
        engine::FrameHooks hooks;
        hooks.gatherInput = [] { engine::Input::BeginFrame(); };
        engine::World::RunFrame(1.0 / 60.0, hooks);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Frames until no tray piece slides any more (at most three seconds).
    void Settle() {
        for (int i = 0; i < 180; ++i) {
            Frame();
            if (tray->isNothingMoving().empty()) break;
        }
        Frame();
    }

    board::PuzzlePiece& Piece(int id) { return *board->pieces[static_cast<size_t>(id)]; }
    engine::Vector3 Local(int id) { return Piece(id).transform->localPosition(); }
    // Where the row put the piece's slot (camera-local): its pivot across the strip; along it,
    // its picture's middle less half a scaled cell, so that a knob on one side does not count.
    engine::Vector3 Slot(int id) {
        board::PuzzlePiece& p = Piece(id);
        const engine::Vector3 c =
            cam->transform()->InverseTransformPoint(board::PieceBounds(p).center);
        const float k = p.transform->localScale().x;
        const engine::Vector3 size = board->puzzleBounds.size();
        const engine::Vector3 at = Local(id);
        if (tray->sideStrip())
            return {at.x, c.y + k * size.y / static_cast<float>(generator->rows) / 2, at.z};
        return {c.x - k * size.x / static_cast<float>(generator->cols) / 2, at.y, at.z};
    }
    // A screen corner in the camera's local space.
    engine::Vector3 Corner(float sx, float sy) {
        return cam->transform()->InverseTransformPoint(
            cam->ScreenToWorldPoint(engine::Vector3(sx, sy, 0)));
    }
    float W() const { return static_cast<float>(engine::Screen::width); }
    float H() const { return static_cast<float>(engine::Screen::height); }

    engine::Camera* cam = nullptr;
    board::PuzzleGenerator_Runtime* generator = nullptr;
    board::PuzzleController* board = nullptr;
    board::PuzzleMoveController* tray = nullptr;
};

}  // namespace gameplay::testing
