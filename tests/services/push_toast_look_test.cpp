// The push switch of the settings screen applies the subscription at once, and a received
// message's toast over that screen on each device, in both looks. Screenshots go to the build
// directory for a person to look at.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/push_notices.h"
#include "engine/io/prefs.h"
#include "engine/platform/platform.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "scenes/settings_scene.h"
#include "services/desktop_notify.h"
#include "services/push.h"
#include "tests/support/engine_reset.h"
#include "tests/support/temp_data_dir.h"

namespace {

using engine::GameObject;
using engine::Platform;

struct Device {
    const char* name;
    int w, h;
    float dpi;
    bool touch, dark;
};

class PushToastLook : public testsupport::EngineTest, public ::testing::WithParamInterface<Device> {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The service slot takes ownership, so a plain pointer is kept before the move. It stays
        // valid until TearDown empties the slot.
        auto push = std::make_unique<services::ScriptedPushService>();
        push_ = push.get();
        services::PushService::Set(std::move(push));
        services::DesktopNotifier::Set(std::make_unique<services::ScriptedNotifier>());
        engine::Prefs::SetBool("Theme", GetParam().dark);
        scenes::RegisterSettingsScene();
        engine::PlatformOptions o;
        o.backend = engine::BackendKind::Headless;
        o.width = GetParam().w;
        o.height = GetParam().h;
        o.dpi = GetParam().dpi;
        o.touchScreen = GetParam().touch;
        std::string error;
        // A failure here ends SetUp; GoogleTest then skips the test body but still runs TearDown.
        ASSERT_TRUE(Platform::Init(o, &error)) << error;
        engine::SceneManager::LoadSceneImmediate(scenes::kSettingsSceneName);
        Frames(30);
    }
    // The platform and engine go down while both doubles are still installed, and only then are
    // the slots emptied.
    void TearDown() override {
        Platform::Shutdown();
        EngineTest::TearDown();
        services::PushService::Set(nullptr);
        services::DesktopNotifier::Set(nullptr);
    }
    // Fixed steps make time independent of the machine: 30 frames are half a second of game time.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::World::RunFrame(1.0 / 60);
    }

    testsupport::TempDataDir dataDir_;
    services::ScriptedPushService* push_ = nullptr;
};

TEST_P(PushToastLook, SwitchAppliesTheSubscriptionAndTheToastFitsTheScreen) {
    GameObject* row = GameObject::Find("PushSwitch");
    ASSERT_NE(row, nullptr);
    auto* toggle = row->GetComponent<engine::Toggle>();
    ASSERT_TRUE(toggle->isOn());  // undecided counts as on
    // No frame runs between a flip and its check, so the preference and the topic must both be
    // changed before setIsOn returns.
    toggle->setIsOn(false);
    EXPECT_EQ(engine::Prefs::GetString("PushEnabled"), "False");
    toggle->setIsOn(true);
    EXPECT_EQ(engine::Prefs::GetString("PushEnabled"), "True");
    // Exactly one leave and one join: loading the scene with the switch undecided must not have
    // added an entry.
    EXPECT_EQ(push_->topicChanges, (std::vector<std::string>{"-pushEnabled", "+pushEnabled"}));

    services::PushMessage m;
    m.topic = "pushEnabled";
    m.text =
        "Twelve new autumn pictures are waiting in the catalogue. Come and piece them "
        "together!";
    content::PushNotices::Show(m);
    Frames(30);  // past the fade-in
    // Install hands back the notices that Show has already used, since the text is there without
    // another call.
    auto* notices = content::PushNotices::Install();
    ASSERT_EQ(notices->toastText(), m.text);
    GameObject* card = GameObject::Find("Card");
    ASSERT_NE(card, nullptr);
    const engine::Rect r = engine::RectTransform::Of(card)->worldRect();
    EXPECT_GE(r.xMin(), 0);
    EXPECT_LE(r.xMax(), GetParam().w);
    EXPECT_GE(r.yMin(), 0);
    EXPECT_LE(r.yMax(), GetParam().h);
    // The wrapped message stays inside its card.
    auto* text = GameObject::Find("Text")->GetComponent<engine::Text>();
    EXPECT_LE(text->preferredHeight(),
              engine::RectTransform::Of(text->gameObject())->rect().height);

    // Frames advances only the world, so the platform gets a step of its own before the picture is
    // taken.
    Platform::Step();
    std::string error;
    EXPECT_TRUE(Platform::Screenshot(
        std::string(TESSELLAR_BINARY_DIR) + "/push-toast-" + GetParam().name + ".png", &error))
        << error;
}

INSTANTIATE_TEST_SUITE_P(Devices, PushToastLook,
                         ::testing::Values(Device{"phone-dark", 1080, 2400, 400, true, true},
                                           Device{"phone-light", 1080, 2400, 400, true, false},
                                           Device{"tablet-light", 2048, 1536, 264, true, false},
                                           Device{"desktop-dark", 1280, 720, 96, false, true}),
                         [](const auto& info) {
                             // GoogleTest allows no dashes in test names, so "phone-dark" becomes
                             // "phonedark" here, while the screenshot's file name keeps the dash.
                             std::string n = info.param.name;
                             std::erase(n, '-');
                             return n;
                         });

}  // namespace
