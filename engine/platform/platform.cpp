/*
 * Runs the frame loop over one backend held in a single shared State. Init opens the backend and
 * resets the loop's state; each Step then sleeps if the previous one asked for it, runs the scene
 * with hooks for input and drawing, presents a new picture and works out the next sleep. A stopped
 * loop stays stopped until Init runs again. The remaining calls read what the last Step stored or
 * pass through to the backend, and give an empty or false answer when there is none.
 */
#include "engine/platform/platform.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/text_input_device.h"
#include "engine/io/files.h"
#include "engine/io/web_request.h"
#include "engine/platform/frame_pacer.h"
#include "engine/render/picture_loader.h"
#include "engine/render/render_texture.h"
#include "engine/render/scene_renderer.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

struct State {
    std::unique_ptr<Backend> backend;
    bool running = false;
    bool quitBroadcast = false;
    bool drawEveryFrame = false;
    bool drawOnlyForCaptures = false;
    DrawStats lastStats;
    FramePacer pacer;
    double sleepBeforeNext = 0;
    bool lastPresented = false;
    int64_t presentedFrames = 0;
};

State& state() {
    static State s;
    return s;
}

// True when the frame is new on the target (and so must be presented). lazy: it is only
// recorded, for a capture to draw when it needs the pixels.
bool drawFrame(bool force, bool lazy = false) {
    // Cameras come before the passes, so the UI lands on top of the scene. The result of EndFrame
    // decides whether Step presents; a lazy frame is dropped and reports false, so it is never
    // presented.
    RenderContext& ctx = state().backend->context();
    ctx.BeginFrame();
    SceneRenderer::DrawCameras(ctx);
    DrawPasses::RunAll(ctx);
    if (lazy) {
        ctx.DropFrame();
        return false;
    }
    return ctx.EndFrame(force);
}

// Wall-clock seconds from the last frame's start until the earliest timer of the scene is due.
double secondsToTimer(const FrameDemand& d) {
    // With timeScale 2, time 9 and a scaled timer due at 10, the wait is 0.5 s; a real-time timer
    // 0.3 s away shortens it to 0.3. At timeScale 0 scaled timers are skipped, which also avoids
    // dividing by zero. An overdue timer gives a negative value, which the pacer treats as no
    // sleep.
    double t = FramePacer::kNoTimer;
    if (Time::timeScale > 0 && std::isfinite(d.scaledDue))
        t = (d.scaledDue - Time::time) / Time::timeScale;
    if (std::isfinite(d.realDue)) t = std::min(t, d.realDue - Time::unscaledTime);
    return t;
}

void stopLoop() {
    State& s = state();
    s.running = false;
    // The flag is set before the broadcast, so a handler that ends up here again, for instance
    // through Shutdown, does not start a second one.
    if (!s.quitBroadcast) {
        s.quitBroadcast = true;
        World::BroadcastApplicationQuit();
    }
}

}  // namespace

bool Platform::Init(const PlatformOptions& options, std::string* error) {
    State& s = state();
    // A second Init closes the first backend completely, quit broadcast included, before opening
    // its own.
    if (s.backend) Shutdown();
    std::string why;
    s.backend = options.backend == BackendKind::Headless ? CreateHeadlessBackend(options, &why)
                                                         : CreateSdlBackend(options, &why);
    if (!s.backend) {
        Log::Error("Could not open the " +
                   std::string(options.backend == BackendKind::Headless ? "headless" : "window") +
                   " backend: " + why);
        if (error) *error = why;
        return false;
    }
    // The device is installed as a raw pointer while State keeps ownership, so Shutdown has to
    // uninstall it before destroying the backend.
    TextInputDevice::Install(s.backend.get());
    s.running = true;
    s.quitBroadcast = false;
    s.drawEveryFrame = options.drawEveryFrame;
    s.drawOnlyForCaptures = options.drawOnlyForCaptures && options.backend == BackendKind::Headless;
    // Headless frames come as fast as they are computed: a picture decoded beside them would
    // arrive after a number of frames that depends on the machine's load.
    PictureLoader::SetDecodeInline(options.backend == BackendKind::Headless);
    s.pacer.Reset();
    s.sleepBeforeNext = 0;
    s.lastPresented = false;
    s.presentedFrames = 0;
    // A quit request left from an earlier run would stop the new loop at the end of its first
    // frame.
    Application::ClearQuit();
    Application::TakeFrameRequest();
    return true;
}

void Platform::Shutdown() {
    State& s = state();
    if (!s.backend) return;
    // The quit broadcast goes out while the backend is still open, so handlers can still use it.
    stopLoop();
    TextInputDevice::Install(nullptr);
    s.backend.reset();
}

bool Platform::initialized() {
    return state().backend != nullptr;
}
Backend* Platform::backend() {
    return state().backend.get();
}
bool Platform::running() {
    return state().running;
}

