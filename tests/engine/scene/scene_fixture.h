#pragma once
// Every scene test starts from an empty world and leaves one behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/time.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "tests/support/engine_reset.h"

namespace engine::testing {

class SceneTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        SceneManager::ClearRegistry();
    }
    void TearDown() override {
        EngineTest::TearDown();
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

struct NamedPhase {
    FramePhase phase;
    const char* name;
};
// The phases CallInPhase reaches (a scene load is reached through a scene's builder).
inline constexpr NamedPhase kCallablePhases[] = {
    {FramePhase::GatherInput, "GatherInput"}, {FramePhase::Start, "Start"},
    {FramePhase::Update, "Update"},           {FramePhase::Routines, "Routines"},
    {FramePhase::LateUpdate, "LateUpdate"},   {FramePhase::Draw, "Draw"},
    {FramePhase::EndOfFrame, "EndOfFrame"},   {FramePhase::Destroys, "Destroys"},
};

// Makes one call from inside a frame, in the phase given: from the callback or routine that runs
// then, from a backend hook, or from OnDestroy for the deferred destroys. False when that phase
// never came.
inline bool CallInPhase(FramePhase phase, std::function<void()> call) {
    struct Caller : Component {
        FramePhase when{};
        std::function<void()> call;
        void Start() override {
            Maybe();
            StartCoroutine(Waits());
        }
        void Update() override { Maybe(); }
        void LateUpdate() override { Maybe(); }
        void OnDestroy() override { Maybe(); }
        Routine Waits() {
            co_await NextFrame{};
            Maybe();
            co_await EndOfFrame{};
            Maybe();
        }
        void Maybe() {
            if (call && World::currentPhase() == when) std::exchange(call, nullptr)();
        }
    };
    bool made = false;
    GameObject* go = GameObject::Create("caller");
    auto* caller = go->AddComponent<Caller>();
    caller->when = phase;
    caller->call = [&made, call = std::move(call)] {
        made = true;
        call();
    };
    Ref<Caller> ref = caller;
    auto hook = [&ref] {
        if (ref) ref->Maybe();
    };
    const FrameHooks hooks{hook, hook};
    World::RunFrame(0.1, hooks);
    World::RunFrame(0.1, hooks);
    Destroy(go);
    World::RunFrame(0.1, hooks);
    return made;
}

}  // namespace engine::testing
