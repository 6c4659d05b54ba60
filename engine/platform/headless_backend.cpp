// The headless backend: the same frames as the window, drawn on the CPU into an offscreen
// target, with a fixed time step and input that only comes from scripts.
#include <memory>

#include "engine/input/input.h"
#include "engine/platform/backend.h"
#include "engine/render/screen.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

class HeadlessBackend final : public Backend {
  public:
    // A step that is zero, negative or NaN falls back to 1/60 s, and each side of the target is
    // raised to at least 1 pixel, so a width of 0 gives a target 1 pixel wide.
    explicit HeadlessBackend(const PlatformOptions& o)
        : step_(o.fixedStep > 0 ? o.fixedStep : 1.0 / 60),
          ctx_(std::max(o.width, 1), std::max(o.height, 1)) {
        // The size is read back from the context, so Screen reports the clamped size and not the
        // one in the options.
        Screen::SetSize(ctx_.width(), ctx_.height());
        Screen::dpi = o.dpi > 0 ? o.dpi : 96.f;
        Input::SetTouchSupported(o.touchScreen);
        Application::SetMobilePlatform(o.touchScreen);
    }

    const char* name() const override { return "headless"; }
    void PollEvents() override {}
    bool closeRequested() const override { return false; }
    // The step ignores how long the frame took to compute: 60 frames of 1/60 s hand the loop one
    // second, however slow the machine.
    double NextFrameDelta() override { return step_; }
    RenderContext& context() override { return ctx_; }
    void Present() override {}
    bool keepsLastFrame() const override { return true; }

    std::shared_ptr<Texture2D> CaptureScreen() override {
        auto tex = std::make_shared<Texture2D>(ctx_.width(), ctx_.height());
        auto px = ctx_.ReadPixels(
            Rect(0, 0, static_cast<float>(ctx_.width()), static_cast<float>(ctx_.height())));
        // The pixels are moved in only when their count matches the texture's; otherwise the
        // texture keeps its own buffer, so its size and its data cannot disagree.
        if (px.size() == tex->pixels32().size()) tex->pixels32() = std::move(px);
        tex->setName("Screenshot");
        tex->Apply();
        return tex;
    }

    void Resize(int width, int height) override {
        ctx_.SetTargetSize(width, height);
        Screen::SetSize(ctx_.width(), ctx_.height());
    }
    void SetDpi(float dpi) override { Screen::dpi = dpi > 0 ? dpi : 96.f; }
    std::string rendererName() const override { return "cpu"; }

  private:
    double step_;
    RenderContext ctx_;
};

}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend(const PlatformOptions& options, std::string*) {
    return std::make_unique<HeadlessBackend>(options);
}

}  // namespace engine
