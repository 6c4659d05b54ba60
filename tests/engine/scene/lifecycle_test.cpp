/*
 * Pins down the order in which components receive their callbacks: on creation, on activation
 * changes, within a frame and on destruction. Recorder components append entries such as
 * "A.Update" to the journal j, and the tests clear it between steps so that each comparison covers
 * one step only. World::RunFrame drives a frame through starts, updates, routines, late updates,
 * drawing, end of frame and destroys. Small components that throw, spawn, disable or destroy from
 * inside a callback show how a running pass copes with such changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "scene_fixture.h"

namespace engine {
namespace {

using testing::Recorder;
using testing::SceneTest;
class SceneLifecycle : public SceneTest {};
using Journal = std::vector<std::string>;

// Records every phase of the frame, its routine resumes and end-of-frame step included.
class FullRecorder : public Recorder {
  public:
    using Recorder::Recorder;
    // Both routines run at once to their first wait, so Start itself adds a single entry. The
    // first "endOfFrame" then comes in the same frame, the first "routine" one frame later.
    void Start() override {
        note("Start");
        StartCoroutine(NextFrames());
        StartCoroutine(EndFrames());
    }
    // The wait comes before the note, so no entry is written while Start is still running. The
    // loop has no exit of its own and lasts until its owner is destroyed.
    Routine NextFrames() {
        for (;;) {
            co_await NextFrame{};
            note("routine");
        }
    }
    Routine EndFrames() {
        for (;;) {
            co_await EndOfFrame{};
            note("endOfFrame");
        }
    }
};

TEST_F(SceneLifecycle, FrameOrderAcrossFrames) {
    GameObject* go = GameObject::Create("A");
    go->AddComponent<FullRecorder>(&j, "A");
    EXPECT_EQ(j, (Journal{"A.Awake", "A.OnEnable"}));  // at once, before any frame
    j.clear();
    FrameHooks hooks;
    hooks.draw = [&] { j.push_back("draw"); };
    World::RunFrame(0.1, hooks);
    EXPECT_EQ(j, (Journal{"A.Start", "A.Update", "A.LateUpdate", "draw", "A.endOfFrame"}));
    j.clear();
    World::RunFrame(0.1, hooks);
    EXPECT_EQ(j, (Journal{"A.Update", "A.routine", "A.LateUpdate", "draw", "A.endOfFrame"}));
    j.clear();
    // The request is deferred: the next frame still runs every phase for A, and OnDisable and
    // OnDestroy follow even the end-of-frame routine.
    Destroy(go);
    World::RunFrame(0.1, hooks);
    EXPECT_EQ(j, (Journal{"A.Update", "A.routine", "A.LateUpdate", "draw", "A.endOfFrame",
                          "A.OnDisable", "A.OnDestroy"}));
    j.clear();
    World::RunFrame(0.1, hooks);
    EXPECT_EQ(j, (Journal{"draw"}));
}

TEST_F(SceneLifecycle, UpdatesRunInCreationOrderAndStartBeforeFirstUpdate) {
    GameObject::Create("A")->AddComponent<Recorder>(&j, "A");
    GameObject* b = GameObject::Create("B");
    b->AddComponent<Recorder>(&j, "B1");
    b->AddComponent<Recorder>(&j, "B2");
    j.clear();
    World::RunFrame(0.1);
    // Each phase finishes for all components before the next begins, so B2 has started before A
    // gets its first Update. Within a phase the order is that of creation, for objects and for the
    // components on one object.
    EXPECT_EQ(j, (Journal{"A.Start", "B1.Start", "B2.Start", "A.Update", "B1.Update", "B2.Update",
                          "A.LateUpdate", "B1.LateUpdate", "B2.LateUpdate"}));
}

TEST_F(SceneLifecycle, InactiveObjectWakesWhenFirstActivated) {
    GameObject* go = GameObject::Create("A");
    go->SetActive(false);
    // Adding to an inactive object holds back Awake and OnEnable, so the frame that follows leaves
    // the journal empty.
    go->AddComponent<Recorder>(&j, "A");
    World::RunFrame(0.1);
    EXPECT_TRUE(j.empty());
    go->SetActive(true);
    EXPECT_EQ(j, (Journal{"A.Awake", "A.OnEnable"}));
    j.clear();
    go->SetActive(false);
    EXPECT_EQ(j, (Journal{"A.OnDisable"}));
    j.clear();
    go->SetActive(true);  // wakes once only
    EXPECT_EQ(j, (Journal{"A.OnEnable"}));
    j.clear();
    // Start is still owed after the off and on again, and is paid once, in the first frame the
    // object is active.
    World::RunFrame(0.1);
    EXPECT_EQ(j, (Journal{"A.Start", "A.Update", "A.LateUpdate"}));
}

TEST_F(SceneLifecycle, DisabledComponentSkipsUpdatesButWasAwoken) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>(&j, "A");
    // Takes effect inside the call: OnDisable is in the journal before any frame runs.
    r->setEnabled(false);
    EXPECT_EQ(j, (Journal{"A.Awake", "A.OnEnable", "A.OnDisable"}));
    j.clear();
    World::RunFrame(0.1);
    EXPECT_TRUE(j.empty());  // no Start either until enabled
    r->setEnabled(true);
    r->setEnabled(true);  // no change, no call
    World::RunFrame(0.1);
    EXPECT_EQ(j, (Journal{"A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}));
}

TEST_F(SceneLifecycle, ParentActivationCascadesToActiveChildrenOnly) {
    GameObject* root = GameObject::Create("root");
    GameObject* on = GameObject::Create("on", root->transform());
    GameObject* off = GameObject::Create("off", root->transform());
    off->SetActive(false);
    on->AddComponent<Recorder>(&j, "on");
    off->AddComponent<Recorder>(&j, "off");
    // Drops Awake and OnEnable of "on"; "off" has written nothing yet, as its object was inactive
    // when the component was added.
    j.clear();
    root->SetActive(false);
    // "off" was inactive already, so the parent's change is no change for it and brings no
    // OnDisable.
    EXPECT_EQ(j, (Journal{"on.OnDisable"}));
    EXPECT_FALSE(on->activeInHierarchy());
    // activeSelf is the object's own switch and is left alone by the parent; activeInHierarchy
    // also takes the parents into account.
    EXPECT_TRUE(on->activeSelf());
    j.clear();
    root->SetActive(true);
    EXPECT_EQ(j, (Journal{"on.OnEnable"}));
    j.clear();
    // The first time this object is active in the hierarchy, so its component gets the Awake that
    // was held back.
    off->SetActive(true);
    EXPECT_EQ(j, (Journal{"off.Awake", "off.OnEnable"}));
}

TEST_F(SceneLifecycle, ReparentUnderInactiveParentDisables) {
    GameObject* hidden = GameObject::Create("hidden");
    hidden->SetActive(false);
    GameObject* go = GameObject::Create("go");
    go->AddComponent<Recorder>(&j, "go");
    j.clear();
    // Moving under an inactive parent changes the effective state just as SetActive would, and the
    // callback comes within the SetParent call. Moving back to the root reverses it.
    go->transform()->SetParent(hidden->transform());
    EXPECT_EQ(j, (Journal{"go.OnDisable"}));
    j.clear();
    go->transform()->SetParent(nullptr);
    EXPECT_EQ(j, (Journal{"go.OnEnable"}));
}

class Thrower : public Component {
  public:
    void Update() override { throw std::runtime_error("boom"); }
};

TEST_F(SceneLifecycle, ExceptionInUpdateIsLoggedAndTheFrameGoesOn) {
    LogCapture log;
    // Created first, so its Update throws before "good" has its turn; finding "good.Update"
    // afterwards proves that the loop carried on.
    GameObject::Create("bad")->AddComponent<Thrower>();
    GameObject::Create("good")->AddComponent<Recorder>(&j, "good");
    World::RunFrame(0.1);
    EXPECT_TRUE(log.Contains("boom"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_NE(std::find(j.begin(), j.end(), "good.Update"), j.end());
}

// Adds one recorded object from inside its first Update. The journal is borrowed, so it must
// outlive this component.
class Spawner : public Component {
  public:
    explicit Spawner(std::vector<std::string>* j) : j_(j) {}
    void Update() override {
        // Without this guard every frame would create another "late" and spoil the second
        // comparison.
        if (done_) return;
        done_ = true;
        GameObject::Create("late")->AddComponent<Recorder>(j_, "late");
    }
    std::vector<std::string>* j_;
    bool done_ = false;
};

TEST_F(SceneLifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
    GameObject::Create("spawner")->AddComponent<Spawner>(&j);
    World::RunFrame(0.1);
    // Awake and OnEnable run inside AddComponent, but this frame's start pass is over by then.
    // Neither Start nor Update may reach the newcomer before the next frame.
    EXPECT_EQ(j, (Journal{"late.Awake", "late.OnEnable"}));
    j.clear();
    World::RunFrame(0.1);
    EXPECT_EQ(j, (Journal{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(SceneLifecycle, ApplicationBroadcastsAndQuit) {
    struct Q : Component {
        int quits = 0, pauses = 0;
        void OnApplicationQuit() override { ++quits; }
        // Counts +1 for a pause and -1 for a resume, so 1 means exactly one more pause than
        // resumes.
        void OnApplicationPause(bool p) override { pauses += p ? 1 : -1; }
    };
    auto* a = GameObject::Create("a")->AddComponent<Q>();
    GameObject* hidden = GameObject::Create("b");
    auto* b = hidden->AddComponent<Q>();
    hidden->SetActive(false);
    World::BroadcastApplicationQuit();
    World::BroadcastApplicationPause(true);
    EXPECT_EQ(a->quits, 1);
    EXPECT_EQ(a->pauses, 1);
    // An object that is inactive at the time of the broadcast does not hear it.
    EXPECT_EQ(b->quits, 0);
    EXPECT_FALSE(Application::quitRequested());
    // Raises a flag that can be polled and does nothing more to this test's run; it stays up until
    // ClearQuit lowers it.
    Application::Quit();
    EXPECT_TRUE(Application::quitRequested());
    Application::ClearQuit();
    EXPECT_FALSE(Application::quitRequested());
}

TEST_F(SceneLifecycle, PhaseIsVisibleToCallbacks) {
    using Phase = FramePhase;
    std::vector<Phase> seen;
    // Notes the current phase from each callback and from two routines that each wait once, so
    // Routines and EndOfFrame appear a single time in the whole run.
    struct P : Component {
        std::vector<Phase>* seen = nullptr;
        void Start() override {
            Note();
            StartCoroutine(Next());
            StartCoroutine(End());
        }
        void Update() override { Note(); }
        void LateUpdate() override { Note(); }
        void OnDestroy() override { Note(); }
        Routine Next() {
            co_await NextFrame{};
            Note();
        }
        Routine End() {
            co_await EndOfFrame{};
            Note();
        }
        void Note() { seen->push_back(World::currentPhase()); }
    };
    GameObject* go = GameObject::Create("p");
    // Setting the pointer after AddComponent is early enough, because the first callback that uses
    // it is Start, in the first frame.
    go->AddComponent<P>()->seen = &seen;
    std::vector<Phase> hooks;
    // The first callable runs while input is gathered, the second while drawing.
    const FrameHooks record{[&] { hooks.push_back(World::currentPhase()); },
                            [&] { hooks.push_back(World::currentPhase()); }};
    EXPECT_EQ(World::currentPhase(), Phase::BetweenFrames);
    EXPECT_FALSE(World::insideFrame());
    World::RunFrame(0.1, record);
    World::RunFrame(0.1, record);
    Destroy(go);
    World::RunFrame(0.1, record);
    // Frame one gives Start, Update, LateUpdate and EndOfFrame; frame two Update, Routines and
    // LateUpdate; frame three Update, LateUpdate and Destroys.
    EXPECT_EQ(seen,
              (std::vector<Phase>{Phase::Start, Phase::Update, Phase::LateUpdate, Phase::EndOfFrame,
                                  Phase::Update, Phase::Routines, Phase::LateUpdate, Phase::Update,
                                  Phase::LateUpdate, Phase::Destroys}));
    EXPECT_EQ(hooks, (std::vector<Phase>{Phase::GatherInput, Phase::Draw, Phase::GatherInput,
                                         Phase::Draw, Phase::GatherInput, Phase::Draw}));
    EXPECT_EQ(World::currentPhase(), Phase::BetweenFrames);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

using testing::Recorder;
using testing::SceneTest;
using Journal = std::vector<std::string>;

// Switches itself off before it was ever enabled. Neither OnEnable nor OnDisable may follow, so
// the two calls stay paired.
class DisablesInAwake : public Recorder {
  public:
    using Recorder::Recorder;
    void Awake() override {
        note("Awake");
        setEnabled(false);
    }
};

TEST_F(SceneLifecycle, DisablingInAwakeSkipsOnEnable) {
    GameObject::Create("a")->AddComponent<DisablesInAwake>(&j, "a");
    EXPECT_EQ(j, (Journal{"a.Awake"}));
}

// Adds a component to its own object while the start pass is running, which makes the list grow
// under the loop that walks it.
class AddsInStart : public Recorder {
  public:
    using Recorder::Recorder;
    void Start() override {
        note("Start");
        gameObject()->AddComponent<Recorder>(journal_, "added");
    }
};

TEST_F(SceneLifecycle, ComponentAddedInStartStartsInTheSamePass) {
    GameObject::Create("a")->AddComponent<AddsInStart>(&j, "a");
    j.clear();
    World::RunFrame(0.1);
    // The start pass picks up what is added during it, so "added" gets its Start and Update in
    // this very frame. A component added during Update has to wait for the next one.
    EXPECT_EQ(j, (Journal{"a.Start", "added.Awake", "added.OnEnable", "added.Start", "a.Update",
                          "added.Update", "a.LateUpdate", "added.LateUpdate"}));
}

class DestroysItself : public Recorder {
  public:
    using Recorder::Recorder;
    void Update() override {
        note("Update");
        // The request marks the component at once, so the late update pass skips it, while the
        // object itself stays. The callback can still finish normally because the component is
        // freed only at the end of the frame.
        Destroy(this);
    }
};

TEST_F(SceneLifecycle, ComponentDestroyingItselfInUpdateMissesLateUpdate) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<DestroysItself>(&j, "a");
    j.clear();
    World::RunFrame(0.1);
    EXPECT_EQ(j, (Journal{"a.Start", "a.Update", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_EQ(go->GetComponent<DestroysItself>(), nullptr);
}

TEST_F(SceneLifecycle, ComponentsCarryTheirObjectsName) {
    GameObject* go = GameObject::Create("before");
    auto* r = go->AddComponent<Recorder>(&j, "r");
    // Renamed after the component was added, so this shows that a component's name follows its
    // object.
    go->setName("after");
    EXPECT_EQ(r->name(), "after");
    EXPECT_EQ(go->transform()->name(), "after");
}

TEST_F(SceneLifecycle, DestroyingAnInactiveObjectSkipsOnDisableAndNeverAwokenOnDestroy) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Recorder>(&j, "woken");
    go->SetActive(false);
    GameObject* never = GameObject::Create("n");
    never->SetActive(false);
    never->AddComponent<Recorder>(&j, "never");
    j.clear();
    Destroy(go);
    Destroy(never);
    World::RunFrame(0.1);
    // "woken" had its OnDisable when it was deactivated, before the clear, and gets no second one.
    // "never" was not awoken, so it has no Awake for an OnDestroy to answer.
    EXPECT_EQ(j, (Journal{"woken.OnDestroy"}));
}

}  // namespace
}  // namespace engine
