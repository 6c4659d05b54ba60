/*
 * Checks the coroutines that components run: when they start, which step of the frame resumes them
 * and what ends them. StartCoroutine runs a routine at once up to its first wait, and the awaited
 * object then decides when it goes on: NextFrame between Update and LateUpdate, EndOfFrame after
 * drawing, the other waits once their time or condition is met. A routine is tied to its
 * component's object, so destroying or deactivating that object ends it and frees its suspended
 * frames. Probe makes this freeing visible through a flag. Frames(n) advances n frames, of 0.1 s
 * unless a step is given.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/core/log.h"
#include "scene_fixture.h"

namespace engine {
namespace {

using testing::SceneTest;
class SceneRoutine : public SceneTest {};
using Journal = std::vector<std::string>;

// A component whose routines write to a journal; tests start routines on it from outside.
class Host : public Component {
  public:
    // The journal is borrowed and must outlive the component, which writes to it in every frame.
    explicit Host(Journal* j) : j_(j) {}
    void Update() override { j_->push_back("Update"); }
    void LateUpdate() override { j_->push_back("LateUpdate"); }
    Journal* j_;
};

// Three stretches separated by two waits: r0 is written by the start itself, r1 and r2 by the next
// two resumes.
Routine Steps(Journal* j) {
    j->push_back("r0");
    co_await NextFrame{};
    j->push_back("r1");
    co_await NextFrame{};
    j->push_back("r2");
}

TEST_F(SceneRoutine, StartingRunsAtOnceToTheFirstWaitAndNextFrameResumesBeforeLateUpdate) {
    auto* h = GameObject::Create("h")->AddComponent<Host>(&j);
    Coroutine c = h->StartCoroutine(Steps(&j));
    EXPECT_EQ(j, (Journal{"r0"}));
    EXPECT_TRUE(c.running());
    j.clear();
    World::RunFrame(0.1);
    EXPECT_EQ(j, (Journal{"Update", "r1", "LateUpdate"}));
    j.clear();
    World::RunFrame(0.1);
    EXPECT_EQ(j, (Journal{"Update", "r2", "LateUpdate"}));
    // Writing r2 runs the body to its end, so the handle reports done in that same frame, without
    // one more resume.
    EXPECT_FALSE(c.running());
    EXPECT_TRUE(c.IsDone());
}

TEST_F(SceneRoutine, RoutineStartedInUpdateResumesNextFrame) {
    struct Starter : Component {
        Journal* j;
        int frames = 0;
        explicit Starter(Journal* jj) : j(jj) {}
        void Update() override {
            // Starts the routine in the first Update only; the counter goes up in every frame.
            if (frames++ == 0) StartCoroutine(Steps(j));
        }
    };
    GameObject::Create("s")->AddComponent<Starter>(&j);
    World::RunFrame(0.1);
    // The routine step comes after Update in this same frame, yet it must not resume a routine
    // that only just began to wait. So r1 belongs to frame two.
    EXPECT_EQ(j, (Journal{"r0"}));
    World::RunFrame(0.1);
    EXPECT_EQ(j, (Journal{"r0", "r1"}));
}

Routine WaitThenMark(double s, bool* done) {
    co_await WaitSeconds(s);
    *done = true;
}

TEST_F(SceneRoutine, WaitSecondsCountsScaledTimeAndStandsStillAtScaleZero) {
    auto* h = GameObject::Create("h")->AddComponent<Host>(&j);
    bool done = false;
    // Nine frames make 0.9 s, the fifty at scale zero add nothing, and the one after them reaches
    // 1.0 s.
    h->StartCoroutine(WaitThenMark(1.0, &done));
    Frames(9);  // 0.9 s
    EXPECT_FALSE(done);
    Time::timeScale = 0;
    Frames(50);
    EXPECT_FALSE(done);
    Time::timeScale = 1;
    Frames(1);  // 1.0 s of game time
    EXPECT_TRUE(done);
}

TEST_F(SceneRoutine, WaitSecondsRealtimeIgnoresTimeScale) {
    auto* h = GameObject::Create("h")->AddComponent<Host>(&j);
    bool done = false;
    // The lambda takes a parameter and captures nothing. Captures live in the closure, a temporary
    // that is gone after this statement, while parameters are copied into the coroutine frame and
    // are still there after a wait.
    h->StartCoroutine([](bool* d) -> Routine {
        co_await WaitSecondsRealtime(0.5);
        *d = true;
    }(&done));
    Time::timeScale = 0;
    // Real time runs on at scale zero: 0.4 s after four frames, 0.5 s after the fifth.
    Frames(4);
    EXPECT_FALSE(done);
    Frames(1);
    EXPECT_TRUE(done);
}

// Waits n frames between its two entries; with n = 0 it ends without waiting at all.
Routine Child(Journal* j, int n) {
    j->push_back("child start");
    for (int i = 0; i < n; ++i) co_await NextFrame{};
    j->push_back("child end");
}

Routine Parent(Journal* j) {
    j->push_back("parent start");
    co_await Child(j, 2);
    j->push_back("parent after child");
    co_await Child(j, 0);  // finishes at once: the parent goes straight on
    j->push_back("parent end");
}

TEST_F(SceneRoutine, AwaitingAChildRoutineRunsItAtOnceAndResumesWhenItEnds) {
    // The host writes its Update entries here, so that j holds only what the routines wrote.
    Journal updates;
    auto* h = GameObject::Create("h")->AddComponent<Host>(&updates);
    Coroutine c = h->StartCoroutine(Parent(&j));
    EXPECT_EQ(j, (Journal{"parent start", "child start"}));
    World::RunFrame(0.1);
    // The first frame only takes the child from its first wait to its second, so nothing is added.
    EXPECT_EQ(j.size(), 2u);
    World::RunFrame(0.1);
    // In the second frame the child ends, and the parent goes on in the same step, through the
    // second child and to its own end.
    EXPECT_EQ(j, (Journal{"parent start", "child start", "child end", "parent after child",
                          "child start", "child end", "parent end"}));
    EXPECT_FALSE(c.running());
}

// Lives as a local inside a coroutine. Its destructor also runs when a suspended coroutine is
// destroyed, so the flag tells whether the frame still exists. The flag must outlive the
// coroutine.
struct Probe {
    bool* alive;
    explicit Probe(bool* a) : alive(a) { *alive = true; }
    ~Probe() { *alive = false; }
};

// The Probe is built when the body first runs, not when the routine is created. The wait comes
// before the count, so ticks equals the number of resumes.
Routine Forever(int* ticks, bool* alive) {
    Probe p(alive);
    for (;;) {
        co_await NextFrame{};
        ++*ticks;
    }
}

// Stays suspended on a child that never ends, with a Probe of its own, so the freeing of outer and
// inner frames can be checked separately.
Routine ParentOfForever(int* ticks, bool* alive, bool* parentAlive) {
    Probe p(parentAlive);
    co_await Forever(ticks, alive);
}

TEST_F(SceneRoutine, DestroyedOwnerRoutineNeverResumesAndItsFramesAreFreed) {
    GameObject* go = GameObject::Create("h");
    auto* h = go->AddComponent<Host>(&j);
    int ticks = 0;
    bool alive = false, parentAlive = false;
    Coroutine c = h->StartCoroutine(ParentOfForever(&ticks, &alive, &parentAlive));
    Frames(2);
    EXPECT_EQ(ticks, 2);
    Destroy(go);
    EXPECT_TRUE(c.running());  // destroy is deferred to the end of the frame
    Frames(1);
    EXPECT_EQ(ticks, 3);  // the frame of the Destroy still ran
    // Both the child's frame and the parent's are freed along with the owner, although neither
    // body reached its end.
    EXPECT_FALSE(alive);
    EXPECT_FALSE(parentAlive);
    EXPECT_FALSE(c.running());
    Frames(3);
    EXPECT_EQ(ticks, 3);
}

TEST_F(SceneRoutine, DeactivatingStopsRoutinesDisablingDoesNot) {
    GameObject* go = GameObject::Create("h");
    auto* h = go->AddComponent<Host>(&j);
    int ticks = 0;
    bool alive = false;
    h->StartCoroutine(Forever(&ticks, &alive));
    h->setEnabled(false);
    Frames(2);
    EXPECT_EQ(ticks, 2);  // disabled component: its routine goes on
    go->SetActive(false);
    // Deactivation frees the routine inside the call, with no frame needed in between.
    EXPECT_FALSE(alive);
    go->SetActive(true);
    Frames(2);
    EXPECT_EQ(ticks, 2);  // re-activating does not bring it back
    // A child object's routines stop with the parent's deactivation too.
    GameObject* child = GameObject::Create("c", go->transform());
    auto* ch = child->AddComponent<Host>(&j);
    // Sets alive to true again through a new Probe, so the last check concerns this routine and
    // not the earlier one.
    ch->StartCoroutine(Forever(&ticks, &alive));
    go->SetActive(false);
    EXPECT_FALSE(alive);
}

TEST_F(SceneRoutine, StartOnInactiveObjectDoesNotRun) {
    GameObject* go = GameObject::Create("h");
    auto* h = go->AddComponent<Host>(&j);
    go->SetActive(false);
    LogCapture log;
    // Calling Steps only creates the routine; its body waits for StartCoroutine, which turns it
    // down here. That is why not even "r0" is written.
    Coroutine c = h->StartCoroutine(Steps(&j));
    EXPECT_TRUE(j.empty());
    EXPECT_FALSE(c.running());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST_F(SceneRoutine, StopEndsARoutineAndStopAllEndsEvery) {
    auto* h = GameObject::Create("h")->AddComponent<Host>(&j);
    int a = 0, b = 0;
    bool aliveA = false, aliveB = false;
    Coroutine ca = h->StartCoroutine(Forever(&a, &aliveA));
    Coroutine cb = h->StartCoroutine(Forever(&b, &aliveB));
    Frames(1);
    h->StopCoroutine(ca);
    EXPECT_FALSE(aliveA);
    EXPECT_FALSE(ca.running());
    Frames(1);
    // a stopped after one frame while b went on to two: stopping one routine leaves the others of
    // the same component alone.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    h->StopAllCoroutines();
    EXPECT_FALSE(aliveB);
    ca.Stop();  // stopping twice is harmless
    // A handle that never belonged to a routine: stopping it does nothing, and it reads as not
    // running.
    Coroutine empty;
    empty.Stop();
    EXPECT_FALSE(empty.running());
}

TEST_F(SceneRoutine, RoutineStoppingItselfEndsAtItsNextWait) {
    auto* h = GameObject::Create("h")->AddComponent<Host>(&j);
    // The routine needs its own handle, which exists only once StartCoroutine has returned. Both
    // sides share this object, and it is filled before the first resume reads it.
    auto self = std::make_shared<Coroutine>();
    *self = h->StartCoroutine([](Journal* jj, std::shared_ptr<Coroutine> me) -> Routine {
        co_await NextFrame{};
        // A body that is executing cannot be cut off in the middle, so it continues to the next
        // co_await and ends there.
        me->Stop();
        jj->push_back("after stop");
        co_await NextFrame{};
        jj->push_back("never");
    }(&j, self));
    Frames(3);
    EXPECT_EQ(std::count(j.begin(), j.end(), "after stop"), 1);
    EXPECT_EQ(std::count(j.begin(), j.end(), "never"), 0);
    EXPECT_FALSE(self->running());
}

TEST_F(SceneRoutine, RoutineDeactivatingItsOwnObjectStops) {
    GameObject* go = GameObject::Create("h");
    auto* h = go->AddComponent<Host>(&j);
    h->StartCoroutine([](Journal* jj, GameObject* g) -> Routine {
        co_await NextFrame{};
        // Called from inside the routine that it stops, so, as with Stop, the lines up to the next
        // wait still run.
        g->SetActive(false);
        jj->push_back("went on to its wait");
        co_await NextFrame{};
        jj->push_back("never");
    }(&j, go));
    Frames(3);
    EXPECT_EQ(std::count(j.begin(), j.end(), "never"), 0);
}

TEST_F(SceneRoutine, ExceptionInRoutineIsLoggedAndEndsIt) {
    auto* h = GameObject::Create("thrower")->AddComponent<Host>(&j);
    LogCapture log;
    bool parentResumed = false;
    Coroutine c = h->StartCoroutine([](bool* resumed) -> Routine {
        // The inner routine throws after its first wait, that is during a frame and not inside
        // StartCoroutine. The error ends the outer routine too, so its last line never runs.
        co_await [](void) -> Routine {
            co_await NextFrame{};
            throw std::runtime_error("bad routine");
        }();
        *resumed = true;
    }(&parentResumed));
    Frames(2);
    EXPECT_TRUE(log.Contains("bad routine"));
    ASSERT_FALSE(log.entries().empty());
    // The log entry carries the name of the object that owns the routine.
    EXPECT_EQ(log.entries().back().context, "thrower");
    EXPECT_FALSE(parentResumed);  // the whole routine ends
    EXPECT_FALSE(c.running());
    // An exception before the first wait ends it inside StartCoroutine.
    Coroutine d = h->StartCoroutine([]() -> Routine {
        throw std::runtime_error("at once");
        // Never reached, but it makes the lambda a coroutine. Without it the throw would leave the
        // plain call before StartCoroutine had anything to run.
        co_return;
    }());
    EXPECT_TRUE(log.Contains("at once"));
    EXPECT_FALSE(d.running());
}

TEST_F(SceneRoutine, WaitUntilWaitWhileAndPollables) {
    auto* h = GameObject::Create("h")->AddComponent<Host>(&j);
    bool flag = false;
    int step = 0;
    h->StartCoroutine([](bool* f, int* s) -> Routine {
        // The predicate holds a pointer and is asked again in later frames, so it sees the test
        // change the flag.
        co_await WaitUntil([f] { return *f; });
        *s = 1;
        co_await WaitWhile([f] { return *f; });
        *s = 2;
    }(&flag, &step));
    Frames(3);
    EXPECT_EQ(step, 0);
    flag = true;
    Frames(1);
    EXPECT_EQ(step, 1);
    Frames(2);
    // The flag is still true, so WaitWhile keeps the routine where it is.
    EXPECT_EQ(step, 1);
    flag = false;
    Frames(1);
    EXPECT_EQ(step, 2);

    // A plain type whose only link to the routines is its IsDone method; awaiting a shared_ptr to
    // it waits until that returns true.
    struct Request {
        bool done = false;
        bool IsDone() const { return done; }
    };
    auto req = std::make_shared<Request>();
    bool got = false;
    h->StartCoroutine([](std::shared_ptr<Request> r, bool* g) -> Routine {
        co_await r;
        *g = true;
    }(req, &got));
    Frames(2);
    EXPECT_FALSE(got);
    req->done = true;
    Frames(1);
    EXPECT_TRUE(got);
}

TEST_F(SceneRoutine, AwaitingAStartedRoutineWaitsForItsEnd) {
    auto* h = GameObject::Create("h")->AddComponent<Host>(&j);
    // Three waits, so it ends in the third frame. It was started before the waiter and is
    // therefore resumed before it, which lets the waiter see the end in the same frame.
    Coroutine worker = h->StartCoroutine(Child(&j, 3));
    bool after = false;
    h->StartCoroutine([](Coroutine w, bool* a) -> Routine {
        // Awaiting a handle merely waits for a routine that is already running, whereas awaiting a
        // Routine, as Parent does, also starts it.
        co_await w;
        *a = true;
    }(worker, &after));
    Frames(2);
    EXPECT_FALSE(after);
    Frames(1);  // the worker ends in this frame's routine step, before the waiter looks
    EXPECT_TRUE(after);
}

TEST_F(SceneRoutine, EndOfFrameResumesAfterDrawing) {
    auto* h = GameObject::Create("h")->AddComponent<Host>(&j);
    h->StartCoroutine([](Journal* jj) -> Routine {
        co_await EndOfFrame{};  // started between frames: the next frame's end
        jj->push_back("eof1");
        co_await EndOfFrame{};  // from the end-of-frame step: the following frame's
        jj->push_back("eof2");
    }(&j));
    FrameHooks hooks;
    hooks.draw = [&] { j.push_back("draw"); };
    World::RunFrame(0.1, hooks);
    EXPECT_EQ(j, (Journal{"Update", "LateUpdate", "draw", "eof1"}));
    j.clear();
    World::RunFrame(0.1, hooks);
    EXPECT_EQ(j, (Journal{"Update", "LateUpdate", "draw", "eof2"}));
}

TEST_F(SceneRoutine, UnstartedRoutineIsFreedWithoutRunning) {
    bool alive = false;
    int ticks = 0;
    {
        // The call builds the coroutine suspended at its very beginning. Leaving the scope frees
        // it without running any of the body, so ticks stays 0.
        Routine r = Forever(&ticks, &alive);
        EXPECT_FALSE(alive);  // never ran up to the Probe
        EXPECT_TRUE(r.valid());
    }
    EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

using testing::SceneTest;

class StartsInOnEnable : public Component {
  public:
    explicit StartsInOnEnable(std::vector<std::string>* j) : j_(j) {}
    void OnEnable() override {
        j_->push_back("OnEnable");
        // Runs the routine nested within this call, so its first entry lands between the two
        // written here.
        StartCoroutine(Run());
        j_->push_back("OnEnable done");
    }
    Routine Run() {
        j_->push_back("routine before wait");
        co_await NextFrame{};
        j_->push_back("routine after wait");
    }
    std::vector<std::string>* j_;
};

TEST_F(SceneRoutine, RoutineStartedInOnEnableRunsBeforeOnEnableReturns) {
    GameObject::Create("money")->AddComponent<StartsInOnEnable>(&j);
    EXPECT_EQ(j, (std::vector<std::string>{"OnEnable", "routine before wait", "OnEnable done"}));
}

TEST_F(SceneRoutine, RoutineStartedByARoutineWaitsForTheNextFrame) {
    std::vector<std::string> updates;
    struct H : Component {};
    auto* h = GameObject::Create("h")->AddComponent<H>();
    int inner = 0;
    h->StartCoroutine([](H* host, int* n) -> Routine {
        co_await NextFrame{};
        // Started while the routine step is under way. The counter is passed on as a pointer to
        // the test's local, so it stays valid after the outer routine has ended.
        host->StartCoroutine([](int* m) -> Routine {
            ++*m;
            co_await NextFrame{};
            ++*m;
        }(n));
    }(h, &inner));
    Frames(1);
    EXPECT_EQ(inner, 1);  // ran to its first wait, not past it in the same pass
    Frames(1);
    EXPECT_EQ(inner, 2);
}

TEST_F(SceneRoutine, RoutinesResumeInStartOrder) {
    struct H : Component {};
    auto* h = GameObject::Create("h")->AddComponent<H>();
    // Each routine gets its own copy of i as a parameter, so the entries show which one wrote
    // them.
    for (int i = 0; i < 3; ++i)
        h->StartCoroutine([](std::vector<std::string>* jj, int n) -> Routine {
            co_await NextFrame{};
            jj->push_back(std::to_string(n));
        }(&j, i));
    Frames(1);
    EXPECT_EQ(j, (std::vector<std::string>{"0", "1", "2"}));
}

// At namespace scope, so the flag still exists for the Probe's destructor even if the routine is
// freed after the test body has ended.
bool gProbeAlive = false;

TEST_F(SceneRoutine, ResetFreesSuspendedRoutines) {
    struct H : Component {};
    auto* h = GameObject::Create("h")->AddComponent<H>();
    int ticks = 0;
    h->StartCoroutine(Forever(&ticks, &gProbeAlive));
    EXPECT_TRUE(gProbeAlive);
    // No frame runs in between: Reset itself must destroy the suspended routine, and the Probe
    // shows that it did.
    World::Reset();
    EXPECT_FALSE(gProbeAlive);
}

TEST_F(SceneRoutine, KeptObjectRoutineSurvivesASceneLoad) {
    SceneManager::Register("A", [] { GameObject::Create("a"); });
    struct H : Component {};
    GameObject* kept = GameObject::Create("kept");
    // Marked before the load, so the object and the routine on it are carried over to the new
    // scene.
    DontDestroyOnLoad(kept);
    int ticks = 0;
    bool alive = false;
    kept->AddComponent<H>()->StartCoroutine(Forever(&ticks, &alive));
    SceneManager::LoadScene("A");
    Frames(3);
    EXPECT_TRUE(alive);
    // One tick for each of the three frames, so the load costs the routine no resume.
    EXPECT_EQ(ticks, 3);
    World::Reset();  // while ticks and alive still exist
}

TEST_F(SceneRoutine, TimeWaitsAtFixedStepsEndOnTheRightFrame) {
    // 1/60 s steps do not add up exactly in binary; a 0.5 s wait still ends on frame 30.
    struct H : Component {};
    auto* h = GameObject::Create("h")->AddComponent<H>();
    int64_t endFrame = -1;
    h->StartCoroutine([](int64_t* f) -> Routine {
        co_await WaitSeconds(0.5);
        *f = Time::frameCount;
    }(&endFrame));
    // Thirty steps of 1/60 s make 0.5 s. Running forty leaves room for a late end to show up as a
    // wrong frame number and not as the initial -1.
    Frames(40, 1.0 / 60);
    EXPECT_EQ(endFrame, 30);
}

}  // namespace
}  // namespace engine
