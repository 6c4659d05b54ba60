#pragma once
// The game's command line.
//
//   --headless          no window: offscreen software drawing, fixed 1/60 s steps
//   --frames N          stop after N frames (headless default 120)
//   --screenshot FILE   write the last frame as PNG when the run ends
//   --data-dir DIR      persistent data directory (overrides TESSELLAR_DATA_DIR)
//   --size WxH          screen size in pixels (a window's starting size)
//   --dpi N             dots per inch the game sees
//   --scene NAME        the scene to start (default: the first scene of the build order)
//   --software          window: draw in software even when a GPU renderer exists
//   --touch             headless: a touch screen device (phone, tablet)
//   --picture FILE      play a puzzle of this picture (stored as "Path", opens the game scene)
//   --server URL        the game server's API endpoint (https://, or http:// on loopback)
//   --no-embedded-server  with no server configured, play offline instead of starting the
//                       reference server inside the game (app/embedded_server.h)
//   --help
#include <optional>
#include <string>
#include <vector>

namespace app {

struct AppOptions {
    bool headless = false;
    std::optional<int> frames;
    std::string screenshot;
    std::string dataDir;
    int width = 1280;
    int height = 720;
    float dpi = 0;
    std::string scene;
    bool software = false;
    bool touch = false;
    std::string picture;
    std::string server;
    bool noEmbeddedServer = false;
    bool help = false;
};

struct ParseResult {
    AppOptions options;
    std::string error;  // empty when the command line is good
};

ParseResult ParseAppOptions(const std::vector<std::string>& args);
std::string AppUsage();

}  // namespace app
