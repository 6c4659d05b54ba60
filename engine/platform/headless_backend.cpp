// The headless backend: the same frames as the window, drawn by SDL's software renderer into an
// offscreen surface, with a fixed time step and input that only comes from scripts.
#include <SDL.h>

#include <memory>

#include "engine/input/input.h"
#include "engine/platform/backend.h"
#include "engine/platform/scene_renderer.h"
#include "engine/render/screen.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

class HeadlessBackend final : public Backend {
  public:
    explicit HeadlessBackend(const PlatformOptions& o)
        : step_(o.fixedStep > 0 ? o.fixedStep : 1.0 / 60) {
        Screen::dpi = o.dpi > 0 ? o.dpi : 96.f;
        Input::SetTouchSupported(o.touchScreen);
        Application::SetMobilePlatform(o.touchScreen);
    }
    ~HeadlessBackend() override { destroyTarget(); }

    bool CreateTarget(int w, int h, std::string* error) {
        destroyTarget();
        w = std::max(w, 1);
        h = std::max(h, 1);
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface_) return fail(error);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        if (!renderer_) return fail(error);
        ctx_ = std::make_unique<RenderContext>(renderer_, w, h);
        Screen::SetSize(w, h);
        return true;
    }

    const char* name() const override { return "headless"; }
    void PollEvents() override {}
    bool closeRequested() const override { return false; }
    double NextFrameDelta() override { return step_; }
    RenderContext& context() override { return *ctx_; }
    void Present() override { SDL_RenderPresent(renderer_); }
    bool keepsLastFrame() const override { return true; }

    std::shared_ptr<Texture2D> CaptureScreen() override {
        auto tex = std::make_shared<Texture2D>(ctx_->width(), ctx_->height());
        auto px = ctx_->ReadPixels(
            Rect(0, 0, static_cast<float>(ctx_->width()), static_cast<float>(ctx_->height())));
        if (px.size() == tex->pixels32().size()) tex->pixels32() = std::move(px);
        tex->setName("Screenshot");
        tex->Apply();
        return tex;
    }

    void Resize(int width, int height) override { CreateTarget(width, height, nullptr); }
    void SetDpi(float dpi) override { Screen::dpi = dpi > 0 ? dpi : 96.f; }
    std::string rendererName() const override { return "software"; }

  private:
    bool fail(std::string* error) {
        if (error) *error = SDL_GetError();
        destroyTarget();
        return false;
    }
    void destroyTarget() {
        if (ctx_) SceneRenderer::Release(*ctx_);
        ctx_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        if (surface_) SDL_FreeSurface(surface_);
        surface_ = nullptr;
    }

    double step_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<RenderContext> ctx_;
};

}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend(const PlatformOptions& options, std::string* error) {
    auto b = std::make_unique<HeadlessBackend>(options);
    if (!b->CreateTarget(options.width, options.height, error)) return nullptr;
    return b;
}

}  // namespace engine
