// tessellar: the game. See app_options.h for the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/scene_list.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "scenes/ui_gallery.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const app::ParseResult parsed = app::ParseAppOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "tessellar: %s\n\n%s", parsed.error.c_str(), app::AppUsage().c_str());
        return 2;
    }
    const app::AppOptions& o = parsed.options;
    if (o.help) {
        std::printf("%s", app::AppUsage().c_str());
        return 0;
    }

    if (!o.dataDir.empty()) {
        engine::Files::SetPersistentDataPath(o.dataDir);
        if (!engine::Files::DirectoryExists(o.dataDir)) {
            std::fprintf(stderr, "tessellar: cannot use the data directory %s\n",
                         o.dataDir.c_str());
            return 1;
        }
        engine::Prefs::Reload();
    }

    app::RegisterScenes();
    scenes::RegisterUiGallery();
    const std::string scene = o.scene.empty() ? app::DefaultSceneName() : o.scene;
    if (!engine::SceneManager::Exists(scene)) {
        std::fprintf(stderr, "tessellar: there is no scene named \"%s\"\n", scene.c_str());
        return 2;
    }

    engine::PlatformOptions po;
    po.backend = o.headless ? engine::BackendKind::Headless : engine::BackendKind::Sdl;
    po.width = o.width;
    po.height = o.height;
    po.dpi = o.dpi;
    po.forceSoftware = o.software;
    po.touchScreen = o.touch;
    std::string error;
    if (!engine::Platform::Init(po, &error)) {
        std::fprintf(stderr, "tessellar: %s\n", error.c_str());
        return 1;
    }

    engine::SceneManager::LoadSceneImmediate(scene);

    const int frames = o.frames ? *o.frames : (o.headless ? 120 : -1);
    if (frames >= 0)
        engine::Platform::RunFrames(frames);
    else
        engine::Platform::Run();

    int rc = 0;
    if (!o.screenshot.empty()) {
        if (engine::Platform::Screenshot(o.screenshot, &error))
            engine::Log::Info("Screenshot written to " + o.screenshot);
        else
            rc = 1;
    }
    engine::Platform::Shutdown();
    engine::Prefs::Save();
    engine::World::Reset();
    return rc;
}
