#pragma once
// Scenes are builder functions registered by name; their registration order is the build index.
// A load takes effect at the end of the frame: the old scene's objects are destroyed except those
// kept with DontDestroyOnLoad, the builder creates the new objects (they wake as created), then
// sceneLoaded runs, then their Starts before their first Updates. An additive load keeps the
// current scene.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/event.h"

namespace engine {

class GameObject;
namespace internal {
struct Engine;
}

enum class LoadSceneMode { Single = 0, Additive = 1 };

class Scene {
  public:
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    std::vector<GameObject*> GetRootGameObjects() const;

  private:
    friend class World;
    friend class SceneManager;
    friend struct internal::Engine;
    std::string name_;
    int buildIndex_ = -1;
    bool loaded_ = false;
};

class SceneManager {
  public:
    using Builder = std::function<void()>;
    static void Register(std::string name, Builder build);
    static void ClearRegistry();  // tests
    static int sceneCountInBuildSettings();
    static bool Exists(std::string_view name);

    static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // Builds a scene right now (program start, tests), replacing everything but kept objects.
    // Inside a frame it is refused with an error naming LoadScene.
    static void LoadSceneImmediate(std::string_view name);

    static Scene* GetActiveScene();
    static void SetActiveScene(Scene* s);
    static bool loadPending();

    static Event<Scene*, LoadSceneMode> sceneLoaded;
};

}  // namespace engine
