// tessellar: the game. See app_options.h for the command line.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "content/ads_manager.h"
#include "engine/scene/game_object.h"
#include "server/server_talker.h"
#include "services/house_ads.h"
#include "shell/house_ad_overlay.h"
#ifdef TESSELLAR_EMBEDDED_SERVER
#include "app/embedded_server.h"
#endif
#include "app/game_start.h"
#include "app/scene_list.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "scenes/test_scene.h"
#include "server/server_properties.h"
#include "shell/fullscreen_key.h"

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

    if (!o.server.empty() && !Server::ServerProperties::SetAddress(o.server)) {
        std::fprintf(stderr,
                     "tessellar: the server address \"%s\" is not accepted: use an https:// "
                     "URL, or http:// to this machine (127.0.0.1, localhost or [::1])\n",
                     o.server.c_str());
        return 2;
    }

    app::RegisterScenes();
    // The game opens at the splash; --picture plays that picture at once, --scene opens any
    // scene (the game scene, the UI gallery, the demo).
    const std::string scene = !o.scene.empty()     ? o.scene
                              : !o.picture.empty() ? std::string(scenes::kTestSceneName)
                                                   : app::DefaultSceneName();
    if (!engine::SceneManager::Exists(scene)) {
        std::fprintf(stderr, "tessellar: there is no scene named \"%s\"\n", scene.c_str());
        return 2;
    }
    // A picture the game cannot play leads back to one that it can: a demo picture, a
    // different one from run to run.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const unsigned choice =
        static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
    scenes::SetFallbackPicture([choice] {
        std::string ignored;
        const std::string file = app::EnsureDemoPicture(choice, &ignored);
        return file.empty() ? std::string() : app::PictureUrlOf(file, &ignored);
    });
    if (scene == scenes::kTestSceneName) {
        // Straight into the game: the picture given, else the game left unfinished, else a
        // demo picture.
        std::string error;
        if (!app::PreparePicture(o.picture, choice, &error)) {
            std::fprintf(stderr, "tessellar: %s\n", error.c_str());
            return o.picture.empty() ? 1 : 2;
        }
    } else if (!o.picture.empty()) {
        std::fprintf(stderr, "tessellar: --picture plays in the scene \"%s\"; leave out --scene\n",
                     scenes::kTestSceneName);
        return 2;
    } else {
        // The menus choose the game; a resume left by a run that ended before the game scene
        // used it must not take over the next picture chosen.
        engine::Prefs::DeleteKey("StartGame");
    }

#ifdef TESSELLAR_EMBEDDED_SERVER
    // Started once the command line is known to be good, and before the first frame can send
    // a request; a configured server replaces it.
    std::unique_ptr<app::EmbeddedServer> embedded;
    if (app::WantsEmbeddedServer(o)) {
        std::string why;
        embedded = app::EmbeddedServer::Start(engine::Files::persistentDataPath(), &why);
        if (embedded && Server::ServerProperties::SetAddress(embedded->address())) {
            engine::Log::Info("Game server inside the game at " + embedded->address() +
                              ", its data in " + embedded->directory());
        } else {
            embedded.reset();
            engine::Log::Warning("The game's own server did not start (" + why +
                                 "): playing offline with what earlier runs fetched");
        }
    }
#endif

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

    // The player's full-screen choice, and F11 on every screen.
    shell::FullscreenKey::Install();
    // Rewarded videos are the server's own house ads, drawn over every screen.
    content::AdManager::network = std::make_unique<services::HouseAdNetwork>(
        Server::ServerTalker::RequestUrl("getAd"), &content::HouseAdRequestBody);
    engine::GameObject::Create("UnrewardedAd")->AddComponent<content::UnrewardedAd>();
    shell::HouseAdOverlay::Install();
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
#ifdef TESSELLAR_EMBEDDED_SERVER
    embedded.reset();
#endif
    return rc;
}