bool Platform::Step() {
    State& s = state();
    if (!s.backend || !s.running) return false;
    Backend& b = *s.backend;
    // The sleep was worked out at the end of the previous Step. It comes before the frame time is
    // taken and input is gathered, so the event that ends it is handled in this very frame.
    if (s.sleepBeforeNext > 0) b.WaitForEvents(s.sleepBeforeNext);
    const double dt = b.NextFrameDelta();
    // Clears the counts per frame, including what a capture drew since the last one.
    b.context().ResetStats();
    FrameHooks hooks;
    hooks.gatherInput = [&b] {
        b.PollEvents();
        Input::BeginFrame();
        WebRequest::PumpAll();
    };
    bool presented = false;
    hooks.draw = [&] {
        presented = drawFrame(s.drawEveryFrame || b.TakeRedrawRequest(), s.drawOnlyForCaptures);
    };
    World::RunFrame(dt, hooks);
    s.lastStats = b.context().stats();
    s.lastPresented = presented;
    if (presented) {
        b.Present();
        ++s.presentedFrames;
    }
    // Checked after presenting, so the frame in which the quit was requested is still finished and
    // shown.
    if (b.closeRequested() || Application::quitRequested()) stopLoop();

    // When every frame is drawn this block is skipped and sleepBeforeNext keeps the 0 set by Init.
    if (!s.drawEveryFrame) {
        const FrameDemand demand = World::Demand();
        FramePacer::Frame f;
        f.busy = Input::active() || Application::TakeFrameRequest() || WebRequest::inFlight() > 0 ||
                 demand.everyFrame;
        f.changed = presented;
        f.secondsToTimer = secondsToTimer(demand);
        // On a still scene a timer 0.1 s away gives a sleep of 0.1, and no timer at all gives
        // kPollSeconds, 0.25. A frame that was busy or presented gives 0.
        s.sleepBeforeNext = s.pacer.Next(Time::realtimeSinceStartup(), f);
    }
    return s.running;
}

int Platform::RunFrames(int n) {
    int ran = 0;
    while (ran < n && Step()) ++ran;
    return ran;
}

void Platform::Run() {
    while (Step()) {
    }
}

std::shared_ptr<Texture2D> Platform::CaptureScreen() {
    State& s = state();
    if (!s.backend) return nullptr;
    // Draws again without running a scene frame, so no clock or routine moves. It is forced
    // because the picture may equal the last one, and not lazy because the pixels are needed now.
    if (!s.backend->keepsLastFrame() || s.drawOnlyForCaptures) drawFrame(true);
    return s.backend->CaptureScreen();
}

bool Platform::Screenshot(const std::string& path, std::string* error) {
    auto shot = CaptureScreen();
    if (!shot) {
        if (error) *error = "no screen to capture";
        return false;
    }
    const std::vector<uint8_t> png = shot->EncodeToPNG();
    // An empty encoding counts as a failure too, so no empty file is written.
    if (png.empty() || !Files::WriteAllBytes(path, png)) {
        const std::string why = "could not write the screenshot to " + path;
        Log::Error(why);
        if (error) *error = why;
        return false;
    }
    return true;
}

void Platform::SetScreenSize(int width, int height) {
    if (state().backend) state().backend->Resize(width, height);
}

void Platform::SetDpi(float dpi) {
    if (state().backend) state().backend->SetDpi(dpi);
}

bool Platform::fullscreenSupported() {
    Backend* b = state().backend.get();
    return b && b->fullscreenSupported();
}

bool Platform::fullscreen() {
    Backend* b = state().backend.get();
    return b && b->fullscreen();
}

bool Platform::SetFullscreen(bool on) {
    Backend* b = state().backend.get();
    return b && b->SetFullscreen(on);
}

// Copied during Step, so the extra drawing of a capture does not show up here.
DrawStats Platform::lastFrameStats() {
    return state().lastStats;
}

bool Platform::lastFramePresented() {
    return state().lastPresented;
}

// Frames recorded only for captures are not counted, since they are never presented.
int64_t Platform::presentedFrames() {
    return state().presentedFrames;
}

double Platform::sleepBeforeNextFrame() {
    return state().sleepBeforeNext;
}

bool Platform::SetClipboardText(const std::string& utf8) {
    Backend* b = state().backend.get();
    return b && b->SetClipboardText(utf8);
}

std::optional<std::string> Platform::GetClipboardText() {
    Backend* b = state().backend.get();
    return b ? b->GetClipboardText() : std::nullopt;
}

void Platform::SetTextInputArea(bool active, Rect screenRect) {
    if (Backend* b = state().backend.get()) b->SetTextInputArea(active, screenRect);
}

}  // namespace engine
