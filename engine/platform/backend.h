#pragma once
// A backend owns the device side of the frame loop: where input comes from, how long a frame
// is, and where the drawing goes. Platform runs the loop over one of them. It is also the text
// input device (clipboard, text area) the UI's text fields reach through TextInputDevice.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/rect.h"
#include "engine/input/text_input_device.h"
#include "engine/render/render_context.h"
#include "engine/render/texture2d.h"

namespace engine {

enum class BackendKind { Sdl, Headless };

struct PlatformOptions {
    BackendKind backend = BackendKind::Sdl;
    int width = 1280;
    int height = 720;
    float dpi = 0;  // 0: the display's (sdl) or 96 (headless)
    std::string title = "Tessellar";
    double fixedStep = 1.0 / 60.0;  // headless: seconds per frame
    bool forceSoftware = false;     // sdl: skip the GPU renderer
    bool touchScreen = false;       // headless: a phone or tablet (touch supported, mobile)
    // Draw and present every frame, and never sleep between frames, even when the picture
    // stands still (benchmarks that measure drawing).
    bool drawEveryFrame = false;
    // Headless: a frame is rasterised only when its pixels are read (a screenshot, a capture),
    // for long scripted runs that look at few of their frames. What a read sees is the same.
    bool drawOnlyForCaptures = false;
};

class Backend : public TextInputDevice {
  public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;
    // Queues the device's events of this frame into Input (and reports resizes to Screen).
    virtual void PollEvents() = 0;
    // The window was closed (sdl); the loop stops after this frame.
    virtual bool closeRequested() const = 0;
    // Wall-clock seconds this frame advances the clocks by (waits for the frame rate on sdl).
    virtual double NextFrameDelta() = 0;
    // Sleeps until a device event arrives or `seconds` pass (a window). Where time only moves
    // with the frames (headless: the fixed step is the clock) it returns at once.
    virtual void WaitForEvents(double /*seconds*/) {}
    // The target lost what it showed (a window uncovered, restored or resized): the next frame
    // is drawn and presented even if it repeats the last one. Reading it clears it.
    virtual bool TakeRedrawRequest() { return false; }
    virtual RenderContext& context() = 0;
    virtual void Present() = 0;
    // The pixels of the drawing target, bottom row first.
    virtual std::shared_ptr<Texture2D> CaptureScreen() = 0;
    // Whether the target still holds the last frame after Present (an offscreen surface does;
    // a window's back buffer does not, so the frame is drawn again before a capture).
    virtual bool keepsLastFrame() const = 0;
    // New drawing size in pixels (a window resize or a scripted device change).
    virtual void Resize(int width, int height) = 0;
    virtual void SetDpi(float dpi) = 0;
    // Renderer in use ("software", "opengl", ...).
    virtual std::string rendererName() const = 0;
    // A window that can cover the whole screen: a desktop window can, an offscreen target or a
    // phone's screen (always whole) cannot, and there SetFullscreen changes nothing.
    virtual bool fullscreenSupported() const { return false; }
    virtual bool fullscreen() const { return false; }
    // False when the window stays as it was (unsupported, or the system refused).
    virtual bool SetFullscreen(bool /*on*/) { return false; }
};

std::unique_ptr<Backend> CreateSdlBackend(const PlatformOptions& options, std::string* error);
std::unique_ptr<Backend> CreateHeadlessBackend(const PlatformOptions& options, std::string* error);

}  // namespace engine
