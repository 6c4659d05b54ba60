// The main loop: fixed steps, scripted input reaching the game, device settings, quitting,
// screenshots, web requests pumped once a frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/text_input_device.h"
#include "engine/io/files.h"
#include "engine/io/web_request.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/headless_input.h"
#include "engine/render/screen.h"
#include "platform_fixture.h"
#include "tests/support/engine_reset.h"

namespace engine::testing {
namespace {

using LoopTest = HeadlessTest;

// Writes down what the game saw of the input, frame by frame.
class InputRecorder : public Component {
  public:
    // One Update's view of the input, held by value so that later frames cannot change it.
    struct Frame {
        bool down = false, held = false, up = false;
        Vector3 mouse;
        std::vector<Touch> touches;
        bool escDown = false;
        std::string text;
    };
    // One entry per Update, so index i is the i-th step after the recorder was made, counted from
    // 0.
    std::vector<Frame> frames;
    int quits = 0;
    void Update() override {
        Frame f;
        f.down = Input::GetMouseButtonDown(0);
        f.held = Input::GetMouseButton(0);
        f.up = Input::GetMouseButtonUp(0);
        f.mouse = Input::mousePosition();
        f.touches = Input::touches();
        f.escDown = Input::GetKeyDown(KeyCode::Escape);
        f.text = Input::inputString();
        frames.push_back(f);
    }
    void OnApplicationQuit() override { ++quits; }
};

// Tests read the recorder after Platform::Shutdown, so shutting down must leave its object alive;
// only a later engine reset may destroy it.
InputRecorder* recorder() {
    return GameObject::Create("Recorder")->AddComponent<InputRecorder>();
}

// RunFrames returns how many frames it ran. The step is 1/60 s whatever real time the frames took,
// which lets headless tests count seconds in frames.
TEST_F(LoopTest, FixedStepAdvancesTheClocks) {
    const int64_t frames = Time::frameCount;
    EXPECT_EQ(Platform::RunFrames(30), 30);
    EXPECT_EQ(Time::frameCount - frames, 30);
    EXPECT_NEAR(Time::unscaledDeltaTime, 1.0 / 60, 1e-6);
}

// Each event is queued before a step and seen in that same step. Down and up last one frame, while
// held is a state: down in frame 0, held in 0 and 1, up in 2, nothing in 3.
TEST_F(LoopTest, ScriptedMouseReachesTheGameOnTheNextFrame) {
    InputRecorder* rec = recorder();
    HeadlessInput::PressMouse({100, 50});
    Platform::Step();
    HeadlessInput::MoveMouse({120, 60});
    Platform::Step();
    HeadlessInput::ReleaseMouse();
    Platform::Step();
    Platform::Step();
    ASSERT_EQ(rec->frames.size(), 4u);
    EXPECT_TRUE(rec->frames[0].down);
    EXPECT_TRUE(rec->frames[0].held);
    EXPECT_EQ(rec->frames[0].mouse, Vector3(100, 50, 0));
    EXPECT_FALSE(rec->frames[1].down);
    EXPECT_TRUE(rec->frames[1].held);
    EXPECT_EQ(rec->frames[1].mouse, Vector3(120, 60, 0));
    EXPECT_TRUE(rec->frames[2].up);
    EXPECT_FALSE(rec->frames[2].held);
    EXPECT_FALSE(rec->frames[3].up);
}

TEST_F(LoopTest, ScriptedTouchesKeysAndText) {
    Platform::Shutdown();
    Open(2400, 1080, /*touch=*/true, 400);
    InputRecorder* rec = recorder();
    HeadlessInput::TouchBegin(0, {500, 400});
    HeadlessInput::PressKey(KeyCode::Escape);
    HeadlessInput::TypeText("héllo");
    Platform::Step();
    HeadlessInput::TouchMove(0, {520, 390});
    HeadlessInput::ReleaseKey(KeyCode::Escape);
    Platform::Step();
    HeadlessInput::TouchEnd(0, {520, 390});
    Platform::Step();
    ASSERT_EQ(rec->frames.size(), 3u);
    ASSERT_EQ(rec->frames[0].touches.size(), 1u);
    EXPECT_EQ(rec->frames[0].touches[0].phase, TouchPhase::Began);
    EXPECT_EQ(rec->frames[0].touches[0].position, Vector2(500, 400));
    EXPECT_TRUE(rec->frames[0].escDown);
    EXPECT_EQ(rec->frames[0].text, "héllo");
    ASSERT_EQ(rec->frames[1].touches.size(), 1u);
    EXPECT_EQ(rec->frames[1].touches[0].phase, TouchPhase::Moved);
    // The touch went from (500, 400) to (520, 390), so the delta is (20, -10).
    EXPECT_EQ(rec->frames[1].touches[0].deltaPosition, Vector2(20, -10));
    EXPECT_FALSE(rec->frames[1].escDown);
    // Typed text belongs to one frame and must not be delivered twice.
    EXPECT_TRUE(rec->frames[1].text.empty());
    // The ended touch is still listed, or the game would have no frame in which to see its Ended
    // phase.
    ASSERT_EQ(rec->frames[2].touches.size(), 1u);
    EXPECT_EQ(rec->frames[2].touches[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::touchSupported());
    EXPECT_TRUE(Application::isMobilePlatform());
}

// The orientation is the one expected from the size alone: taller than wide gives Portrait, the
// wide ones LandscapeLeft.
struct DeviceCase {
    const char* name;
    int w, h;
    float dpi;
    ScreenOrientation orientation;
};

TEST_F(LoopTest, DeviceSizeAndDpiAreSettable) {
    const DeviceCase cases[] = {
        {"landscape phone", 2400, 1080, 400, ScreenOrientation::LandscapeLeft},
        {"portrait phone", 1080, 2400, 400, ScreenOrientation::Portrait},
        {"tablet", 2048, 1536, 264, ScreenOrientation::LandscapeLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening resets the engine, so the camera has to be made afresh after it in each round.
        Platform::Shutdown();
        Open(c.w, c.h, true, c.dpi);
        Camera* cam = MakeCamera();
        EXPECT_EQ(Screen::width, c.w);
        EXPECT_EQ(Screen::height, c.h);
        EXPECT_EQ(Screen::dpi, c.dpi);
        EXPECT_EQ(Screen::orientation, c.orientation);
        EXPECT_EQ(Screen::safeArea, Rect(0, 0, float(c.w), float(c.h)));
        EXPECT_FLOAT_EQ(cam->aspect(), float(c.w) / float(c.h));
        Platform::Step();
        auto shot = Platform::CaptureScreen();
        EXPECT_EQ(shot->width(), c.w);
        EXPECT_EQ(shot->height(), c.h);
    }
}

// The sprite is drawn once at 320 by 240, so its texture is already in use when the target is
// replaced. Red after the turn shows that the texture is usable on the new one.
TEST_F(LoopTest, TurningTheDeviceUprightMakesItPortrait) {
    MakeCamera();
    MakeSprite("s", Solid(Color::red()), {0, 0, 0});
    Platform::Step();
    Platform::SetScreenSize(240, 320);
    EXPECT_EQ(Screen::orientation, ScreenOrientation::Portrait);
    Platform::Step();
    auto shot = Platform::CaptureScreen();
    EXPECT_EQ(shot->width(), 240);
    EXPECT_EQ(shot->height(), 320);
    EXPECT_EQ(PixelAtWorld(shot, {0, 0, 0}), kRed);  // textures come back on the new target
    Platform::SetScreenSize(320, 240);
    EXPECT_EQ(Screen::orientation, ScreenOrientation::LandscapeLeft);
}

// Quit only asks: the next Step still runs its frame and then returns false. From then on
// RunFrames runs nothing, and the count of 1 after Shutdown shows that the loop and the shutdown
// do not both broadcast.
TEST_F(LoopTest, QuitStopsTheLoopAndBroadcastsOnce) {
    InputRecorder* rec = recorder();
    EXPECT_TRUE(Platform::Step());
    Application::Quit();
    EXPECT_FALSE(Platform::Step());  // the frame runs, then the loop stops
    EXPECT_FALSE(Platform::running());
    EXPECT_EQ(rec->quits, 1);
    EXPECT_EQ(Platform::RunFrames(5), 0);
    Platform::Shutdown();
    EXPECT_EQ(rec->quits, 1);
}

// No Quit came first, so Shutdown itself has to send the broadcast.
TEST_F(LoopTest, ShutdownBroadcastsQuitWhenTheLoopIsStillRunning) {
    InputRecorder* rec = recorder();
    Platform::RunFrames(2);
    Platform::Shutdown();
    EXPECT_EQ(rec->quits, 1);
}

// Text fields reach the clipboard through the open backend, and through nothing once it is
// closed (a field copying after a shutdown must not reach a destroyed backend).
TEST_F(LoopTest, TheOpenBackendIsTheTextInputDeviceUntilShutdown) {
    EXPECT_EQ(TextInputDevice::current(), Platform::backend());
    Open(200, 100);  // opening again replaces the backend
    // Opened without a shutdown in between, so a device still registered from the first backend
    // would now be the replaced one.
    EXPECT_EQ(TextInputDevice::current(), Platform::backend());
    Platform::Shutdown();
    EXPECT_EQ(TextInputDevice::current(), nullptr);
}

TEST_F(LoopTest, ScreenshotWritesAPngOfTheFrame) {
    MakeCamera()->backgroundColor = Color::blue();
    Platform::Step();
    const std::string path = Files::persistentDataPath() + "/shot.png";
    std::string error;
    ASSERT_TRUE(Platform::Screenshot(path, &error)) << error;
    auto bytes = Files::ReadAllBytes(path);
    ASSERT_TRUE(bytes.has_value());
    // Decoded again from the file, so size and colour are checked on what was really written.
    auto tex = Texture2D::LoadImage(*bytes);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 320);
    EXPECT_EQ(tex->height(), 240);
    EXPECT_EQ(tex->GetPixel32(10, 10), kBlue);
    // Under a plain file no directory can be made.
    ASSERT_TRUE(Files::WriteAllText(Files::persistentDataPath() + "/plain", "x"));
    EXPECT_FALSE(Platform::Screenshot(Files::persistentDataPath() + "/plain/shot.png", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(LoopTest, WebRequestsArePumpedByTheLoop) {
    const std::string path = Files::persistentDataPath() + "/hello.txt";
    ASSERT_TRUE(Files::WriteAllText(path, "hello"));
    auto req = WebRequest::Get("file://" + path);
    req->Send();
    // Stepping the loop is what brings the request to its end. The bound of 300 makes a stuck
    // request fail at the ASSERT below and not hang the run.
    for (int i = 0; i < 300 && !req->IsDone(); ++i) Platform::Step();
    ASSERT_TRUE(req->IsDone());
    EXPECT_EQ(req->result(), WebResult::Success);
    EXPECT_EQ(req->text(), "hello");
}
}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// The window backend under SDL's dummy video driver: same drawing, resizes turn the device.
TEST(SdlBackendTest, WindowDrawsAndTurnsOnResize) {
    // This test has no fixture, so it resets the engine before and after and sets the screen size
    // by hand at the end. The size is static state that later tests in the same process would see.
    testsupport::ResetEngine();
    PlatformOptions o;
    o.backend = BackendKind::Sdl;
    o.width = 320;
    o.height = 240;
    o.dpi = 110;
    std::string error;
    if (!Platform::Init(o, &error)) {
        // The run under Xvfb must really open the window; elsewhere no display is no fault.
        if (std::getenv("TESSELLAR_REQUIRE_WINDOW")) FAIL() << "no window: " << error;
        GTEST_SKIP() << "no video driver: " << error;
    }
    EXPECT_STREQ(Platform::backend()->name(), "sdl");
    EXPECT_EQ(Screen::width, 320);
    EXPECT_EQ(Screen::height, 240);
    EXPECT_EQ(Screen::dpi, 110.f);
    GameObject* go = GameObject::Create("Main Camera");
    // MakeCamera belongs to HeadlessTest, so the camera is built here. It has no MainCamera tag
    // and serves as the first enabled camera.
    go->transform()->setPosition({0, 0, -10});
    go->AddComponent<Camera>()->backgroundColor = Color::green();
    Platform::Step();
    auto shot = Platform::CaptureScreen();  // drawn again: the back buffer is gone
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetPixel32(5, 5), kGreen);
    Platform::SetScreenSize(240, 400);
    Platform::Step();
    EXPECT_EQ(Screen::width, 240);
    EXPECT_EQ(Screen::height, 400);
    EXPECT_EQ(Screen::orientation, ScreenOrientation::Portrait);
    // Closing the window: the frame runs, OnApplicationQuit once, the loop stops.
    InputRecorder* rec = recorder();
    // Pushed into SDL's own queue, so it takes the path of a real quit event.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(Platform::Step());
    EXPECT_EQ(rec->quits, 1);
    // The step above has already broadcast the quit, so Shutdown must not repeat it.
    Platform::Shutdown();
    EXPECT_EQ(rec->quits, 1);
    testsupport::ResetEngine();
    Screen::SetSize(1280, 720);
}

// A window whose picture stands still is not drawn again, and its loop plans to sleep until
// something needs a frame; a frame asked for from another thread cancels the sleep.
TEST(SdlBackendTest, AStillWindowIsNotDrawnAgainAndItsLoopSleeps) {
    testsupport::ResetEngine();
    PlatformOptions o;
    o.backend = BackendKind::Sdl;
    o.width = 160;
    o.height = 120;
    std::string error;
    if (!Platform::Init(o, &error)) {
        if (std::getenv("TESSELLAR_REQUIRE_WINDOW")) FAIL() << "no window: " << error;
        GTEST_SKIP() << "no video driver: " << error;
    }
    GameObject* go = GameObject::Create("Main Camera");
    go->transform()->setPosition({0, 0, -10});
    auto* cam = go->AddComponent<Camera>();
    cam->backgroundColor = Color::green();
    Platform::Step();
    EXPECT_TRUE(Platform::lastFramePresented());
    // Nothing changed since the step before, so this frame runs but is not presented; the capture
    // must still show the green picture.
    Platform::Step();
    EXPECT_FALSE(Platform::lastFramePresented()) << Platform::backend()->rendererName();
    EXPECT_EQ(Platform::CaptureScreen()->GetPixel32(5, 5), kGreen);

    // Gives the next Step something new to show, and with it a fresh wait before the loop may
    // sleep.
    cam->backgroundColor = Color::blue();
    Platform::Step();
    EXPECT_TRUE(Platform::lastFramePresented());
    EXPECT_EQ(Platform::CaptureScreen()->GetPixel32(5, 5), kBlue);

    // A quarter of a second of frames at the frame rate, then the loop plans a sleep.
    for (int i = 0; i < 200 && Platform::sleepBeforeNextFrame() == 0; ++i) Platform::Step();
    // The loop above stops at the first planned sleep or after 200 steps, so a 0 here means that
    // it never settled.
    EXPECT_GT(Platform::sleepBeforeNextFrame(), 0);
    // Nothing in the scene waits for a time, so the poll alone bounds the sleep.
    EXPECT_LE(Platform::sleepBeforeNextFrame(), FramePacer::kPollSeconds);
    Platform::Step();  // sleeps, then runs
    // Joined at once, so the request is in place before the next Step, which then plans no sleep
    // after itself.
    std::thread([] { Application::RequestFrame(); }).join();
    Platform::Step();
    EXPECT_EQ(Platform::sleepBeforeNextFrame(), 0) << "the request keeps the frame rate";
    Platform::Shutdown();
    testsupport::ResetEngine();
    Screen::SetSize(1280, 720);
}

}  // namespace
}  // namespace engine::testing
