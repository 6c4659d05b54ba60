#pragma once
// The main loop. One frame (Step):
//
//   0 a window whose screen has stood still sleeps first, until a device event or what the
//     scene waits for is due (FramePacer; headless never sleeps)
//   1 the backend's frame time (fixed step headless; measured and paced to
//     Application::targetFrameRate in a window)
//   2 World::RunFrame with
//       gatherInput: device events -> Input queue, Input::BeginFrame, WebRequest::PumpAll
//       draw:        cameras (SceneRenderer), then the DrawPasses (UI), in that order; a
//                    frame that repeats the picture on the target is dropped undrawn
//   3 present, when the frame drew something new (or the window lost its contents)
//   4 a closed window or Application::Quit(): OnApplicationQuit is broadcast once and the
//     loop stops
//   5 how long to sleep before the next frame, from what this one did and what the scene
//     waits for
//
// Every frame still runs the scene's updates, routines and clocks: only the drawing and, in a
// window, the time between frames change when nothing moves.
//
//   engine::PlatformOptions o;
//   o.backend = engine::BackendKind::Headless;
//   o.width = 2400; o.height = 1080; o.dpi = 400; o.touchScreen = true;  // a phone
//   engine::Platform::Init(o);
//   engine::SceneManager::LoadSceneImmediate("Demo");
//   engine::Platform::RunFrames(120);
//   engine::Platform::Screenshot("demo.png");
//   engine::Platform::Shutdown();
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/backend.h"
#include "engine/render/texture2d.h"

namespace engine {

class Platform {
  public:
    // Opens the backend; false (and *error) when the device cannot be opened. Screen, dpi and
    // touch support follow the options.
    static bool Init(const PlatformOptions& options, std::string* error = nullptr);
    // Broadcasts OnApplicationQuit if the loop has not already, then closes the backend. The
    // scene objects stay (World::Reset removes them).
    static void Shutdown();
    static bool initialized();
    static Backend* backend();

    // One frame; false once the loop has stopped (window closed, Application::Quit).
    static bool Step();
    // Up to n frames; returns how many ran.
    static int RunFrames(int n);
    // Until the window is closed or Application::Quit() is called.
    static void Run();
    static bool running();

    // The last frame's pixels (bottom row first) / as a PNG file. The window backend draws the
    // frame again for this, since its back buffer is gone after presenting.
    static std::shared_ptr<Texture2D> CaptureScreen();
    static bool Screenshot(const std::string& path, std::string* error = nullptr);

    // Device changes (tests: a phone turned upright; a window resize).
    static void SetScreenSize(int width, int height);
    static void SetDpi(float dpi);

    // The window covering the whole screen (the desktop's own size, no mode change), through the
    // backend: unsupported and always off without a backend, headless and on a phone.
    static bool fullscreenSupported();
    static bool fullscreen();
    // False when the window stays as it was.
    static bool SetFullscreen(bool on);

    // Draw statistics of the last frame (batches, quads, texture uploads): what it submitted,
    // whether or not it turned out new.
    static DrawStats lastFrameStats();
    // Whether the last frame drew a new picture and presented it; how many frames did since
    // Init; how long the loop will sleep before the next frame (0: at the frame rate).
    static bool lastFramePresented();
    static int64_t presentedFrames();
    static double sleepBeforeNextFrame();

    // The system clipboard through the backend: false / nullopt when there is no backend or it
    // has no clipboard (headless).
    static bool SetClipboardText(const std::string& utf8);
    static std::optional<std::string> GetClipboardText();
    // Where text is being typed (see TextInputDevice::SetTextInputArea); nothing without a backend.
    static void SetTextInputArea(bool active, Rect screenRect);
};

}  // namespace engine
