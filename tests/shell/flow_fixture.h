/*
 * Gives tests of scene flow a clean engine and lets them drive it frame by frame. Set-up and
 * tear-down both clear the static scene registry and history, so no test sees another's scenes.
 * Input is queued first and read when the next frame begins, so a queued event does nothing until
 * a frame runs.
 */
#pragma once
// Scenes of the test's own, a fresh data directory and history, and frames that read input.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/input/input.h"
#include "engine/io/prefs.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "shell/scene_loader.h"
#include "tests/support/engine_reset.h"
#include "tests/support/temp_data_dir.h"

namespace shell::testing {

class FlowTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        data_.emplace();
        engine::SceneManager::ClearRegistry();
        SceneLoader::ClearHistory();
    }
    void TearDown() override {
        // The engine is torn down while the data directory still exists; the directory goes last.
        EngineTest::TearDown();
        engine::SceneManager::ClearRegistry();
        SceneLoader::ClearHistory();
        data_.reset();
    }

    static void Frame(double dt = 1.0 / 60) {
        engine::World::RunFrame(dt, engine::FrameHooks{[] { engine::Input::BeginFrame(); }, {}});
    }
    static void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    static void Tap() {
        engine::Input::QueueMouseButton(0, true);
        Frame();
        // The release is only queued here and takes effect in the next frame the caller runs.
        engine::Input::QueueMouseButton(0, false);
    }
    static std::string Active() {
        engine::Scene* s = engine::SceneManager::GetActiveScene();
        return s ? s->name() : "";
    }
    // The app closed and opened again on the same data directory.
    static void Restart(const std::string& startScene) {
        // Preferences are saved before the reset and read back after it, so only what reached the
        // disk survives.
        engine::Prefs::Save();
        testsupport::ResetEngine();
        SceneLoader::ClearHistory();
        engine::Prefs::Reload();
        engine::SceneManager::LoadSceneImmediate(startScene);
    }

  private:
    std::optional<testsupport::TempDataDir> data_;
};

}  // namespace shell::testing
