// One game from its set-up screen, in a process of its own so that its peak memory is the
// game's alone: the game scene opens on a tablet with the picture file under "Path", the
// player looks at the set-up screen for a while, presses Start for 294 pieces, and the time
// from the press to the end of the first frame drawn with the game running is printed as
//   start_to_play_ms=<ms>
// start_to_play_child PICTURE_FILE DATA_DIR THINK_MS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/scene_list.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "content/money_manager.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/platform/headless_input.h"
#include "engine/platform/platform.h"
#include "engine/render/picture_loader.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/rect_transform.h"
#include "gameplay/game_controller.h"
#include "scenes/test_scene.h"
#include "server/local_server.h"

namespace {

using Clock = std::chrono::steady_clock;

int fail(const std::string& why) {
    std::fprintf(stderr, "start_to_play_child: %s\n", why.c_str());
    return 1;
}

bool playing() {
    engine::GameObject* root = engine::GameObject::FindWithTag("Puzzle_Main");
    auto* pc = root ? root->GetComponent<board::PuzzleController>() : nullptr;
    auto* gc = engine::GameObject::FindObjectOfType<gameplay::GameController>();
    return pc && gc && gc->enabled() && gc->puzzle == pc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: start_to_play_child PICTURE_FILE DATA_DIR THINK_MS");
    const std::string picture = argv[1];
    const std::string dataDir = argv[2];
    const int thinkMs = std::atoi(argv[3]);

    engine::Log::SetEcho(false);
    engine::Files::SetPersistentDataPath(dataDir);
    engine::Prefs::Reload();
    engine::Prefs::DeleteAll();
    Server::LocalServer::ResetMemory();
    content::MoneyManager::_money = -1;
    engine::Prefs::SetString("Path", "file://" + picture);
    app::RegisterScenes();

    // A tablet: its carousel offers 294 pieces.
    engine::PlatformOptions o;
    o.backend = engine::BackendKind::Headless;
    o.width = 2048;
    o.height = 1536;
    o.dpi = 264;
    o.touchScreen = true;
    std::string error;
    if (!engine::Platform::Init(o, &error)) return fail(error);
    // Frames come at a display's pace here, as in a window: the picture decodes beside them.
    engine::PictureLoader::SetDecodeInline(false);
    engine::SceneManager::LoadSceneImmediate(scenes::kTestSceneName);

    // The set-up screen as a player sees it: frames at the display's pace while they choose.
    const auto shown = Clock::now();
    do {
        const auto frame = Clock::now();
        engine::Platform::Step();
        std::this_thread::sleep_until(frame + std::chrono::milliseconds(16));
    } while (Clock::now() - shown < std::chrono::milliseconds(thinkMs));

    auto* generator = engine::GameObject::FindObjectOfType<board::PuzzleGenerator_Runtime>();
    if (!generator) return fail("no generator in the scene");
    // Where the carousel's last panel leaves the grid.
    generator->rows = 14;
    generator->cols = 21;
    engine::GameObject* start = engine::GameObject::Find("StartButton");
    if (!start) return fail("no start button");
    const engine::Rect r = engine::RectTransform::Of(start)->worldRect();
    const engine::Vector2 at{r.x + r.width / 2, r.y + r.height / 2};
    engine::HeadlessInput::TouchBegin(0, at);
    engine::Platform::Step();

    // The button acts when the finger lifts.
    const auto pressed = Clock::now();
    engine::HeadlessInput::TouchEnd(0, at);
    // The hand-over runs among the frame's routines, before its drawing: the frame that
    // starts the game also shows it.
    int frames = 0;
    do {
        engine::Platform::Step();
        if (++frames > 5000) return fail("the game did not start");
    } while (!playing());
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();

    auto* pc =
        engine::GameObject::FindWithTag("Puzzle_Main")->GetComponent<board::PuzzleController>();
    if (pc->pieces.size() != 294)
        return fail("the puzzle has " + std::to_string(pc->pieces.size()) + " pieces, not 294");
    if (const char* shot = std::getenv("TESSELLAR_BENCH_SCREENSHOT"))
        engine::Platform::Screenshot(shot);
    std::printf("start_to_play_ms=%.3f\n", ms);
    std::fflush(stdout);
    // The process ends here: tearing the scene down is no part of the measure.
    std::_Exit(0);
}
