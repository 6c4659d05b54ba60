// Moving between scenes: the history the back button walks, the cover that lasts across scenes,
// and changes that do not wait on a paused game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/ui/animation.h"
#include "shell/scene_loader.h"
#include "shell/scene_transition.h"
#include "tests/shell/flow_fixture.h"

namespace shell::testing {
namespace {

// Starts each test on scene A with B and C ready to load. All three scenes build the same objects,
// so a test's result depends on the path taken and not on the scene.
class SceneLoaderTest : public FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        for (const char* name : {"A", "B", "C"})
            engine::SceneManager::Register(name, [] {
                // Every scene asks for the overlay, as each may be the first one loaded; the one
                // already there is kept across changes.
                SceneTransition::Create();
                engine::GameObject::Create("Buttons")->AddComponent<SceneLoader>();
            });
        engine::SceneManager::LoadSceneImmediate("A");
    }
    // Looked up anew on each call, because a loader belongs to its scene and a stored pointer
    // would not survive a load.
    static SceneLoader* Loader() { return engine::GameObject::FindObjectOfType<SceneLoader>(); }
    // Longer than the cover's delay and its fade.
    static void Settle() { Frames(60); }
    static engine::GameObject* Cover() {
        // Gives null when no overlay exists, so a test can assert on it before reading its state.
        SceneTransition* t = SceneTransition::playerInstance();
        return t ? t->transform()->Find("Cover")->gameObject() : nullptr;
    }
};

// One row of a history table: an operation, its scene argument, and the scene and history expected
// once everything has settled. The scene stays empty for back and key, which take none.
struct Step {
    std::string op;  // load, removeLast, back, add, key, first, previousOr
    std::string scene;
    std::string active;  // the scene on screen afterwards
    std::vector<std::string> history;
};

struct HistoryCase {
    const char* name;
    std::vector<Step> steps;
};

class SceneHistoryTable : public SceneLoaderTest,
                          public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(SceneHistoryTable, BackWalksWhatWasVisited) {
    // The history already holds A, because the immediate load during set-up was recorded.
    EXPECT_EQ(SceneLoader::sceneHistory(), std::vector<std::string>{"A"});
    int n = 0;
    for (const Step& s : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(n++) + ": " + s.op + " " + s.scene);
        // An operation name that matches no branch does nothing, and the row then checks the
        // unchanged state, so a new name needs a branch here as well.
        if (s.op == "load")
            Loader()->LoadScene(s.scene);
        else if (s.op == "removeLast")
            Loader()->LoadSceneRemoveLast(s.scene);
        else if (s.op == "back")
            Loader()->LoadLastScene();
        else if (s.op == "add")
            Loader()->AddScene(s.scene);
        else if (s.op == "key")
            engine::Input::QueueKey(engine::KeyCode::Escape, true);
        else if (s.op == "first")
            Loader()->LoadSceneAsFirst(s.scene);
        else if (s.op == "previousOr")
            Loader()->LoadPreviousOr(s.scene);
        // For a key step the queued press is read in the first of these frames. The release then
        // gets a frame of its own, so the next key step counts as a new press.
        Settle();
        engine::Input::QueueKey(engine::KeyCode::Escape, false);
        Frame();
        EXPECT_EQ(Active(), s.active);
        EXPECT_EQ(SceneLoader::sceneHistory(), s.history);
    }
}

