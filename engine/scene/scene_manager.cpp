#include "engine/scene/scene_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/engine_state.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace engine {

using internal::Engine;
using internal::State;

Event<Scene*, LoadSceneMode> SceneManager::sceneLoaded;

namespace {

int IndexOf(std::string_view name) {
    const auto& reg = Engine::S().registry;
    for (size_t i = 0; i < reg.size(); ++i)
        if (reg[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

void SceneManager::Register(std::string name, Builder build) {
    auto& reg = Engine::S().registry;
    if (int i = IndexOf(name); i >= 0) {  // re-registering replaces the builder, keeps the index
        reg[static_cast<size_t>(i)].build = std::move(build);
        return;
    }
    reg.push_back({std::move(name), std::move(build)});
}

void SceneManager::ClearRegistry() {
    Engine::S().registry.clear();
}

int SceneManager::sceneCountInBuildSettings() {
    return static_cast<int>(Engine::S().registry.size());
}

bool SceneManager::Exists(std::string_view name) {
    return IndexOf(name) >= 0;
}

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    const int index = IndexOf(name);
    if (index < 0) {
        Log::Error("Scene '" + std::string(name) + "' is not registered; the load is ignored");
        return;
    }
    Engine::S().pendingLoads.push_back({index, mode});
}

void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        Log::Error("No scene has build index " + std::to_string(buildIndex) +
                   "; the load is ignored");
        return;
    }
    Engine::S().pendingLoads.push_back({buildIndex, mode});
}

void SceneManager::LoadSceneImmediate(std::string_view name) {
    const int index = IndexOf(name);
    if (index < 0) {
        Log::Error("Scene '" + std::string(name) + "' is not registered; the load is ignored");
        return;
    }
    // A load now would destroy objects the running frame still walks; LoadScene loads the same
    // scene once the frame is done.
    if (World::insideFrame()) {
        Log::Error("LoadSceneImmediate('" + std::string(name) +
                   "') is refused inside a frame; use LoadScene instead");
        return;
    }
    Engine::LoadNow(index, LoadSceneMode::Single);
}

Scene* SceneManager::GetActiveScene() {
    return Engine::ActiveSceneOrDefault();
}

void SceneManager::SetActiveScene(Scene* s) {
    State& st = Engine::S();
    for (auto& sc : st.scenes)
        if (sc.get() == s) {
            st.activeScene = s;
            return;
        }
    Log::Warning("SetActiveScene: the scene is not loaded");
}

bool SceneManager::loadPending() {
    return !Engine::S().pendingLoads.empty();
}

namespace internal {

void Engine::LoadNow(int buildIndex, LoadSceneMode mode) {
    State& s = S();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(s.registry.size())) return;
    if (mode == LoadSceneMode::Single) {
        // Everything but the kept objects goes, with its callbacks. Those callbacks may make
        // new objects in the dying scenes: sweep until none are left.
        for (int round = 0; round < 8; ++round) {
            // Liveness cells, not pointers: one object's OnDestroy may destroy another root.
            std::vector<std::shared_ptr<Object*>> doomed;
            for (auto& go : s.objects)
                if (go && !go->beingDestroyed_ && !go->transform()->parent() &&
                    go->scene_ != s.keptScene.get())
                    doomed.push_back(go->lifeCell());
            if (doomed.empty()) break;
            for (auto& cell : doomed)
                if (*cell) DestroyObjectNow(static_cast<GameObject*>(*cell));
        }
        s.activeScene = nullptr;
        s.buildingScene = nullptr;
        for (auto& old : s.scenes) {
            old->loaded_ = false;
            s.unloadedScenes.push_back(std::move(old));
        }
        s.scenes.clear();
    }
    auto scene = std::make_unique<Scene>();
    scene->name_ = s.registry[static_cast<size_t>(buildIndex)].name;
    scene->buildIndex_ = buildIndex;
    scene->loaded_ = true;
    Scene* raw = scene.get();
    s.scenes.push_back(std::move(scene));
    if (mode == LoadSceneMode::Single || !s.activeScene) s.activeScene = raw;

    // The builder may replace the registry entry (or clear it); run a copy.
    SceneManager::Builder build = s.registry[static_cast<size_t>(buildIndex)].build;
    Scene* outer = s.buildingScene;
    s.buildingScene = raw;
    try {
        if (build) build();
    } catch (const std::exception& e) {
        Log::Error("Scene '" + raw->name_ + "' failed to build: " + e.what());
    } catch (...) {
        Log::Error("Scene '" + raw->name_ + "' failed to build");
    }
    s.buildingScene = outer;
    SceneManager::sceneLoaded.Invoke(raw, mode);
}

void Engine::ProcessLoads() {
    State& s = S();
    // Loads requested while these run (by a builder or a sceneLoaded listener) wait a frame.
    std::vector<PendingLoad> loads;
    loads.swap(s.pendingLoads);
    for (const PendingLoad& l : loads) LoadNow(l.buildIndex, l.mode);
}

}  // namespace internal

}  // namespace engine
