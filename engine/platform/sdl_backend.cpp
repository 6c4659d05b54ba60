// The window backend: a resizable SDL window, a GPU renderer when the system has one and SDL's
// software renderer otherwise, device events turned into the engine's input (origin at the
// bottom-left, y up).
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/backend.h"
#include "engine/render/gpu_device.h"
#include "engine/render/screen.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

KeyCode keyFromSdl(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyCode::Escape;  // the phone's back key
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_LEFT:
            return KeyCode::Left;
        case SDLK_RIGHT:
            return KeyCode::Right;
        case SDLK_UP:
            return KeyCode::Up;
        case SDLK_DOWN:
            return KeyCode::Down;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_a:
            return KeyCode::A;
        case SDLK_c:
            return KeyCode::C;
        case SDLK_v:
            return KeyCode::V;
        case SDLK_x:
            return KeyCode::X;
        case SDLK_z:
            return KeyCode::Z;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_F1:
            return KeyCode::F1;
        case SDLK_F2:
            return KeyCode::F2;
        case SDLK_F3:
            return KeyCode::F3;
        case SDLK_F11:
            return KeyCode::F11;
        case SDLK_F12:
            return KeyCode::F12;
        default:
            return KeyCode::None;
    }
}

int mouseButtonFromSdl(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// The event that Application::RequestFrame pushes from any thread to end a wait for events,
// only while the loop waits: requests in the middle of a frame are seen when it ends.
std::atomic<Uint32> wakeEventType{0};
std::atomic<bool> loopWaits{false};

void pushWakeEvent() {
    const Uint32 type = wakeEventType.load();
    if (type == 0 || !loopWaits.load()) return;
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    SDL_PushEvent(&e);
}

// Video drivers whose wait for events sleeps in the system until an event or the timeout; on
// the others SDL's own wait wakes every millisecond to look.
bool driverSleepsInWait(const char* driver) {
    if (!driver) return false;
    for (const char* d : {"x11", "wayland", "windows", "cocoa"})
        if (std::strcmp(driver, d) == 0) return true;
    return false;
}

// The name of the GL implementation behind renderer when it draws on the CPU (Mesa's llvmpipe,
// softpipe, swrast), else "". SDL's GL renderers leave their context current.
std::string softwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return "";
    if (std::strncmp(info.name, "opengl", 6) != 0) return "";
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return "";
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    if (!name) return "";
    const std::string gl(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (gl.find(soft) != std::string::npos) return gl;
    return "";
}

class SdlBackend final : public Backend {
  public:
    ~SdlBackend() override {
        Application::SetWakeHandler(nullptr);
        ctx_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        if (videoInited_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    }

    bool Open(const PlatformOptions& o, std::string* error) {
        // Touches arrive as touches; Input makes the first one drive the mouse itself.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
            return fail(error);
        videoInited_ = true;
        window_ =
            SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(o.width, 1), std::max(o.height, 1), SDL_WINDOW_RESIZABLE);
        if (!window_) return fail(error);
        if (!o.forceSoftware) {
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
            if (!renderer_) {
                Log::Info(std::string("No GPU renderer (") + SDL_GetError() +
                          "), drawing in software");
            } else if (const std::string gl = softwareGl(renderer_);
                       !gl.empty() && !SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
                // A GL that rasterises on the CPU costs more per frame than our own drawing
                // does. A render driver named in SDL_RENDER_DRIVER is kept as chosen.
                Log::Info("The GL renderer is " + gl + ", a software one: drawing in software");
                SDL_DestroyRenderer(renderer_);
                renderer_ = nullptr;
            }
        }
        // Our own pixels go to the window as they are: SDL would otherwise put a GL texture
        // behind the window's surface, and a software GL draws that again on every present.
        if (!renderer_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        int w = 0, h = 0;
        outputSize(w, h);
        // Without a GPU the frame is drawn on the CPU (as headless) and copied to the window.
        if (renderer_)
            ctx_ = std::make_unique<RenderContext>(CreateGpuDevice(renderer_), w, h);
        else
            ctx_ = std::make_unique<RenderContext>(w, h);
        Screen::SetSize(w, h);
        dpiOverride_ = o.dpi;
        updateDpi();
        Input::SetTouchSupported(SDL_GetNumTouchDevices() > 0);
        SDL_StartTextInput();
        const Uint32 wake = SDL_RegisterEvents(1);
        if (wake != static_cast<Uint32>(-1)) {
            wakeEventType.store(wake);
            Application::SetWakeHandler(&pushWakeEvent);
        }
        sleepsInWait_ = driverSleepsInWait(SDL_GetCurrentVideoDriver());
        last_ = SDL_GetPerformanceCounter();
        Log::Info("Window " + std::to_string(w) + "x" + std::to_string(h) + ", renderer " +
                  rendererName());
        return true;
    }

    const char* name() const override { return "sdl"; }
    bool closeRequested() const override { return closeRequested_; }
    RenderContext& context() override { return *ctx_; }
    void Present() override {
        if (renderer_) {
            SDL_RenderPresent(renderer_);
            return;
        }
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || surface->w != ctx_->width() || surface->h != ctx_->height()) {
            shownSurface_ = nullptr;
            return;
        }
        // Only what the frame changed goes to the window: the surface keeps the rest from the
        // frames before, unless it is a new one (a resize) or missed a frame.
        std::vector<SDL_Rect> rects;
        if (surface == shownSurface_) {
            for (const DeviceRect& r : ctx_->frameDamage()) rects.push_back({r.x, r.y, r.w, r.h});
        } else {
            rects.push_back({0, 0, surface->w, surface->h});
        }
        if (rects.empty()) return;
        const uint32_t* px = ctx_->cpuPixels();
        const int pitch = ctx_->width();
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        for (const SDL_Rect& r : rects) {
            auto* dst = static_cast<uint8_t*>(surface->pixels) +
                        static_cast<ptrdiff_t>(r.y) * surface->pitch +
                        static_cast<ptrdiff_t>(r.x) * surface->format->BytesPerPixel;
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888,
                              px + static_cast<ptrdiff_t>(r.y) * pitch + r.x, pitch * 4,
                              surface->format->format, dst, surface->pitch);
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) ==
            0)
            shownSurface_ = surface;
        else
            shownSurface_ = nullptr;
    }
    // A CPU frame stays in its buffer; a GPU back buffer is gone after presenting.
    bool keepsLastFrame() const override { return !renderer_; }

    std::string rendererName() const override {
        if (!renderer_) return "cpu";
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        return info.name ? info.name : "unknown";
    }

    double NextFrameDelta() override {
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        if (Application::targetFrameRate > 0) {
            const double frame = 1.0 / Application::targetFrameRate;
            const double elapsed = (SDL_GetPerformanceCounter() - last_) / freq;
            if (elapsed < frame) SDL_Delay(static_cast<Uint32>((frame - elapsed) * 1000.0));
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt = (now - last_) / freq;
        last_ = now;
        // A stall (a dragged window, a breakpoint) must not become one giant step.
        return std::clamp(dt, 0.0, 1.0 / 3.0);
    }

    void WaitForEvents(double seconds) override {
        if (pending_ || !(seconds > 0)) return;
        // Waiting is announced before the last look at the requests: a request from another
        // thread either is seen here or sees the wait and pushes its event.
        loopWaits.store(true);
        if (!Application::frameRequested()) waitFor(seconds);
        loopWaits.store(false);
    }

    bool TakeRedrawRequest() override { return std::exchange(redraw_, false); }

    std::shared_ptr<Texture2D> CaptureScreen() override {
        auto tex = std::make_shared<Texture2D>(ctx_->width(), ctx_->height());
        auto px = ctx_->ReadPixels(
            Rect(0, 0, static_cast<float>(ctx_->width()), static_cast<float>(ctx_->height())));
        if (px.size() == tex->pixels32().size()) tex->pixels32() = std::move(px);
        tex->setName("Screenshot");
        tex->Apply();
        return tex;
    }

    void Resize(int width, int height) override {
        SDL_SetWindowSize(window_, std::max(width, 1), std::max(height, 1));
        syncSize();
    }

    void SetDpi(float dpi) override {
        dpiOverride_ = dpi;
        updateDpi();
    }

    // A phone's window always fills its screen; SDL reports such a system as one whose
    // screen keyboard pops up.
    bool fullscreenSupported() const override {
        return window_ && !Application::isMobilePlatform() && !SDL_HasScreenKeyboardSupport();
    }

    bool fullscreen() const override {
        return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    }

    bool SetFullscreen(bool on) override {
        if (!fullscreenSupported()) return false;
        if (fullscreen() == on) return true;
        // The desktop's own size: no video mode change, so leaving it is instant and the
        // other windows keep their places.
        if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            Log::Warning(std::string("The window could not ") +
                         (on ? "cover the screen: " : "leave full screen: ") + SDL_GetError());
            return false;
        }
        syncSize();
        redraw_ = true;
        return true;
    }

    bool SetClipboardText(const std::string& utf8) override {
        return SDL_SetClipboardText(utf8.c_str()) == 0;
    }

    std::optional<std::string> GetClipboardText() override {
        char* text = SDL_GetClipboardText();  // "" (never null) when empty or on failure
        if (!text) return std::nullopt;
        std::string out = text;
        SDL_free(text);
        return out;
    }

    void SetTextInputArea(bool active, Rect r) override {
        if (active) {
            // Screen pixels (bottom-left origin) -> window coordinates (top-left origin).
            int ww = 1, wh = 1;
            SDL_GetWindowSize(window_, &ww, &wh);
            const float sx = static_cast<float>(std::max(ww, 1)) / std::max(ctx_->width(), 1);
            const float sy = static_cast<float>(std::max(wh, 1)) / std::max(ctx_->height(), 1);
            SDL_Rect area{static_cast<int>(std::lround(r.x * sx)),
                          static_cast<int>(std::lround((ctx_->height() - r.yMax()) * sy)),
                          static_cast<int>(std::lround(r.width * sx)),
                          static_cast<int>(std::lround(r.height * sy))};
            SDL_SetTextInputRect(&area);
            if (!SDL_IsTextInputActive()) SDL_StartTextInput();
        } else if (SDL_HasScreenKeyboardSupport()) {
            // Desktop keyboards keep typing on (shortcuts read the typed text); a phone's
            // on-screen keyboard closes when no field is being edited.
            SDL_StopTextInput();
        }
    }

    void PollEvents() override {
        if (pending_) handle(*std::exchange(pending_, std::nullopt));
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
    }

  private:
    void waitFor(double seconds) {
        const Uint32 ms = static_cast<Uint32>(std::ceil(std::min(seconds, 10.0) * 1000.0));
        if (sleepsInWait_) {
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, static_cast<int>(ms)) == 1) pending_ = e;
            return;
        }
        // SDL would look every millisecond; looking every kWaitSliceMs still answers input
        // within a frame, at a tenth of the cost.
        const Uint64 end = SDL_GetTicks64() + ms;
        for (;;) {
            SDL_PumpEvents();
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
            const Uint64 now = SDL_GetTicks64();
            if (now >= end) return;
            SDL_Delay(static_cast<Uint32>(std::min<Uint64>(end - now, kWaitSliceMs)));
        }
    }

    bool fail(std::string* error) {
        if (error) *error = SDL_GetError();
        return false;
    }

    void updateDpi() {
        float ddpi = 0;
        const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
        if (dpiOverride_ > 0)
            Screen::dpi = dpiOverride_;
        else if (SDL_GetDisplayDPI(display < 0 ? 0 : display, &ddpi, nullptr, nullptr) == 0 &&
                 ddpi > 0)
            Screen::dpi = ddpi;
        else
            Screen::dpi = 96.f;
    }

    void outputSize(int& w, int& h) const {
        if (renderer_)
            SDL_GetRendererOutputSize(renderer_, &w, &h);
        else
            SDL_GetWindowSize(window_, &w, &h);
    }

    void syncSize() {
        int w = 0, h = 0;
        outputSize(w, h);
        if (w <= 0 || h <= 0) return;  // minimised
        if (w != ctx_->width() || h != ctx_->height()) ctx_->SetTargetSize(w, h);
        // Taller than wide turns the device to portrait (Screen::SetSize decides).
        if (w != Screen::width || h != Screen::height) Screen::SetSize(w, h);
    }

    // Window coordinates (top-left origin) -> screen pixels (bottom-left origin, y up).
    Vector2 toScreen(float x, float y) const {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        const float sx = static_cast<float>(ctx_->width()) / std::max(ww, 1);
        const float sy = static_cast<float>(ctx_->height()) / std::max(wh, 1);
        return {x * sx, static_cast<float>(ctx_->height()) - 1.f - y * sy};
    }

    int fingerSlot(SDL_FingerID id, bool create) {
        auto it = fingers_.find(id);
        if (it != fingers_.end()) return it->second;
        if (!create) return -1;
        int slot = 0;  // the lowest id not held by a finger still down
        while (std::any_of(fingers_.begin(), fingers_.end(),
                           [slot](const auto& f) { return f.second == slot; }))
            ++slot;
        fingers_[id] = slot;
        return slot;
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                closeRequested_ = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        syncSize();
                        redraw_ = true;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        redraw_ = true;
                        break;
                    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                        updateDpi();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        World::BroadcastApplicationFocus(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        World::BroadcastApplicationFocus(false);
                        break;
                    case SDL_WINDOWEVENT_CLOSE:
                        closeRequested_ = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                World::BroadcastApplicationPause(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                World::BroadcastApplicationPause(false);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                Input::QueueMouseMove(
                    toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                const int b = mouseButtonFromSdl(e.button.button);
                if (b < 0) break;
                Input::QueueMouseMove(
                    toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                Input::QueueMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_MOUSEWHEEL:
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                Input::QueueScroll({e.wheel.preciseX, e.wheel.preciseY});
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                Input::SetTouchSupported(true);
                int ww = 1, wh = 1;
                SDL_GetWindowSize(window_, &ww, &wh);
                const Vector2 pos = toScreen(e.tfinger.x * ww, e.tfinger.y * wh);
                const bool down = e.type == SDL_FINGERDOWN;
                const int slot = fingerSlot(e.tfinger.fingerId, down);
                if (slot < 0) break;
                const TouchPhase phase = down                         ? TouchPhase::Began
                                         : e.type == SDL_FINGERMOTION ? TouchPhase::Moved
                                                                      : TouchPhase::Ended;
                Input::QueueTouch(slot, pos, phase);
                if (e.type == SDL_FINGERUP) fingers_.erase(e.tfinger.fingerId);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (e.key.repeat) break;
                const KeyCode k = keyFromSdl(e.key.keysym.sym);
                if (k != KeyCode::None) Input::QueueKey(k, e.type == SDL_KEYDOWN);
                break;
            }
            case SDL_TEXTINPUT:
                Input::QueueText(e.text.text);
                break;
            case SDL_TEXTEDITING:
                Input::SetComposition(e.edit.text);
                break;
            case SDL_DROPFILE:
                if (e.drop.file) {
                    Input::QueueDroppedFile(e.drop.file);
                    SDL_free(e.drop.file);
                }
                break;
            case SDL_DROPTEXT:
                SDL_free(e.drop.file);  // SDL hands the text over; nothing here takes dropped text
                break;
            default:
                break;
        }
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* shownSurface_ = nullptr;  // the window surface that holds the last frame
    std::unique_ptr<RenderContext> ctx_;
    bool videoInited_ = false;
    bool closeRequested_ = false;
    float dpiOverride_ = 0;
    Uint64 last_ = 0;
    std::map<SDL_FingerID, int> fingers_;
    static constexpr Uint64 kWaitSliceMs = 10;
    bool sleepsInWait_ = false;
    std::optional<SDL_Event> pending_;  // the event that ended a wait, handled with the frame's
    bool redraw_ = true;
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(const PlatformOptions& options, std::string* error) {
    auto b = std::make_unique<SdlBackend>();
    if (!b->Open(options, error)) return nullptr;
    return b;
}

}  // namespace engine
