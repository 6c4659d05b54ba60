// A still screen costs nothing: a frame that repeats the picture on the target is not drawn
// again, and the window's loop sleeps until input or what the scene waits for needs a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/headless_input.h"
#include "engine/render/render_texture.h"
#include "engine/scene/routine.h"
#include "engine/ui/animation.h"
#include "platform_fixture.h"

namespace engine::testing {
namespace {

// ---- RenderContext: what counts as the same frame -------------------------------------------

std::vector<Color32> AllPixels(RenderContext& ctx) {
    return ctx.ReadPixels(
        Rect(0, 0, static_cast<float>(ctx.width()), static_cast<float>(ctx.height())));
}

// The pixels are written first and handed on by Apply. Point filtering is set so that the later
// switch to Bilinear is a real change to the texture.
TexturePtr SolidTexture(Color c) {
    auto t = std::make_shared<Texture2D>(4, 4);
    for (auto& p : t->pixels32()) p = c.ToColor32();
    t->filterMode = FilterMode::Point;
    t->Apply();
    return t;
}

// A background fill and one quad of 20 by 20 pixels. Texture b stays undrawn until a case swaps it
// with a, so the swap changes only the texture the quad names.
struct Scene {
    Scene() : a(SolidTexture(Color::red())), b(SolidTexture(Color::blue())) {}
    TexturePtr a, b;
    Vector2 corners[4] = {{10, 10}, {10, 30}, {30, 30}, {30, 10}};
    Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Color tint = Color::white();
    Color background = Color::black();
    std::optional<Rect> clip;
    void Draw(RenderContext& ctx) const {
        // The fill has to cover the whole target, so a clip left by an earlier draw is lifted
        // first; the scene's own clip then cuts only the quad.
        ctx.SetClipRect(std::nullopt);
        ctx.Fill(Rect(0, 0, 64, 48), background);
        ctx.SetClipRect(clip);
        ctx.DrawQuad(a.get(), corners, uvs, tint);
    }
};

// Each case draws two frames on one context with a single change between them. The second EndFrame
// gives the answer: true when the frame was drawn, false when it was dropped as a repeat.
TEST(FrameRepeatTest, AFrameIsDrawnOnlyWhenSomethingItDrawsChanged) {
    struct Case {
        const char* change;
        std::function<void(Scene&)> apply;
        bool drawn;
        bool comparable = true;  // a fresh context shows the same picture
    };
    const Case cases[] = {
        {"nothing", [](Scene&) {}, false},
        {"a corner, by a fraction of a pixel", [](Scene& s) { s.corners[2].x += 0.25f; }, true},
        {"the tint", [](Scene& s) { s.tint = Color(1, 1, 1, 0.5f); }, true},
        {"the texture's pixels (Apply)",
         [](Scene& s) {
             for (auto& p : s.a->pixels32()) p = Color32{0, 255, 0, 255};
             s.a->Apply();
         },
         true},
        {"pixels written but not applied", [](Scene& s) { s.a->pixels32()[0] = {}; }, false, false},
        {"the texture's filter", [](Scene& s) { s.a->filterMode = FilterMode::Bilinear; }, true},
        {"another texture of the same version", [](Scene& s) { std::swap(s.a, s.b); }, true},
        {"the fill", [](Scene& s) { s.background = Color(0.2f, 0, 0, 1); }, true},
        {"a clip", [](Scene& s) { s.clip = Rect(0, 0, 20, 20); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        RenderContext ctx(64, 48);
        Scene s;
        ctx.BeginFrame();
        s.Draw(ctx);
        ASSERT_TRUE(ctx.EndFrame()) << "the first frame is always drawn";
        c.apply(s);
        ctx.BeginFrame();
        s.Draw(ctx);
        EXPECT_EQ(ctx.EndFrame(), c.drawn);

        // Whatever was dropped, the target shows exactly what drawing the frame shows.
        RenderContext fresh(64, 48);
        // This context has no earlier frame to repeat, so its picture is the reference. It catches
        // a wrong drop, such as a moved corner that left the old quad on the target.
        s.Draw(fresh);
        if (c.comparable) {
            EXPECT_EQ(AllPixels(ctx), AllPixels(fresh));
        }
    }
}

// The picture is the same in all four frames, so a plain repeat would be dropped from the second
// on. Each later frame adds one reason why it still has to reach the target.
TEST(FrameRepeatTest, ForcedResizedAndPartlyReadFramesAreDrawn) {
    RenderContext ctx(64, 48);
    Scene s;
    ctx.BeginFrame();
    s.Draw(ctx);
    ASSERT_TRUE(ctx.EndFrame());

    // A window that lost its contents is drawn and presented again.
    ctx.BeginFrame();
    s.Draw(ctx);
    EXPECT_TRUE(ctx.EndFrame(true));

    // A new target holds nothing yet.
    ctx.SetTargetSize(64, 48);
    ctx.BeginFrame();
    s.Draw(ctx);
    // The size passed is the old 64 by 48, so setting the target is enough to forget the last
    // frame, even when no dimension changes.
    EXPECT_TRUE(ctx.EndFrame());
    // Pixel (20, 20) lies inside the quad, which spans 10 to 30 both ways, so red cannot come from
    // the fill alone.
    EXPECT_EQ(ctx.ReadPixels(Rect(20, 20, 1, 1)).at(0), kRed);

    // A read part-way (a post-process hook) draws the first part; the rest must follow even
    // though the picture is the same, or the target would keep half a frame.
    ctx.BeginFrame();
    // The same calls as Scene::Draw, written out so that the read can fall between the fill and
    // the quad.
    ctx.SetClipRect(std::nullopt);
    ctx.Fill(Rect(0, 0, 64, 48), s.background);
    ctx.ReadPixels(Rect(0, 0, 1, 1));
    ctx.SetClipRect(s.clip);
    ctx.DrawQuad(s.a.get(), s.corners, s.uvs, s.tint);
    EXPECT_FALSE(ctx.EndFrame()) << "the same picture needs no presenting";
    EXPECT_EQ(ctx.ReadPixels(Rect(20, 20, 1, 1)).at(0), kRed) << "and the quad is on it";
}

// ---- Platform: frames keep running, only the drawing is dropped ------------------------------

using StillScreenTest = HeadlessTest;

TEST_F(StillScreenTest, FramesRunButOnlyChangedPicturesArePresented) {
    MakeCamera();
    SpriteRenderer* r = MakeSprite("S", Solid(Color::red()), {0, 0, 0});
    Platform::RunFrames(2);
    const int64_t frames = Time::frameCount;
    const int64_t presented = Platform::presentedFrames();
    Platform::RunFrames(5);
    EXPECT_EQ(Time::frameCount - frames, 5) << "the scene still runs every frame";
    EXPECT_EQ(Platform::presentedFrames(), presented) << "nothing new to show";
    EXPECT_FALSE(Platform::lastFramePresented());
    EXPECT_GT(Platform::lastFrameStats().quads, 0) << "the frame still says what it drew";

    // The sprite is 2 units wide, so at x = 3 it covers 2 to 4 and has left the origin. Black at
    // the origin shows that the old picture is gone.
    r->transform()->setPosition({3, 0, 0});
    Platform::Step();
    EXPECT_TRUE(Platform::lastFramePresented());
    auto shot = Platform::CaptureScreen();
    EXPECT_EQ(PixelAtWorld(shot, {3, 0, 0}), kRed);
    EXPECT_EQ(PixelAtWorld(shot, {0, 0, 0}), kBlack);
}

// SetUp has already opened a device and Open has no parameter for this option, so the test closes
// that device and calls Init itself. All three frames show the same plain background and still
// count.
TEST_F(StillScreenTest, DrawEveryFramePresentsStillFramesToo) {
    Platform::Shutdown();
    PlatformOptions o;
    o.backend = BackendKind::Headless;
    o.width = 64;
    o.height = 48;
    o.drawEveryFrame = true;
    ASSERT_TRUE(Platform::Init(o));
    MakeCamera();
    Platform::RunFrames(3);
    EXPECT_EQ(Platform::presentedFrames(), 3);
}

// No frame is presented here; CaptureScreen does the drawing. The second capture follows a move,
// so handing back the first capture's picture would fail both pixel checks.
TEST_F(StillScreenTest, FramesDrawnOnlyForCapturesShowTheLatestFrame) {
    Platform::Shutdown();
    PlatformOptions o;
    o.backend = BackendKind::Headless;
    o.width = 64;
    o.height = 48;
    o.drawOnlyForCaptures = true;
    ASSERT_TRUE(Platform::Init(o));
    MakeCamera();
    SpriteRenderer* r = MakeSprite("S", Solid(Color::red()), {0, 0, 0});
    Platform::RunFrames(3);
    EXPECT_EQ(Platform::presentedFrames(), 0);
    EXPECT_EQ(PixelAtWorld(Platform::CaptureScreen(), {0, 0, 0}), kRed);
    r->transform()->setPosition({3, 0, 0});
    Platform::RunFrames(2);
    auto shot = Platform::CaptureScreen();
    EXPECT_EQ(PixelAtWorld(shot, {3, 0, 0}), kRed);
    EXPECT_EQ(PixelAtWorld(shot, {0, 0, 0}), kBlack);
}

// ---- FramePacer ------------------------------------------------------------------------------

TEST(FramePacerTest, SleepsOnlyAfterTheScreenHasSettled) {
    using P = FramePacer;
    // Every ordered comparison with NaN is false, so a plain minimum against the poll time could
    // turn a broken timer into a long sleep. The last row demands 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Step {
        double now;
        bool busy, changed;
        double timer;
        double sleep;
    };
    // One timeline: input, then quiet, then a change, a due timer, a broken clock.
    const Step steps[] = {
        {0.00, true, true, P::kNoTimer, 0},    // input
        {0.10, false, false, P::kNoTimer, 0},  // settling
        {0.10 + P::kSettleSeconds, false, false, P::kNoTimer, P::kPollSeconds},
        {0.50, false, false, 0.03, 0.03},     // a timer comes first
        {0.60, false, true, P::kNoTimer, 0},  // a change on its own
        {0.60 + P::kChangeSettleSeconds / 2, false, false, P::kNoTimer, 0},
        {0.60 + P::kChangeSettleSeconds, false, false, P::kNoTimer, P::kPollSeconds},
        {0.80, false, false, 0, 0},   // due now
        {0.90, false, false, -1, 0},  // overdue
        {1.00, false, false, nan, 0},
    };
    // The rows share one pacer because it remembers when the screen was last busy or changed, so
    // they work only in this order. The change at 0.60 restarts the wait: half of
    // kChangeSettleSeconds later the answer is still 0, at the full span it is kPollSeconds.
    P pacer;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now);
        P::Frame f;
        f.busy = s.busy;
        f.changed = s.changed;
        f.secondsToTimer = s.timer;
        EXPECT_DOUBLE_EQ(pacer.Next(s.now, f), s.sleep);
    }
    static_assert(P::kPollSeconds < 1.0 / 3, "a sleep never exceeds the loop's cap on a frame");
}

// ---- What the scene waits for ----------------------------------------------------------------

class Waiter : public Component {
  public:
    enum class Kind { NextFrame, Seconds, Realtime, Until, EndOfEachFrame } kind = Kind::NextFrame;
    double seconds = 2;
    void Start() override { StartCoroutine(Wait(kind, seconds)); }
    // Static and given its values by copy, so the suspended coroutine needs nothing from the
    // component. Every kind is still waiting after one frame, which is when the demand is read.
    static Routine Wait(Kind k, double s) {
        switch (k) {
            case Kind::NextFrame:
                for (;;) co_await NextFrame{};
            case Kind::Seconds:
                co_await WaitSeconds(s);
                break;
            case Kind::Realtime:
                co_await WaitSecondsRealtime(s);
                break;
            case Kind::Until:
                // A condition announces nothing when it turns true, so it has to be polled each
                // frame. This one stays false, and the demand stays at every frame.
                co_await WaitUntil([] { return false; });
                break;
            case Kind::EndOfEachFrame:
                // EndOfFrame goes along with frames that run for other reasons and asks for none
                // itself, even in an endless loop.
                for (;;) co_await EndOfFrame{};
        }
    }
};

class Idle : public Component {};

// An infinite due time means that nothing waits on that clock. Each part starts from a scene
// without demand, adds one thing that may wait, and reads the demand between frames.
TEST_F(StillScreenTest, DemandNamesWhatTheSceneWaitsFor) {
    Platform::RunFrames(1);
    FrameDemand d = World::Demand();
    EXPECT_FALSE(d.everyFrame);
    EXPECT_TRUE(std::isinf(d.scaledDue));
    EXPECT_TRUE(std::isinf(d.realDue));

    // A component that cannot start yet (inactive object) asks for nothing.
    GameObject* off = GameObject::Create("Off");
    off->SetActive(false);
    off->AddComponent<Idle>();
    EXPECT_FALSE(World::Demand().everyFrame);
    GameObject::Create("On")->AddComponent<Idle>();
    EXPECT_TRUE(World::Demand().everyFrame) << "a Start is pending";
    Platform::RunFrames(1);
    EXPECT_FALSE(World::Demand().everyFrame);

    struct Case {
        Waiter::Kind kind;
        bool everyFrame;
        bool scaled, real;
    };
    for (const Case c : {Case{Waiter::Kind::NextFrame, true, false, false},
                         Case{Waiter::Kind::Until, true, false, false},
                         Case{Waiter::Kind::Seconds, false, true, false},
                         Case{Waiter::Kind::Realtime, false, false, true},
                         Case{Waiter::Kind::EndOfEachFrame, false, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        GameObject* go = GameObject::Create("Waiter");
        // Setting kind after AddComponent is in time, since Start waits for the next frame.
        go->AddComponent<Waiter>()->kind = c.kind;
        // This frame runs Start and reaches the first wait, so the 2 seconds count from the clock
        // it leaves behind.
        Platform::RunFrames(1);
        d = World::Demand();
        EXPECT_EQ(d.everyFrame, c.everyFrame);
        if (c.scaled) {
            EXPECT_NEAR(d.scaledDue, Time::time + 2, 1e-9);
        }
        if (c.real) {
            EXPECT_NEAR(d.realDue, Time::unscaledTime + 2, 1e-9);
        }
        // The waiter must be gone before the next case, or its wait would still show in the
        // demand; the frame lets the destruction take effect.
        Destroy(go);
        Platform::RunFrames(1);
    }
    d = World::Demand();
    EXPECT_FALSE(d.everyFrame);

    // A frame asked for at a time holds until a frame reaches it.
    Application::RequestFrameIn(0.05);
    EXPECT_NEAR(World::Demand().realDue, Time::unscaledTime + 0.05, 1e-9);
    // After two frames 0.033 s have passed and the request for 0.05 s still stands; after four,
    // 0.067 s have passed and it is gone.
    Platform::RunFrames(2);  // 1/30 s
    EXPECT_LT(World::Demand().realDue, 1e300);
    Platform::RunFrames(2);
    EXPECT_TRUE(std::isinf(World::Demand().realDue));
}

TEST_F(StillScreenTest, AFrameAskedForFromAnotherThreadIsTakenOnce) {
    // Clears a request that setup may have left, so the one seen below comes from the thread.
    Application::TakeFrameRequest();
    std::thread t([] { Application::RequestFrame(); });
    t.join();
    EXPECT_TRUE(Application::frameRequested());
    EXPECT_TRUE(Application::TakeFrameRequest());
    EXPECT_FALSE(Application::TakeFrameRequest());
}

TEST_F(StillScreenTest, APlayingAnimationAsksForItsFramesUntilItHolds) {
    GameObject* go = GameObject::Create("Animated");
    auto* anim = go->AddComponent<Animation>();
    auto clip = std::make_shared<AnimationClip>("Hold");
    // Still for the first half second, then a move: the still part is no end.
    clip->AddKey("", AnimationClip::Property::PositionX, 0, 0);
    clip->AddKey("", AnimationClip::Property::PositionX, 0.5f, 0);
    clip->AddKey("", AnimationClip::Property::PositionX, 1.0f, 1);
    clip->wrapMode = AnimationClip::WrapMode::ClampForever;
    anim->AddClip(clip);
    anim->Play("Hold");
    // Frames of the world alone: the platform's loop would take the requests itself.
    Application::TakeFrameRequest();
    World::RunFrame(1.0 / 60);
    EXPECT_TRUE(Application::TakeFrameRequest()) << "holding a key, still playing";

    // With scaled time stopped the next frame would show the same pose, so the clip asks for
    // nothing. The scale goes back to 1 before the loop below, which needs the clip to advance.
    Time::timeScale = 0;
    World::RunFrame(1.0 / 60);
    EXPECT_FALSE(Application::TakeFrameRequest()) << "scaled time stands still";
    Time::timeScale = 1;

    // 70 frames of 1/60 s are about 1.17 s, beyond the last key at 1.0 s.
    for (int i = 0; i < 70; ++i) World::RunFrame(1.0 / 60);  // past the last key
    Application::TakeFrameRequest();
    World::RunFrame(1.0 / 60);
    EXPECT_FALSE(Application::TakeFrameRequest()) << "held at its end for ever";
    // The clip still plays while asking for no frames, so isPlaying cannot stand in for the need
    // to draw.
    EXPECT_TRUE(anim->isPlaying());
}

TEST_F(StillScreenTest, InputIsActiveWhileAnythingIsHeld) {
    Platform::RunFrames(1);
    EXPECT_FALSE(Input::active());
    HeadlessInput::PressMouse({10, 10});
    Platform::Step();
    EXPECT_TRUE(Input::active());
    Platform::Step();
    EXPECT_TRUE(Input::active()) << "held, without a new event";
    HeadlessInput::ReleaseMouse();
    Platform::Step();
    EXPECT_TRUE(Input::active()) << "the release arrived";
    Platform::Step();
    EXPECT_FALSE(Input::active());
    // Both events arrive before any step. The first step reports the touch, the second its end,
    // and the third finds nothing.
    HeadlessInput::TouchBegin(0, {5, 5});
    HeadlessInput::TouchEnd(0, {5, 5});
    Platform::Step();
    Platform::Step();
    EXPECT_TRUE(Input::active()) << "a tap within one frame still reports its end";
    Platform::Step();
    EXPECT_FALSE(Input::active());
}

}  // namespace
}  // namespace engine::testing
