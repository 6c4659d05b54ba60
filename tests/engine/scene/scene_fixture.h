#pragma once
// Every scene test starts from an empty world and leaves one behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

namespace engine::testing {

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        World::Reset();
        SceneManager::ClearRegistry();
    }
    void TearDown() override {
        World::Reset();
        SceneManager::ClearRegistry();
    }
    static void Frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) World::RunFrame(dt);
    }
    // What the recorders saw; a member so it outlives the objects torn down in TearDown.
    std::vector<std::string> j;
};

// Appends "<name>.<event>" to a shared journal for every lifecycle call.
class Recorder : public Component {
  public:
    Recorder(std::vector<std::string>* journal, std::string label)
        : journal_(journal), label_(std::move(label)) {}
    void Awake() override { note("Awake"); }
    void OnEnable() override { note("OnEnable"); }
    void Start() override { note("Start"); }
    void Update() override { note("Update"); }
    void LateUpdate() override { note("LateUpdate"); }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }
    void note(const std::string& what) { journal_->push_back(label_ + "." + what); }

  protected:
    std::vector<std::string>* journal_;
    std::string label_;
};

}  // namespace engine::testing