// The last entry of the history is the current scene. From A, B a plain load of C gives A, B, C;
// removeLast swaps the end and gives A, C; first drops everything and gives C. Going back with one
// entry left stays put. previousOr goes back when there is an earlier entry and otherwise loads
// the named scene as the only one. An unknown name changes neither the scene nor the history.
INSTANTIATE_TEST_SUITE_P(
    Flow, SceneHistoryTable,
    ::testing::Values(
        HistoryCase{"ThereAndBackTwice",
                    {{"load", "B", "B", {"A", "B"}},
                     {"load", "C", "C", {"A", "B", "C"}},
                     {"back", "", "B", {"A", "B"}},
                     {"back", "", "A", {"A"}},
                     {"back", "", "A", {"A"}}}},
        HistoryCase{"RemoveLastTakesTheCurrentPlace",
                    {{"load", "B", "B", {"A", "B"}},
                     {"removeLast", "C", "C", {"A", "C"}},
                     {"back", "", "A", {"A"}}}},
        HistoryCase{"RestartKeepsOneEntry",
                    {{"load", "B", "B", {"A", "B"}},
                     {"load", "B", "B", {"A", "B"}},
                     {"back", "", "A", {"A"}}}},
        HistoryCase{"AdditiveStaysOutOfTheHistory",
                    {{"load", "B", "B", {"A", "B"}},
                     {"add", "C", "B", {"A", "B"}},
                     {"back", "", "A", {"A"}}}},
        HistoryCase{"BackKeyGoesBackOneStep",
                    {{"load", "B", "B", {"A", "B"}},
                     {"load", "C", "C", {"A", "B", "C"}},
                     {"key", "", "B", {"A", "B"}}}},
        HistoryCase{"AOneWayScreenStartsTheHistoryAfresh",
                    {{"load", "B", "B", {"A", "B"}},
                     {"first", "C", "C", {"C"}},
                     {"back", "", "C", {"C"}},
                     {"key", "", "C", {"C"}}}},
        HistoryCase{"LeavingGoesBackWhereItCameFrom",
                    {{"load", "B", "B", {"A", "B"}}, {"previousOr", "C", "A", {"A"}}}},
        HistoryCase{"LeavingAStraightStartGoesHome",
                    {{"previousOr", "B", "B", {"B"}}, {"back", "", "B", {"B"}}}},
        HistoryCase{"LeavingWithNoHomeStays",
                    {{"previousOr", "Nowhere", "A", {"A"}}, {"first", "Nowhere", "A", {"A"}}}},
        HistoryCase{"UnknownSceneLeavesAllAlone",
                    {{"load", "Nowhere", "A", {"A"}},
                     {"removeLast", "Nowhere", "A", {"A"}},
                     {"add", "Nowhere", "A", {"A"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The back key closes the screen's open panels first, the last of the list first, one per
// press; only then does it leave the screen.
TEST_F(SceneLoaderTest, BackClosesOpenPanelsBeforeLeaving) {
    // Going to B first puts A in the history, so leaving the screen is a visible change.
    Loader()->LoadScene("B");
    Settle();
    engine::GameObject* first = engine::GameObject::Create("First");
    engine::GameObject* second = engine::GameObject::Create("Second");
    engine::GameObject* closed = engine::GameObject::Create("Closed");
    // This panel is last in the list but already closed, so it must be skipped without using up a
    // press.
    closed->SetActive(false);
    Loader()->closeFirst = {engine::Ref<engine::GameObject>(first),
                            engine::Ref<engine::GameObject>(second),
                            engine::Ref<engine::GameObject>(closed)};
    // The key goes down for one frame and is released before settling, so one call is one press,
    // and any scene change it causes has finished by the time the checks run.
    auto press = [] {
        engine::Input::QueueKey(engine::KeyCode::Escape, true);
        Frame();
        engine::Input::QueueKey(engine::KeyCode::Escape, false);
        Settle();
    };
    // Three presses in turn close Second, close First, and then leave B for A.
    press();
    EXPECT_TRUE(first->activeSelf());
    EXPECT_FALSE(second->activeSelf());
    EXPECT_EQ(Active(), "B");
    press();
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(Active(), "B");
    press();
    EXPECT_EQ(Active(), "A");
}

// The start screen after the splash is one-way: once it is shown, back from it (or from the
// screen it leads to) never returns to the splash.
TEST_F(SceneLoaderTest, AOneWayScreenIsTheBottomOfTheHistory) {
    // The flag is set on the loader just after it is added, while the scene is being built, so the
    // loader must not settle the history before the builder has finished.
    engine::SceneManager::Register("Gate", [] {
        engine::GameObject::Create("Buttons")->AddComponent<SceneLoader>()->firstScreen = true;
    });
    Loader()->LoadScene("Gate");
    Settle();
    EXPECT_EQ(Active(), "Gate");
    // A was visited first, but entering Gate drops it, so the history is Gate alone and not A,
    // Gate.
    EXPECT_EQ(SceneLoader::sceneHistory(), std::vector<std::string>{"Gate"});
    engine::Input::QueueKey(engine::KeyCode::Escape, true);
    Frame();
    engine::Input::QueueKey(engine::KeyCode::Escape, false);
    Settle();
    EXPECT_EQ(Active(), "Gate");
}

TEST_F(SceneLoaderTest, TheSceneChangesAfterTheCoverHasPlayed) {
    Loader()->LoadScene("B");
    // The change waits until the cover is closed, so the player does not see the old scene vanish.
    // After 12 frames the cover is up over A; after 30 frames, 0.5 s, B is active.
    Frames(12);  // 0.2 s: covering, still the old scene
    EXPECT_EQ(Active(), "A");
    ASSERT_NE(Cover(), nullptr);
    EXPECT_TRUE(Cover()->activeSelf());
    Frames(18);  // past 0.4 s
    EXPECT_EQ(Active(), "B");
    Settle();
    EXPECT_FALSE(Cover()->activeSelf()) << "the new scene is uncovered";
}

TEST_F(SceneLoaderTest, APausedGameStillChangesSceneAndResumes) {
    // Scaled time stands still at 0, so the cover's delay has to run on unscaled time; otherwise B
    // would not be reached.
    engine::Time::timeScale = 0;
    Loader()->LoadScene("B");
    Frames(30);
    EXPECT_EQ(Active(), "B");
    // The load also ends the pause, so the new scene does not start frozen.
    EXPECT_EQ(engine::Time::timeScale, 1);
    Settle();
    EXPECT_FALSE(Cover()->activeSelf());
}

TEST_F(SceneLoaderTest, OneOverlayLastsAcrossScenes) {
    SceneTransition* first = SceneTransition::playerInstance();
    ASSERT_NE(first, nullptr);
    Loader()->LoadScene("B");
    Settle();
    Loader()->LoadScene("C");
    Settle();
    // Comparing the pointer shows that it is the same object after two changes, and the count
    // below shows that the overlays requested by B and C did not pile up beside it.
    EXPECT_EQ(SceneTransition::playerInstance(), first);
    EXPECT_EQ(engine::GameObject::FindObjectsOfType<SceneTransition>(true).size(), 1u);
}

TEST_F(SceneLoaderTest, ASceneWithoutAnOverlayStillLoads) {
    // The reset removes the overlay made during set-up, since it would otherwise last into the
    // bare scene. The registry is kept, which is why B can still be loaded below.
    engine::World::Reset();
    SceneLoader::ClearHistory();
    engine::SceneManager::Register(
        "Bare", [] { engine::GameObject::Create("Buttons")->AddComponent<SceneLoader>(); });
    engine::SceneManager::LoadSceneImmediate("Bare");
    ASSERT_EQ(SceneTransition::playerInstance(), nullptr);
    // With no cover to wait for, the loader must change the scene by itself and not wait for an
    // animation that will not come.
    Loader()->LoadScene("B");
    Settle();
    EXPECT_EQ(Active(), "B");
}

TEST_F(SceneLoaderTest, AnAdditiveLoadIsNotCoveredNorUncovered) {
    Settle();  // the first scene's own uncovering
    ASSERT_FALSE(Cover()->activeSelf());
    // The builder of C asks for an overlay too, so this load runs the same code as a full change
    // and still must not show the cover.
    Loader()->AddScene("C");
    Frames(3);
    EXPECT_FALSE(Cover()->activeSelf()) << "no cover flashes over the running screen";
}

TEST_F(SceneLoaderTest, AddSceneEndsOnceTheSceneIsLoaded) {
    // Taken before the call, so the last check can tell whether waiting left a listener behind on
    // the static event, where it would pile up with every additive load.
    const int listeners = engine::SceneManager::sceneLoaded.runtimeListenerCount();
    engine::Coroutine wait = Loader()->AddScene("C");
    // The returned coroutine is already running and ends by itself once the scene has loaded, so a
    // caller can wait on it.
    EXPECT_TRUE(wait.running());
    Frames(2);
    EXPECT_FALSE(wait.running());
    // An additive load puts C beside A, and A stays the active scene.
    EXPECT_EQ(Active(), "A");
    EXPECT_EQ(engine::SceneManager::sceneLoaded.runtimeListenerCount(), listeners);
}

TEST_F(SceneLoaderTest, ExitQuits) {
    Loader()->Exit();
    EXPECT_TRUE(engine::Application::quitRequested());
    // The quit request is global state, so it is cleared here and later tests do not start with it
    // set.
    engine::Application::ClearQuit();
}

}  // namespace
}  // namespace shell::testing
