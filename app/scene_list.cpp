#include "app/scene_list.h"

#include <string>
#include <utility>
#include <vector>

#include "app/demo_scene.h"
#include "engine/scene/scene_manager.h"

namespace app {

namespace {

struct Entry {
    const char* name;
    void (*build)();
};

// Build order.
const std::vector<Entry>& sceneList() {
    static const std::vector<Entry> list = {
        {kDemoSceneName, &BuildDemoScene},
    };
    return list;
}

}  // namespace

void RegisterScenes() {
    for (const Entry& e : sceneList())
        if (!engine::SceneManager::Exists(e.name)) engine::SceneManager::Register(e.name, e.build);
}

std::string DefaultSceneName() {
    return sceneList().front().name;
}

}  // namespace app
