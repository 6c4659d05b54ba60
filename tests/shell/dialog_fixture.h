/*
 * Gives shell tests a running engine without a window, and turns taps and key presses into queued
 * input followed by frames. SetUp resets the shared state, installs the recorders and opens a
 * portrait phone; a test may call Open again for another device. Input takes effect only when
 * frames run, so the helpers queue an event and then step the world. opener_ and log_ hold what
 * the code under test opened and logged.
 */
#pragma once
// A headless screen of a chosen device with the event system, a fresh data directory, a
// scripted URL opener, and taps on objects the way the device makes them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/io/prefs.h"
#include "engine/platform/platform.h"
#include "engine/render/render_context.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "services/url_opener.h"
#include "shell/language_parser.h"
#include "shell/theme.h"
#include "tests/support/engine_reset.h"
#include "tests/support/temp_data_dir.h"

namespace shell::testing {

struct Device {
    const char* name;
    int w, h;
    float dpi;
    bool touch;
};
// The two phones are one screen turned on its side. At 400 dpi the short side of 1080 pixels is
// 2.7 inches.
inline constexpr Device kPortraitPhone{"PortraitPhone", 1080, 2400, 400, true};
inline constexpr Device kLandscapePhone{"LandscapePhone", 2400, 1080, 400, true};
inline constexpr Device kTablet{"Tablet", 2048, 1536, 264, true};
inline constexpr Device kDesktop{"Desktop", 1280, 720, 96, false};

class DialogTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Made before the first preference is written below.
        data_.emplace();
        ThemeAnimationProperties::Reset();
        LanguageJSONUltimateDigitalSuperEditionParser::Instance()->Reset();
        engine::Prefs::SetString("Language", "en");
        auto opener = std::make_unique<services::ScriptedUrlOpener>();
        opener_ = opener.get();
        services::UrlOpener::Set(std::move(opener));
        // Added before Open, so log_ also holds what starting the screen logs. A test that counts
        // all entries clears it first.
        sink_ = engine::Log::AddSink([this](const engine::LogEntry& e) { log_.push_back(e); });
        Open(kPortraitPhone);
    }
    void TearDown() override {
        // The sink writes to log_ through this fixture, so it goes first, and shutdown messages
        // are not recorded.
        engine::Log::RemoveSink(sink_);
        engine::Platform::Shutdown();
        EngineTest::TearDown();
        engine::DrawPasses::Clear();
        services::UrlOpener::Set(nullptr);
        ThemeAnimationProperties::Reset();
        LanguageJSONUltimateDigitalSuperEditionParser::Instance()->Reset();
        engine::Text::defaultLanguage = "en";
        data_.reset();
    }

    // The device's screen, with the event system a screen starts with.
    void Open(const Device& d) {
        device_ = d;
        engine::PlatformOptions o;
        o.backend = engine::BackendKind::Headless;
        o.width = d.w;
        o.height = d.h;
        o.dpi = d.dpi;
        o.touchScreen = d.touch;
        std::string error;
        ASSERT_TRUE(engine::Platform::Init(o, &error)) << error;
        // Opening a second device keeps an event system that is still current instead of adding
        // another.
        if (!engine::EventSystem::current())
            engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    }

    // Frames run without drawing (the software renderer is the slow part); `dt` game seconds.
    static void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i)
            engine::World::RunFrame(dt,
                                    engine::FrameHooks{[] { engine::Input::BeginFrame(); }, {}});
    }
    static engine::Vector2 CentreOf(const engine::GameObject* go) {
        // Layout may be out of date after objects were created or changed, so it is brought up to
        // date before the rectangle is read.
        engine::Canvas::ForceUpdateCanvases();
        const engine::Rect r =
            engine::RectTransform::Of(const_cast<engine::GameObject*>(go))->worldRect();
        // A rectangle at (10, 20) of 100 by 40 gives (60, 40).
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // A press and a release at `at`, a frame each: a finger on a touch screen, else the mouse.
    void TapAt(engine::Vector2 at) {
        if (device_.touch) {
            engine::Input::QueueTouch(0, at, engine::TouchPhase::Began);
            Frames(1);
            engine::Input::QueueTouch(0, at, engine::TouchPhase::Ended);
        } else {
            // The pointer moves first, so that the press lands on the target.
            engine::Input::QueueMouseMove(at);
            engine::Input::QueueMouseButton(0, true);
            Frames(1);
            engine::Input::QueueMouseButton(0, false);
        }
        // Delivers the release queued by either branch.
        Frames(1);
    }
    void Tap(const engine::GameObject* go) { TapAt(CentreOf(go)); }
    static void PressBack() {
        engine::Input::QueueKey(engine::KeyCode::Escape, true);
        Frames(1);
        engine::Input::QueueKey(engine::KeyCode::Escape, false);
        Frames(1);
    }
    int Logged(engine::LogLevel level, const std::string& message) const {
        int n = 0;
        // The comparison adds 1 for an entry whose level and whole message both match; part of a
        // message does not count.
        for (const auto& e : log_) n += e.level == level && e.message == message;
        return n;
    }

    // TapAt reads this to choose finger or mouse, so Open must keep it in step with the screen.
    Device device_ = kPortraitPhone;
    services::ScriptedUrlOpener* opener_ = nullptr;
    std::vector<engine::LogEntry> log_;

  private:
    int sink_ = 0;
    std::optional<testsupport::TempDataDir> data_;
};

}  // namespace shell::testing
