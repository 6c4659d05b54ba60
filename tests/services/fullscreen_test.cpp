// The full-screen choice: stored as "Fullscreen" only when the window really changed, applied
// at start, F11 on every screen through the one lasting listener, and nothing at all where the
// window cannot change (headless, a phone).
#include "services/fullscreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/input/input.h"
#include "engine/io/prefs.h"
#include "engine/platform/platform.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "shell/fullscreen_key.h"
#include "tests/support/engine_reset.h"
#include "tests/support/temp_data_dir.h"

namespace services {
namespace {

// Puts a ScriptedFullscreen in place of the real window for each test. Fullscreen::Set takes
// ownership and window_ is only a borrowed pointer to it, so window_ is valid just until the next
// Set.
class FullscreenTest : public testsupport::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        data_.emplace();
        auto scripted = std::make_unique<ScriptedFullscreen>();
        window_ = scripted.get();
        Fullscreen::Set(std::move(scripted));
    }
    void TearDown() override {
        EngineTest::TearDown();
        Fullscreen::Set(nullptr);
        data_.reset();
    }
    static std::optional<bool> StoredChoice() {
        // Three answers are possible: true, false, or empty when nothing readable is stored. The
        // tests need "stored as off" and "never stored" kept apart.
        return engine::Prefs::TryGetBool(Fullscreen::kPreference);
    }
    static void Frame() {
        engine::World::RunFrame(1.0 / 60,
                                engine::FrameHooks{[] { engine::Input::BeginFrame(); }, {}});
    }
    static void PressF11() {
        // Press and release get a frame each, so that a second call is a new press and not a key
        // still held down.
        engine::Input::QueueKey(engine::KeyCode::F11, true);
        Frame();
        engine::Input::QueueKey(engine::KeyCode::F11, false);
        Frame();
    }

    ScriptedFullscreen* window_ = nullptr;
    std::optional<testsupport::TempDataDir> data_;
};

TEST_F(FullscreenTest, SetStoresTheChoiceOnlyWhenTheWindowFollows) {
    const struct {
        const char* name;
        bool supported, refuse;
        bool want;
        bool result;
        // Empty means that nothing may be written. The "off" row asks for the state the window
        // already has: that still succeeds and stores false, whereas "unsupported" and "refused"
        // store nothing.
        std::optional<bool> stored;
        bool onAfter;
    } cases[] = {
        {"on", true, false, true, true, true, true},
        {"off", true, false, false, true, false, false},
        {"unsupported", false, false, true, false, std::nullopt, false},
        {"refused", true, true, true, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Clearing first keeps the choice stored by one row from passing as the result of the
        // next.
        engine::Prefs::DeleteAll();
        window_->supported = c.supported;
        window_->refuse = c.refuse;
        window_->on = false;
        EXPECT_EQ(Fullscreen::Current().Set(c.want), c.result) << c.name;
        EXPECT_EQ(StoredChoice(), c.stored) << c.name;
        EXPECT_EQ(window_->on, c.onAfter) << c.name;
    }
}

TEST_F(FullscreenTest, TheStoredChoiceIsAppliedAtStartAndOffByDefault) {
    Fullscreen::Current().ApplyStored();
    EXPECT_FALSE(window_->on);
    EXPECT_EQ(window_->switches, 0);
    EXPECT_FALSE(StoredChoice().has_value()) << "starting must not write the choice";

    engine::Prefs::SetString(Fullscreen::kPreference, "true");  // any case reads
    Fullscreen::Current().ApplyStored();
    EXPECT_TRUE(window_->on);
    Fullscreen::Current().ApplyStored();
    EXPECT_EQ(window_->switches, 1) << "a window already full screen is left alone";

    // The window is still on from the step before, so ending up off shows that garbage is acted on
    // as off and not just skipped.
    engine::Prefs::SetString(Fullscreen::kPreference, "garbage");
    Fullscreen::Current().ApplyStored();
    EXPECT_FALSE(window_->on) << "an unreadable choice counts as off";
}

TEST_F(FullscreenTest, F11TogglesAndRemembersOnEveryScreen) {
    // The switches add up to the 3 checked at the end: on at Install, off at the first F11, on
    // again at the second. A second switch from the stray listener would raise the count and leave
    // the window on after the first press.
    engine::Prefs::SetBool(Fullscreen::kPreference, true);
    engine::GameObject* key = shell::FullscreenKey::Install();
    EXPECT_TRUE(window_->on) << "applied at start";
    EXPECT_EQ(shell::FullscreenKey::Install(), key) << "one listener for the run";

    engine::SceneManager::Register("Other", [] { engine::GameObject::Create("Thing"); });
    // A stray second listener (a screen that made its own) must not undo the first one's
    // switch in the same press.
    engine::GameObject::Create("Stray")->AddComponent<shell::FullscreenKey>();
    PressF11();
    EXPECT_FALSE(window_->on);
    EXPECT_EQ(StoredChoice(), false);

    engine::SceneManager::LoadScene("Other");
    // A frame passes between the load and the key press, so the press is handled on the new
    // screen.
    Frame();
    PressF11();
    EXPECT_TRUE(window_->on) << "the listener outlives the screen it started on";
    EXPECT_EQ(StoredChoice(), true);
    EXPECT_EQ(window_->switches, 3);
    // The registry outlasts the test body, so the scene is removed for the tests that follow.
    engine::SceneManager::ClearRegistry();
}

TEST_F(FullscreenTest, HeadlessHasNoFullScreenAndStoresNothing) {
    // From here on window_ no longer points to the current implementation and must not be used.
    Fullscreen::Set(nullptr);  // the desktop implementation, over the headless backend
    engine::PlatformOptions o;
    o.backend = engine::BackendKind::Headless;
    ASSERT_TRUE(engine::Platform::Init(o));
    Fullscreen& desktop = Fullscreen::Current();
    EXPECT_FALSE(desktop.IsSupported());
    EXPECT_FALSE(desktop.Set(true));
    EXPECT_FALSE(desktop.Toggle());
    EXPECT_FALSE(desktop.IsOn());
    EXPECT_FALSE(StoredChoice().has_value());
    // Even a stored true must leave the window off where full screen is not supported.
    engine::Prefs::SetBool(Fullscreen::kPreference, true);
    desktop.ApplyStored();
    EXPECT_FALSE(desktop.IsOn());
    engine::Platform::Shutdown();
}

}  // namespace
}  // namespace services
