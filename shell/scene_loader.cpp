#include "shell/scene_loader.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "shell/modal_dialog.h"
#include "shell/scene_transition.h"

namespace shell {

namespace {
bool Known(const std::string& name) {
    if (engine::SceneManager::Exists(name)) return true;
    engine::Log::Error("SceneLoader: no scene named '" + name + "'");
    return false;
}
}  // namespace

void SceneLoader::EnsureHistoryHandler() {
    // Registered once for the process: the handler reads only the shared history, so it
    // serves every loader and every scene.
    static const int id = engine::SceneManager::sceneLoaded.AddListener(
        [](engine::Scene* scene, engine::LoadSceneMode mode) {
            if (mode != engine::LoadSceneMode::Single || !scene) return;
            if (history_.empty() || history_.back() != scene->name())
                history_.push_back(scene->name());
        });
    (void)id;
}

void SceneLoader::ClearHistory() {
    history_.clear();
    backFrame_ = -1;
}

void SceneLoader::Awake() {
    EnsureHistoryHandler();
    engine::Application::targetFrameRate = 60;
    // The scene that is already on screen when the first loader wakes (the start scene,
    // built before anyone listened) is the bottom of the history.
    if (history_.empty())
        if (engine::Scene* s = engine::SceneManager::GetActiveScene())
            history_.push_back(s->name());
}

void SceneLoader::Start() {
    // Set by the builder after Awake; by now the scene's own load has entered the history.
    if (!firstScreen) return;
    history_.clear();
    if (engine::Scene* s = gameObject()->scene()) history_.push_back(s->name());
}

void SceneLoader::Update() {
    if (!backKey || !engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    // The back key answers an open dialog first; the screen stays.
    if (ModalDialog::HoldsBackKey()) return;
    // Several loaders may share a screen; one back press is one step back.
    if (backFrame_ == engine::Time::frameCount) return;
    backFrame_ = engine::Time::frameCount;
    for (auto it = closeFirst.rbegin(); it != closeFirst.rend(); ++it)
        if (*it && (*it)->activeSelf()) {
            (*it)->SetActive(false);
            return;
        }
    LoadLastScene();
}

void SceneLoader::LoadScene(const std::string& name) {
    if (!Known(name)) return;
    // A paused game stops game time; the change must not wait on it, and the next scene
    // must not start paused.
    engine::Time::timeScale = 1;
    SceneTransition* cover = sceneTransition ? sceneTransition : SceneTransition::playerInstance();
    if (cover) cover->Appearing();
    StartCoroutine(LoadAfterCover(name));
}

engine::Routine SceneLoader::LoadAfterCover(std::string name) {
    co_await engine::WaitSecondsRealtime(kTransitionDelay);
    engine::SceneManager::LoadScene(name);
}

void SceneLoader::LoadSceneRemoveLast(const std::string& name) {
    if (!Known(name)) return;
    if (!history_.empty()) history_.pop_back();
    LoadScene(name);
}

void SceneLoader::LoadLastScene() {
    if (history_.size() < 2) return;
    history_.pop_back();
    engine::Time::timeScale = 1;
    engine::SceneManager::LoadScene(history_.back());
}

void SceneLoader::LoadSceneAsFirst(const std::string& name) {
    if (!Known(name)) return;
    history_.clear();
    LoadScene(name);
}

bool SceneLoader::LoadPreviousOr(const std::string& home) {
    if (history_.size() >= 2) {
        LoadSceneRemoveLast(history_[history_.size() - 2]);
        return true;
    }
    if (!engine::SceneManager::Exists(home)) return false;
    LoadSceneRemoveLast(home);
    return true;
}

engine::Coroutine SceneLoader::AddScene(const std::string& name) {
    if (!Known(name)) return {};
    engine::SceneManager::LoadScene(name, engine::LoadSceneMode::Additive);
    return StartCoroutine(WaitForAdditive(name));
}

engine::Routine SceneLoader::WaitForAdditive(std::string name) {
    auto loaded = std::make_shared<bool>(false);
    // Removed however the wait ends: a routine stopped with its screen leaves no listener.
    struct Listening {
        int id;
        ~Listening() { engine::SceneManager::sceneLoaded.RemoveListener(id); }
    } listening{engine::SceneManager::sceneLoaded.AddListener(
        [loaded, name](engine::Scene* s, engine::LoadSceneMode mode) {
            if (mode == engine::LoadSceneMode::Additive && s && s->name() == name) *loaded = true;
        })};
    while (!*loaded) co_await engine::EndOfFrame();
}

void SceneLoader::Exit() {
    engine::Application::Quit();
}

}  // namespace shell
