/*
 * Checks what RemoveAllListeners spares and what happens when the listener list changes in the
 * middle of a call. The listeners bump captured locals, so each expected number tells which of
 * them ran.
 */
#include "engine/scene/event.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(SceneEvent, RemoveAllListenersKeepsSceneBoundOnes) {
    Event<int> e;
    int scene = 0, runtime = 0;
    e.AddPersistentListener([&](int v) { scene += v; });
    e.AddListener([&](int v) { runtime += v; });
    e.AddListener([&](int v) { runtime += 10 * v; });
    e.Invoke(1);
    EXPECT_EQ(scene, 1);
    EXPECT_EQ(runtime, 11);
    e.RemoveAllListeners();
    EXPECT_EQ(e.runtimeListenerCount(), 0);
    EXPECT_EQ(e.persistentListenerCount(), 1);
    e.Invoke(2);
    // 1 from the first call plus 2 from the second; runtime stays at 1 + 10.
    EXPECT_EQ(scene, 3);
    EXPECT_EQ(runtime, 11);
}

TEST(SceneEvent, ListenersChangedWhileInvoking) {
    Event<> e;
    int a = 0, b = 0, added = 0;
    // Captured by reference, because the id is known only after AddListener has taken the lambda.
    int idA = 0;
    idA = e.AddListener([&] {
        ++a;
        e.RemoveListener(idA);  // removes itself
        e.AddListener([&] { ++added; });
    });
    e.AddListener([&] { ++b; });
    e.Invoke();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(added, 0);  // added during the call: runs from the next one
    e.Invoke();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(added, 1);
}

}  // namespace
}  // namespace engine
