/*
 * Exercises scene loading through two registered scenes whose builders each make one root object
 * with a recorder. Recorders, the Game builder and a sceneLoaded listener append to the fixture's
 * journal j, so a test can compare the exact order of events across a load. LoadScene queues a
 * request that is carried out at the end of World::RunFrame, so tests run a frame before looking
 * at the result. LoadSceneImmediate acts on the spot, but is refused while a frame is running.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "scene_fixture.h"

namespace engine {
namespace {

using testing::Recorder;
using testing::SceneTest;
using Journal = std::vector<std::string>;

class SceneLoading : public SceneTest {
  protected:
    // The base SetUp has to run first because it clears the scene registry; scenes registered
    // before it would be lost. Menu therefore gets build index 0 and Game gets 1, which the tests
    // that load or check by index rely on.
    void SetUp() override {
        SceneTest::SetUp();
        SceneManager::Register(
            "Menu", [this] { GameObject::Create("MenuRoot")->AddComponent<Recorder>(&j, "menu"); });
        SceneManager::Register("Game", [this] {
            GameObject::Create("GameRoot")->AddComponent<Recorder>(&j, "game");
            j.push_back("builder done");
        });
        // The returned id is kept because TearDown needs it to remove the listener. A single load
        // of Game journals "loaded Game", an additive one "loaded Game additive".
        listener = SceneManager::sceneLoaded.AddListener([this](Scene* s, LoadSceneMode m) {
            j.push_back("loaded " + s->name() + (m == LoadSceneMode::Additive ? " additive" : ""));
        });
    }
    // The listener captures this, so it must be gone before the fixture is. The builders capture
    // this too, and the base TearDown drops them by clearing the registry.
    void TearDown() override {
        SceneManager::sceneLoaded.RemoveListener(listener);
        SceneTest::TearDown();
    }
    int listener = 0;
};

TEST_F(SceneLoading, RegistrationOrderIsTheBuildIndex) {
    EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 2);
    EXPECT_TRUE(SceneManager::Exists("Game"));
    EXPECT_FALSE(SceneManager::Exists("Nope"));
    SceneManager::LoadSceneImmediate("Game");
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Game");
    EXPECT_EQ(SceneManager::GetActiveScene()->buildIndex(), 1);
    EXPECT_TRUE(SceneManager::GetActiveScene()->isLoaded());
}

TEST_F(SceneLoading, LoadTakesEffectAtTheEndOfTheFrameAndReplacesObjects) {
    SceneManager::LoadSceneImmediate("Menu");
    GameObject* kept = GameObject::Create("Music");
    kept->AddComponent<Recorder>(&j, "music");
    DontDestroyOnLoad(kept);
    // Held as a Ref, not a raw pointer, because it is tested again after the load has destroyed
    // the object, when it must read as false.
    Ref<GameObject> menuRoot = GameObject::Find("MenuRoot");
    ASSERT_TRUE(menuRoot);
    // Uses up the first frame of menu and music, Start calls included, so the journal compared
    // below begins with plain updates.
    World::RunFrame(0.1);
    j.clear();

    SceneManager::LoadScene("Game");
    EXPECT_TRUE(SceneManager::loadPending());
    World::RunFrame(0.1);
    EXPECT_FALSE(SceneManager::loadPending());
    // The old objects go (the kept one stays), the builder runs with the new objects waking as
    // they are made, then sceneLoaded; Start waits for the next frame.
    EXPECT_EQ(j, (Journal{"menu.Update", "music.Update", "menu.LateUpdate", "music.LateUpdate",
                          "menu.OnDisable", "menu.OnDestroy", "game.Awake", "game.OnEnable",
                          "builder done", "loaded Game"}));
    EXPECT_FALSE(menuRoot);
    EXPECT_NE(GameObject::Find("Music"), nullptr);
    EXPECT_EQ(GameObject::Find("Music")->scene()->name(), "DontDestroyOnLoad");
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Game");
    // In the frame after the load, game.Start comes before any update, and music updates ahead of
    // game because it was created earlier.
    j.clear();
    World::RunFrame(0.1);
    EXPECT_EQ(j, (Journal{"game.Start", "music.Update", "game.Update", "music.LateUpdate",
                          "game.LateUpdate"}));
}

TEST_F(SceneLoading, AdditiveLoadKeepsTheCurrentScene) {
    SceneManager::LoadSceneImmediate("Menu");
    SceneManager::LoadScene(1, LoadSceneMode::Additive);
    World::RunFrame(0.1);
    EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
    GameObject* game = GameObject::Find("GameRoot");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->scene()->name(), "Game");  // built into its own scene
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Menu");
    EXPECT_NE(std::find(j.begin(), j.end(), "loaded Game additive"), j.end());
    // A single load then replaces both.
    SceneManager::LoadScene("Menu");
    World::RunFrame(0.1);
    EXPECT_EQ(GameObject::Find("GameRoot"), nullptr);
    EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
    // Find alone cannot tell one MenuRoot from two. A total of one object shows that the first
    // MenuRoot was destroyed and a new one built.
    EXPECT_EQ(GameObject::AllObjects().size(), 1u);
}

TEST_F(SceneLoading, AnUnloadedSceneReadsNotLoaded) {
    SceneManager::LoadSceneImmediate("Menu");
    // The pointer is deliberately used after Game replaces Menu: the Scene keeps its name but
    // reports no roots and not loaded.
    Scene* menu = SceneManager::GetActiveScene();
    SceneManager::LoadSceneImmediate("Game");
    EXPECT_FALSE(menu->isLoaded());  // still a valid object
    EXPECT_TRUE(menu->GetRootGameObjects().empty());
    EXPECT_EQ(menu->name(), "Menu");
    Scene* game = SceneManager::GetActiveScene();
    EXPECT_EQ(game->GetRootGameObjects().size(), 1u);
    SceneManager::SetActiveScene(menu);  // not loaded: refused
    EXPECT_EQ(SceneManager::GetActiveScene(), game);
}

// Splash's builder runs at the end of the first frame and queues Menu there. That request must
// survive the load in progress, so loadPending stays true until the second frame ends.
TEST_F(SceneLoading, ALoadRequestedByABuilderWaitsForTheNextFrame) {
    SceneManager::Register("Splash", [] { SceneManager::LoadScene("Menu"); });
    SceneManager::LoadScene("Splash");
    World::RunFrame(0.1);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Splash");
    EXPECT_TRUE(SceneManager::loadPending());
    World::RunFrame(0.1);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Menu");
    EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
}

// Covers an unknown name, an index outside the registered 0 to 1, and the immediate variant. Each
// logs one error, and nothing is left queued.
TEST_F(SceneLoading, UnknownScenesAreRefusedWithAMessage) {
    LogCapture log;
    SceneManager::LoadScene("Nope");
    SceneManager::LoadScene(7);
    SceneManager::LoadSceneImmediate("Nope");
    EXPECT_FALSE(SceneManager::loadPending());
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
}

// A load at once would destroy objects the running frame still walks: inside a frame it is
// refused with an error naming LoadScene, and LoadScene does the load at the frame's end.
TEST_F(SceneLoading, LoadSceneImmediateInsideAFrameIsRefusedAndNamesLoadScene) {
    const std::string refusal =
        "LoadSceneImmediate('Game') is refused inside a frame; use "
        "LoadScene instead";
    for (const auto& [phase, name] : testing::kCallablePhases) {
        SCOPED_TRACE(name);
        // Every phase starts from a newly built Menu; World::Reset at the end of the loop body
        // drops the objects but keeps the registry, so the next load by name still works.
        SceneManager::LoadSceneImmediate("Menu");
        Ref<GameObject> menuRoot = GameObject::Find("MenuRoot");
        bool menuAfterCall = false;
        std::vector<LogEntry> logs;
        // CallInPhase returns false if the phase never came, so this also proves that the call was
        // made. The result is sampled inside the call to show that nothing changed on the spot,
        // while the checks after it, some frames later, show that the refused load was not queued
        // either.
        EXPECT_TRUE(testing::CallInPhase(phase, [&] {
            // The capture lives only for this one call, so the entries are copied out before it
            // ends and the count of one excludes messages from the rest of the frames.
            LogCapture log;
            SceneManager::LoadSceneImmediate("Game");
            menuAfterCall = menuRoot && !GameObject::Find("GameRoot");
            logs = log.entries();
        }));
        EXPECT_TRUE(menuAfterCall);
        EXPECT_TRUE(menuRoot);
        EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Menu");
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_EQ(logs[0].level, LogLevel::Error);
        EXPECT_EQ(logs[0].message, refusal);
        World::Reset();
    }
    // From a scene's own build, which runs in the frame's last phase.
    SceneManager::Register("Loader", [] { SceneManager::LoadSceneImmediate("Game"); });
    LogCapture log;
    SceneManager::LoadScene("Loader");
    World::RunFrame(0.1);
    // The refusal affects just the nested request: Loader itself still finishes loading and
    // becomes the active scene.
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Loader");
    EXPECT_EQ(GameObject::Find("GameRoot"), nullptr);
    EXPECT_TRUE(log.Contains(refusal));
    // Between frames the same call loads at once.
    SceneManager::LoadSceneImmediate("Game");
    EXPECT_NE(GameObject::Find("GameRoot"), nullptr);
}

TEST_F(SceneLoading, ChildrenOfKeptObjectsSurviveAndNonRootsAreRefused) {
    SceneManager::LoadSceneImmediate("Menu");
    GameObject* keeper = GameObject::Create("Keeper");
    GameObject* child = GameObject::Create("Child", keeper->transform());
    DontDestroyOnLoad(keeper);
    EXPECT_EQ(child->scene(), keeper->scene());
    GameObject* parent = GameObject::Create("Parent");
    GameObject* inner = GameObject::Create("Inner", parent->transform());
    // Opened after the accepted call on keeper, so the single warning belongs to inner, which has
    // a parent. Inner stays in Menu's scene and goes with it when Game loads.
    LogCapture log;
    DontDestroyOnLoad(inner);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    SceneManager::LoadSceneImmediate("Game");
    EXPECT_NE(GameObject::Find("Keeper/Child"), nullptr);
    EXPECT_EQ(GameObject::Find("Inner"), nullptr);
}

TEST_F(SceneLoading, ObjectsBeforeAnyLoadLiveInADefaultScene) {
    GameObject* go = GameObject::Create("early");
    ASSERT_NE(go->scene(), nullptr);
    EXPECT_EQ(go->scene(), SceneManager::GetActiveScene());
    EXPECT_EQ(go->scene()->GetRootGameObjects(), (std::vector<GameObject*>{go}));
    // The default scene is replaced by a single load like any other, taking its objects with it.
    SceneManager::LoadSceneImmediate("Menu");
    EXPECT_EQ(GameObject::Find("early"), nullptr);
}

TEST_F(SceneLoading, ResetClearsEverything) {
    SceneManager::LoadSceneImmediate("Menu");
    // An object that would outlive a scene load is included on purpose, since Reset must remove
    // that one as well.
    DontDestroyOnLoad(GameObject::Create("kept"));
    World::RunFrame(0.1);
    World::Reset();
    EXPECT_TRUE(GameObject::AllObjects().empty());
    EXPECT_EQ(Time::frameCount, 0);
    EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 2);  // the registry stays
}

}  // namespace
}  // namespace engine
