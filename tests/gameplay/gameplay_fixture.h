/*
 * Builds a small scene in which a puzzle can be generated and lets a test step it by hand. SetUp
 * puts the generator on the camera object, and the set-up and the game controller together on a
 * second object, with pointers linking the three. StartGame fills in the generator and the
 * picture, has the set-up generate, and returns the puzzle the controller then holds. The fixture
 * runs the world only through Frame, so a change that needs a frame shows only after Frame, Frames
 * or StartGame.
 */
#pragma once
// A fresh world, data directory and preferences per test; a generator with the knob pictures; a
// camera; a game controller that a test hands a puzzle to; frames stepped at 60 per second.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/board_random.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "content/demo_pictures.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "gameplay/game_controller.h"
#include "gameplay/runtime_generation.h"
#include "tests/support/engine_reset.h"
#include "tests/support/knob_texture.h"
#include "tests/support/temp_data_dir.h"
#include "tools/knob_art.h"

namespace gameplay::testing {

using testsupport::KnobTexture;

class GameplayTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Screen::SetSize(1080, 2400);
        engine::Screen::dpi = 400;
        engine::Log::SetEcho(false);
        // A fixed seed in place of the clock makes seeded choices repeat from run to run. The pin
        // outlasts the test, so TearDown lifts it.
        board::PinClockSeed(417);

        auto* camObj = engine::GameObject::Create("Main Camera");
        camObj->setTag("MainCamera");
        cam = camObj->AddComponent<engine::Camera>();
        camObj->transform()->setPosition(engine::Vector3(0, 0, -10));
        generator = camObj->AddComponent<board::PuzzleGenerator_Runtime>();
        generator->smooth = KnobTexture(tools::KnobShape::Smooth);
        generator->square = KnobTexture(tools::KnobShape::Square);
        generator->arrow = KnobTexture(tools::KnobShape::Arrow);
        generator->SetSmoothPiece();

        // Built inactive so the settings are in place before anything wakes.
        controllerObj = engine::GameObject::Create("GameController");
        controllerObj->SetActive(false);
        setup = controllerObj->AddComponent<RuntimeGeneration>();
        setup->puzzleGenerator = generator;
        gc = controllerObj->AddComponent<GameController>();
        gc->setEnabled(false);
        gc->generator = generator;
        gc->runtimeGeneration = setup;
        gc->gameCamera = cam;
        // The set-up and the controller point at each other, so this link has to wait until both
        // exist and still come before the object wakes.
        setup->gameController = gc;
        controllerObj->SetActive(true);
    }
    void TearDown() override {
        board::PinClockSeed(std::nullopt);
        EngineTest::TearDown();
        engine::Log::SetEcho(true);
    }

    // A cols x rows puzzle from a picture in memory, handed to the controller as the set-up does.
    board::PuzzleController* StartGame(int cols, int rows, bool rotation = false) {
        generator->cols = cols;
        generator->rows = rows;
        generator->anchoring = board::PuzzleAnchor::Center;
        // The flag only switches rotation on: a second StartGame in one test with false leaves the
        // generator as the first call set it.
        if (rotation) generator->EnableRandomizeRotation();
        // Gives each piece a square of 200 pixels: 3 x 2 makes a 600 x 400 picture.
        setup->image = content::MakeDemoPicture(cols * 200, rows * 200,
                                                content::DemoPattern::Shapes, 7, "unit");
        setup->clearOldSaves = false;
        setup->GeneratePuzzle();
        Frames(2);
        // A plain pointer that does not keep the puzzle alive.
        return gc->puzzle.get();
    }

    void Frame() {
        engine::FrameHooks hooks;
        hooks.gatherInput = [] { engine::Input::BeginFrame(); };
        engine::World::RunFrame(1.0 / 60.0, hooks);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    // As a member it exists before SetUp runs and is destroyed after TearDown, so the engine is
    // reset while the directory object is still there.
    testsupport::TempDataDir dataDir_;
    engine::Camera* cam = nullptr;
    board::PuzzleGenerator_Runtime* generator = nullptr;
    engine::GameObject* controllerObj = nullptr;
    RuntimeGeneration* setup = nullptr;
    GameController* gc = nullptr;
};

}  // namespace gameplay::testing
