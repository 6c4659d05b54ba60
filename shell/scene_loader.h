#pragma once
// Moves between scenes by name: behind the transition overlay, with the history of visited
// scenes that the back button walks. The history is shared by every loader and lasts the whole
// run; every load that replaces the screen puts its scene on top (a reload of the top scene
// leaves one entry), additive loads do not enter it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace shell {

class SceneTransition;

class SceneLoader : public engine::Component {
  public:
    // How long the cover plays before the scene changes, in real seconds.
    static constexpr double kTransitionDelay = 0.4;

    SceneTransition* sceneTransition = nullptr;  // null: the lasting overlay
    // The back key (Escape, and the phone's back key, which the platform reports as Escape)
    // walks the history. A screen that gives the key another meaning turns this off.
    bool backKey = true;
    // A one-way screen (the start screen after the splash): the history starts at it, so back
    // from it only closes its panels.
    bool firstScreen = false;
    // Panels the back key closes before it leaves the screen: the last open one of the list
    // first, one per press.
    std::vector<engine::Ref<engine::GameObject>> closeFirst;

    static const std::vector<std::string>& sceneHistory() { return history_; }
    // Forgets every visited scene: the next load is the bottom of the history.
    static void ClearHistory();

    void LoadScene(const std::string& name);
    void LoadSceneRemoveLast(const std::string& name);
    // Back: the previous scene at once, without the cover. Nothing happens at the first scene.
    void LoadLastScene();
    // Leaves a one-way screen (the gate before the home screen): the history starts afresh at
    // `name`, so back from there never returns to the gate.
    void LoadSceneAsFirst(const std::string& name);
    // Back from a screen that may have been opened straight: the previous scene behind the
    // cover, or `home` when there is none. False, doing nothing, when neither exists.
    bool LoadPreviousOr(const std::string& home);
    // Loads a scene on top of the current one; the returned routine ends once it is loaded.
    engine::Coroutine AddScene(const std::string& name);
    void Exit();

    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    engine::Routine LoadAfterCover(std::string name);
    engine::Routine WaitForAdditive(std::string name);
    static void EnsureHistoryHandler();

    static inline std::vector<std::string> history_;
    static inline int64_t backFrame_ = -1;  // the frame whose back key a loader already took
};

}  // namespace shell
