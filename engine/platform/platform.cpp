#include "engine/platform/platform.h"

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/io/web_request.h"
#include "engine/platform/scene_renderer.h"
#include "engine/render/render_texture.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

struct State {
    std::unique_ptr<Backend> backend;
    bool running = false;
    bool quitBroadcast = false;
    DrawStats lastStats;
};

State& state() {
    static State s;
    return s;
}

void drawFrame() {
    RenderContext& ctx = state().backend->context();
    SceneRenderer::DrawCameras(ctx);
    DrawPasses::RunAll(ctx);
    ctx.Finish();
}

void stopLoop() {
    State& s = state();
    s.running = false;
    if (!s.quitBroadcast) {
        s.quitBroadcast = true;
        World::BroadcastApplicationQuit();
    }
}

}  // namespace

bool Platform::Init(const PlatformOptions& options, std::string* error) {
    State& s = state();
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
    s.running = true;
    s.quitBroadcast = false;
    Application::ClearQuit();
    return true;
}

void Platform::Shutdown() {
    State& s = state();
    if (!s.backend) return;
    stopLoop();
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
    const double dt = b.NextFrameDelta();
    b.context().ResetStats();
    FrameHooks hooks;
    hooks.gatherInput = [&b] {
        b.PollEvents();
        Input::BeginFrame();
        WebRequest::PumpAll();
    };
    hooks.draw = [] { drawFrame(); };
    World::RunFrame(dt, hooks);
    s.lastStats = b.context().stats();
    b.Present();
    if (b.closeRequested() || Application::quitRequested()) stopLoop();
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
    if (!s.backend->keepsLastFrame()) drawFrame();
    return s.backend->CaptureScreen();
}

bool Platform::Screenshot(const std::string& path, std::string* error) {
    auto shot = CaptureScreen();
    if (!shot) {
        if (error) *error = "no screen to capture";
        return false;
    }
    const std::vector<uint8_t> png = shot->EncodeToPNG();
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

DrawStats Platform::lastFrameStats() {
    return state().lastStats;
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
