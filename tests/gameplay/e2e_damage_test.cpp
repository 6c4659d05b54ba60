// Frames that redraw only what changed must show exactly what a full redraw of the same state
// shows: a scripted game on a desktop window (a piece carried out of the tray and about the
// board, dropped, the tray scrolled, the board zoomed, idle frames between), every frame
// compared pixel by pixel with the same frame drawn again from nothing.
#include <cstring>

#include "e2e_fixture.h"
#include "engine/io/web_request.h"
#include "engine/render/render_context.h"
#include "engine/render/scene_renderer.h"

namespace gameplay::e2e {
namespace {

class DamageE2E : public GameSceneTest {
  protected:
    // One frame of the game: its drawing (redrawing what changed), then at once, before the
    // end-of-frame routines move anything, the same state drawn again in full.
    void Step(const char* what) {
        engine::Backend& b = *engine::Platform::backend();
        engine::FrameHooks hooks;
        hooks.gatherInput = [&b] {
            b.PollEvents();
            engine::Input::BeginFrame();
            engine::WebRequest::PumpAll();
        };
        hooks.draw = [&] { DrawAndCompare(b.context(), what); };
        engine::World::RunFrame(b.NextFrameDelta(), hooks);
    }
    static void Draw(engine::RenderContext& ctx) {
        ctx.BeginFrame();
        engine::SceneRenderer::DrawCameras(ctx);
        engine::DrawPasses::RunAll(ctx);
    }
    void DrawAndCompare(engine::RenderContext& ctx, const char* what) {
        Draw(ctx);
        ctx.EndFrame();
        const std::vector<engine::DeviceRect> damage = ctx.frameDamage();
        const size_t n = static_cast<size_t>(ctx.width()) * ctx.height();
        shown_.assign(ctx.cpuPixels(), ctx.cpuPixels() + n);
        Draw(ctx);
        ctx.EndFrame(/*force=*/true);
        const uint32_t* full = ctx.cpuPixels();
        ++frames_;
        if (std::memcmp(shown_.data(), full, n * sizeof(uint32_t)) != 0) {
            size_t i = 0;
            while (shown_[i] == full[i]) ++i;
            ADD_FAILURE() << what << ", frame " << frames_ << ": pixel (" << i % ctx.width() << ", "
                          << i / ctx.width() << ") is " << std::hex << shown_[i]
                          << ", a full redraw gives " << full[i] << std::dec << DamageText(damage);
            return;
        }
        int64_t area = 0;
        for (const engine::DeviceRect& r : damage) area += static_cast<int64_t>(r.w) * r.h;
        if (area == 0) ++unchanged_;
        if (area > 0 && area * 4 < static_cast<int64_t>(n)) ++partial_;
    }
    static std::string DamageText(const std::vector<engine::DeviceRect>& damage) {
        std::string s = "; redrawn:";
        for (const auto& r : damage)
            s += " " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) +
                 "x" + std::to_string(r.h);
        return s;
    }
    void Steps(int count, const char* what) {
        for (int i = 0; i < count && !HasFailure(); ++i) Step(what);
    }

    std::vector<uint32_t> shown_;
    int frames_ = 0;
    int unchanged_ = 0;  // frames that changed no pixel
    int partial_ = 0;    // frames that redrew less than a quarter of the screen
};

TEST_F(DamageE2E, EveryFrameEqualsAFullRedraw) {
    Open(kDesktopWindow, /*touchScreen=*/false, /*drawAllFrames=*/true);
    board::PuzzleController* pc = SetUpGame(24, /*rotation=*/true);
    ASSERT_NE(pc, nullptr);
    Steps(40, "settling");
    const int settledPartial = partial_;

    // A tray piece lifted out, carried in a loop about the board, and let go.
    std::optional<Vector2> grab;
    for (int id : pc->parkedPieces)
        if ((grab = GrabPoint(*pc, id))) break;
    ASSERT_TRUE(grab) << "no tray piece in reach";
    Vector2 finger = *grab;
    Press(finger);
    Step("press");
    // Out of the strip to the left, then round a loop over the board.
    for (int i = 0; i < 40 && !HasFailure(); ++i) {
        finger = finger + (i < 20 ? Vector2(-20.f, 2.f)
                                  : Vector2(12.f * std::cos(i * 0.3f), 12.f * std::sin(i * 0.3f)));
        MoveTo(finger);
        Step("dragging");
    }
    EXPECT_NE(pc->GetCurrentPiece(), nullptr) << "the piece was carried";
    Release(finger);
    Steps(60, "dropped");
    EXPECT_GT(partial_, settledPartial) << "a carried piece redraws only about itself";
    const int before = unchanged_;
    Steps(10, "idle");
    EXPECT_GT(unchanged_, before) << "an untouched board changes no pixel";

    // The tray's strip swiped: everything in it moves.
    const Vector2 strip{engine::Screen::width * 0.9f, engine::Screen::height * 0.5f};
    Press(strip);
    Step("tray press");
    for (int i = 1; i <= 10; ++i) {
        MoveTo(strip + Vector2(0, 12.f * i));
        Step("tray scroll");
    }
    Release(strip + Vector2(0, 120));
    Steps(15, "tray settles");

    // The wheel zooms the whole board.
    const Vector2 ground{engine::Screen::width * 0.4f, engine::Screen::height * 0.5f};
    engine::HeadlessInput::MoveMouse(ground);
    Step("hover");
    for (int i = 0; i < 3; ++i) {
        engine::HeadlessInput::Scroll({0, 1});
        Step("zoom");
    }
    Steps(20, "zoom settles");
}

}  // namespace
}  // namespace gameplay::e2e
