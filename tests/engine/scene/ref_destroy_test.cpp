/*
 * Checks when destroyed objects and components really go away, and what a Ref to them reads before
 * and after. Destroy marks its target and leaves the freeing to the last step of the frame, so
 * most tests request, run a frame and then look whether the Ref has emptied. DestroyImmediate
 * frees within the call and is refused while a frame is running. The Invoke tests cover named
 * timed calls, which count scaled time and end with their owner. Frames(n) advances n frames of
 * 0.1 s here.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "scene_fixture.h"

namespace engine {
namespace {

using testing::Recorder;
using testing::SceneTest;
class SceneDestroy : public SceneTest {};
using Journal = std::vector<std::string>;

struct Marker : Component {};

TEST_F(SceneDestroy, RefEmptiesAtTheEndOfTheFrameOfDestroy) {
    GameObject* go = GameObject::Create("piece");
    Ref<GameObject> ref = go;
    // The component and the Transform are tracked separately from the object, to show that
    // destroying the object empties their Refs as well.
    Ref<Marker> comp = go->AddComponent<Marker>();
    Ref<Transform> t = go->transform();
    Ref<Component> up = comp;  // upcast shares the liveness
    Destroy(go);
    EXPECT_TRUE(ref);  // still present during the frame
    EXPECT_TRUE(go->destroyRequested());
    World::RunFrame(0.1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref, nullptr);
    EXPECT_FALSE(comp);
    EXPECT_FALSE(t);
    EXPECT_FALSE(up);
    EXPECT_EQ(comp.get(), nullptr);
    EXPECT_TRUE(GameObject::AllObjects().empty());
}

TEST_F(SceneDestroy, DestroyingAParentTakesItsChildren) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", root->transform());
    GameObject* grandchild = GameObject::Create("gc", child->transform());
    grandchild->AddComponent<Recorder>(&j, "gc");
    Ref<GameObject> gc = grandchild;
    GameObject* other = GameObject::Create("other");
    j.clear();
    Destroy(root);
    World::RunFrame(0.1);
    EXPECT_FALSE(gc);
    // Only the root was asked to go. The grandchild still lives through a whole frame, its first
    // Start included, and is torn down in the destroy step.
    EXPECT_EQ(j,
              (Journal{"gc.Start", "gc.Update", "gc.LateUpdate", "gc.OnDisable", "gc.OnDestroy"}));
    // An ASSERT, because the next line indexes the list and must not run if it is empty.
    ASSERT_EQ(GameObject::AllObjects().size(), 1u);
    EXPECT_EQ(GameObject::AllObjects()[0], other);
}

TEST_F(SceneDestroy, DestroyOfAChildUnlinksItFromItsParent) {
    GameObject* root = GameObject::Create("root");
    GameObject* a = GameObject::Create("a", root->transform());
    GameObject::Create("b", root->transform());
    Destroy(a);
    World::RunFrame(0.1);
    // "b" moves up from index 1 to index 0 once "a" is unlinked.
    ASSERT_EQ(root->transform()->childCount(), 1);
    EXPECT_EQ(root->transform()->GetChild(0)->gameObject()->name(), "b");
}

TEST_F(SceneDestroy, DestroyingAComponentKeepsTheObject) {
    GameObject* go = GameObject::Create("go");
    auto* r = go->AddComponent<Recorder>(&j, "r");
    Ref<Recorder> ref = r;
    j.clear();
    // Stricter than destroying the whole object: a component marked on its own gets no further
    // Start or Update, whereas those of a marked object still finish the frame.
    Destroy(r);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);  // reads absent to look-ups at once
    World::RunFrame(0.1);
    EXPECT_EQ(j, (Journal{"r.OnDisable", "r.OnDestroy"}));  // no Start/Update after the request
    EXPECT_FALSE(ref);
    EXPECT_EQ(go->components().size(), 1u);  // just the Transform
    // Created only now, so the count covers nothing but the refused call below.
    LogCapture log;
    Destroy(go->transform());  // refused: an object always has its Transform
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    World::RunFrame(0.1);
    EXPECT_NE(go->transform(), nullptr);
}

TEST_F(SceneDestroy, DelayedDestroyWaitsForScaledTime) {
    GameObject* go = GameObject::Create("go");
    Ref<GameObject> ref = go;
    // Until the delay has run out the object is not even marked, so destroyRequested stays false.
    Destroy(go, 0.5f);
    Frames(4);  // 0.4 s
    EXPECT_TRUE(ref);
    EXPECT_FALSE(go->destroyRequested());
    // Ten frames at scale zero add nothing, so the timer stands at 0.4 s. One more frame at scale
    // 1 brings it to 0.5 s, and the object goes in that same frame.
    Time::timeScale = 0;
    Frames(10);
    EXPECT_TRUE(ref);
    Time::timeScale = 1;
    Frames(1);  // 0.5 s
    EXPECT_FALSE(ref);
}

TEST_F(SceneDestroy, DestroyImmediateAndDoubleDestroy) {
    GameObject* go = GameObject::Create("go");
    Ref<GameObject> ref = go;
    Destroy(go);
    Destroy(go);  // twice in a frame: destroyed once
    World::RunFrame(0.1);
    EXPECT_FALSE(ref);
    GameObject* now = GameObject::Create("now");
    Ref<GameObject> r2 = now;
    DestroyImmediate(now);
    EXPECT_FALSE(r2);
    Destroy(r2);  // an empty Ref is ignored
    World::RunFrame(0.1);
}

// Freeing at once inside a frame would pull an object out from under the loop that walks it:
// the call is refused in every phase, the error names the deferred call, and that call works.
TEST_F(SceneDestroy, DestroyImmediateInsideAFrameIsRefusedAndNamesDestroy) {
    for (const auto& [phase, name] : testing::kCallablePhases) {
        SCOPED_TRACE(name);
        GameObject* target = GameObject::Create("target");
        target->AddComponent<Recorder>(&j, "target");
        Ref<GameObject> ref = target;
        // Starts out false, so a callback that never ran would fail the check below.
        bool aliveAfterCall = false;
        std::vector<LogEntry> logs;
        EXPECT_TRUE(testing::CallInPhase(phase, [&] {
            // The capture lives only as long as the callback and so holds just what the refused
            // call logs; its entries are copied out for the checks after the frame.
            LogCapture log;
            DestroyImmediate(target);
            aliveAfterCall = static_cast<bool>(ref);
            logs = log.entries();
        }));
        EXPECT_TRUE(aliveAfterCall);
        // The refused call is dropped and not turned into a deferred destroy, so the target is
        // still there once the frame is over.
        EXPECT_TRUE(ref);
        EXPECT_EQ(std::count(j.begin(), j.end(), "target.OnDestroy"), 0);
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].level, LogLevel::Error);
        EXPECT_EQ(logs[0].message,
                  "DestroyImmediate is refused inside a frame; use Destroy instead");
        EXPECT_EQ(logs[0].context, "target");
        Destroy(ref);
        World::RunFrame(0.1);
        EXPECT_FALSE(ref);
        // Each phase starts from an empty world and an empty journal, otherwise the count of
        // "target.OnDestroy" would carry over.
        World::Reset();
        j.clear();
    }
}

// Objects destroyed before the end of the frame are still found in that frame... but not
// through a look-up that the frame's later code would trust.
struct SelfDestroyer : Component {
    void Update() override { Destroy(gameObject()); }
    // Runs in the destroy step itself. Find still sees the victim, as nobody has marked it so far,
    // and the new request must be served before the step ends.
    void OnDestroy() override {
        // Destroying something else from OnDestroy takes effect in the same step.
        if (GameObject* o = GameObject::Find("victim")) Destroy(o);
    }
};

TEST_F(SceneDestroy, DestroyRequestedFromOnDestroyRunsInTheSameStep) {
    GameObject::Create("killer")->AddComponent<SelfDestroyer>();
    Ref<GameObject> victim = GameObject::Create("victim");
    World::RunFrame(0.1);
    EXPECT_FALSE(victim);
    EXPECT_TRUE(GameObject::AllObjects().empty());
}

struct Ticker : Component {
    int calls = 0;
};

TEST_F(SceneDestroy, InvokeAndInvokeRepeatingCountScaledTime) {
    auto* t = GameObject::Create("t")->AddComponent<Ticker>();
    int once = 0, rep = 0;
    t->Invoke("Once", 0.3f, [&] { ++once; });
    // First due at 0.2 s and then every 0.2 s: one call by 0.3 s, and further ones at 0.4, 0.6 and
    // 0.8 s make four.
    t->InvokeRepeating("Rep", 0.2f, 0.2f, [&] { ++rep; });
    EXPECT_TRUE(t->IsInvoking("Once"));
    Frames(2);
    EXPECT_EQ(once, 0);
    EXPECT_EQ(rep, 1);
    Frames(1);  // 0.3 s
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(t->IsInvoking("Once"));
    Time::timeScale = 0;
    Frames(5);
    EXPECT_EQ(rep, 1);
    Time::timeScale = 1;
    Frames(5);  // 0.8 s
    EXPECT_EQ(rep, 4);
    t->CancelInvoke("Rep");
    EXPECT_FALSE(t->IsInvoking("Rep"));
    Frames(5);
    EXPECT_EQ(rep, 4);
}

TEST_F(SceneDestroy, InvokeByNameCanBePendingTwiceAndDiesWithItsOwner) {
    GameObject* go = GameObject::Create("t");
    auto* t = go->AddComponent<Ticker>();
    int n = 0;
    t->Invoke("Add", 0.1f, [&] { ++n; });
    // The same name twice gives two pending calls, not a replacement, so both add 1. Had "Other"
    // survived its cancel, n would be 102.
    t->Invoke("Add", 0.1f, [&] { ++n; });
    t->Invoke("Other", 0.1f, [&] { n += 100; });
    t->CancelInvoke("Other");
    Frames(1);
    EXPECT_EQ(n, 2);
    t->Invoke("Late", 1.f, [&] { ++n; });
    Destroy(go);
    // Twenty frames are 2 s, well past the 1 s that "Late" asked for; it never fires because its
    // owner went in the first of them.
    Frames(20);
    EXPECT_EQ(n, 2);
}

TEST_F(SceneDestroy, InvokeCallbackMayScheduleAnother) {
    auto* t = GameObject::Create("t")->AddComponent<Ticker>();
    int n = 0;
    // The lambda refers to itself by reference, so this variable must outlive every pending call.
    // The third run makes n 3 and schedules nothing more.
    std::function<void()> again = [&] {
        if (++n < 3) t->Invoke("Again", 0, again);
    };
    t->Invoke("Again", 0, again);
    Frames(1);
    EXPECT_EQ(n, 1);  // a call added by a call waits for the next frame
    Frames(5);
    EXPECT_EQ(n, 3);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

using testing::SceneTest;

// Tools may destroy at once from callbacks; the bookkeeping must stay whole under ASan.
struct KillsOnDestroy : Component {
    // Empties when the target goes, so a target that is already gone is skipped in OnDestroy.
    Ref<GameObject> target;
    void OnDestroy() override {
        if (target) DestroyImmediate(target.get());
    }
};

TEST_F(SceneDestroy, ImmediateDestroysFromOnDestroyAreSafe) {
    const char* cases[] = {"parent", "sibling", "self"};
    // While the child is being destroyed, its own OnDestroy destroys the parent above it, the
    // sibling beside it or the child again. The outer call must still complete in each case.
    for (const char* which : cases) {
        GameObject* parent = GameObject::Create("parent");
        GameObject* child = GameObject::Create("child", parent->transform());
        GameObject* sibling = GameObject::Create("sibling", parent->transform());
        auto* k = child->AddComponent<KillsOnDestroy>();
        // Converted to std::string so that the text is compared and not the pointers.
        k->target = std::string(which) == "parent"    ? parent
                    : std::string(which) == "sibling" ? sibling
                                                      : child;
        Ref<GameObject> p = parent, c = child, s = sibling;
        DestroyImmediate(child);
        EXPECT_FALSE(c) << which;
        // Destroying the parent takes the whole family with it, the sibling included.
        if (std::string(which) == "parent") {
            EXPECT_FALSE(p);
            EXPECT_FALSE(s);
        } else {
            EXPECT_TRUE(p) << which;
            // With "sibling" both children are gone, leaving 0; with "self" the sibling remains,
            // leaving 1.
            EXPECT_EQ(p->transform()->childCount(), std::string(which) == "sibling" ? 0 : 1);
        }
        World::Reset();
    }
}

}  // namespace
}  // namespace engine
