#include "app/scene_list.h"

#include <string>
#include <utility>
#include <vector>

#include "app/demo_scene.h"
#include "engine/scene/scene_manager.h"
#include "scenes/category_scene.h"
#include "scenes/gifts_scene.h"
#include "scenes/import_scene.h"
#include "scenes/menu_scene.h"
#include "scenes/my_puzzles_scene.h"
#include "scenes/settings_scene.h"
#include "scenes/splash_scene.h"
#include "scenes/start_scene.h"
#include "scenes/test_scene.h"
#include "scenes/ui_gallery.h"

namespace app {

namespace {

struct Entry {
    const char* name;
    void (*build)();
};

// Build order. A new screen is one line here (and its builder in scenes/). The splash is first
// (the game opens there) and hands over to the scene after it.
const std::vector<Entry>& sceneList() {
    static const std::vector<Entry> list = {
        {scenes::kSplashSceneName, &scenes::BuildSplashScene},
        {scenes::kStartSceneName, &scenes::BuildStartScene},
        {scenes::kMenuSceneName, &scenes::BuildMenuScene},
        {scenes::kSettingsSceneName, &scenes::BuildSettingsScene},
        {scenes::kCategorySceneName, &scenes::BuildCategoryScene},
        {scenes::kMyPuzzlesSceneName, &scenes::BuildMyPuzzlesScene},
        {scenes::kImportSceneName, &scenes::BuildImportScene},
        {scenes::kGiftsSceneName, &scenes::BuildGiftsScene},
        {scenes::kTestSceneName, &scenes::BuildTestScene},
        {kDemoSceneName, &BuildDemoScene},
        {scenes::kUiGallerySceneName, &scenes::BuildUiGallery},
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
