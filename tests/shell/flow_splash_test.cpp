// The splash's timing (fade in, hold, fade out, next scene) and the taps that skip its phases;
// the privacy-policy gate of the start screen across a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "shell/privacy_policy.h"
#include "shell/scene_chooser.h"
#include "shell/splash.h"
#include "tests/shell/flow_fixture.h"

namespace shell::testing {
namespace {

constexpr double kDt = 1.0 / 50;

class SplashTest : public FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        engine::SceneManager::Register("Splash", [] {
            auto* go = engine::GameObject::Create("Splash");
            auto* splash = go->AddComponent<Splash>();
            splash->splashTexture = go->AddComponent<engine::Image>();
        });
        engine::SceneManager::Register("Start", [] {});
    }
    static Splash* TheSplash() { return engine::GameObject::FindObjectOfType<Splash>(); }
    // Game time of the frame in which the next scene came, taps made in the frames listed.
    // The lowest alpha of the phases and of the picture on screen go to the last two.
    static double LeaveTime(const std::vector<int>& tapFrames, float* phaseAlpha = nullptr,
                            float* shownAlpha = nullptr) {
        for (int frame = 0; frame < 1000; ++frame) {
            bool tap = false;
            for (int f : tapFrames) tap = tap || f == frame;
            if (tap) engine::Input::QueueMouseButton(0, true);
            if (Splash* s = TheSplash(); s && phaseAlpha) {
                *phaseAlpha = std::min(*phaseAlpha, s->color.a);
                *shownAlpha = std::min(*shownAlpha, s->splashTexture->color.a);
            }
            Frame(kDt);
            if (tap) engine::Input::QueueMouseButton(0, false);
            if (Active() == "Start") return engine::Time::time;
        }
        return -1;
    }
};

struct SplashCase {
    const char* name;
    std::vector<int> taps;  // frames, 50 a second
    double leaveAt;         // seconds
};

class SplashTiming : public SplashTest, public ::testing::WithParamInterface<SplashCase> {};

TEST_P(SplashTiming, LeavesOnTime) {
    engine::SceneManager::LoadSceneImmediate("Splash");
    EXPECT_NEAR(LeaveTime(GetParam().taps), GetParam().leaveAt, 5 * kDt);
}

INSTANTIATE_TEST_SUITE_P(
    Flow, SplashTiming,
    ::testing::Values(
        // 1 s in, 2 s hold, 1 s out, one more frame.
        SplashCase{"NoTaps", {}, 4.0},
        // The fade-in freezes until its time is over, then straight to the fade-out.
        SplashCase{"TapInFadeIn", {25}, 2.0},
        // The hold is cut short: the fade-out runs for the rest of the hold's time.
        SplashCase{"TapInHold", {100}, 3.0},
        // Only the alpha falls faster: the fade-out still takes its time.
        SplashCase{"TapInFadeOut", {175}, 4.0},
        // However many taps, the scene changes once the current phase has ended.
        SplashCase{"FourTapsAtOnce", {1, 2, 3, 4}, 1.0},
        SplashCase{"SixTaps", {1, 2, 3, 4, 5, 6}, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplashTest, ThePictureFadesInHoldsAndFadesOut) {
    engine::SceneManager::LoadSceneImmediate("Splash");
    auto* image = engine::GameObject::FindObjectOfType<engine::Image>();
    Frame(kDt);
    EXPECT_NEAR(image->color.a, 0, 0.05f);
    Frames(24, kDt);
    EXPECT_NEAR(image->color.a, 0.5f, 0.05f);
    Frames(75, kDt);
    EXPECT_NEAR(image->color.a, 1.0f, 0.05f);
    Frames(75, kDt);
    EXPECT_NEAR(image->color.a, 0.5f, 0.05f);
}

TEST_F(SplashTest, AFadedOutPictureIsNeverDrawnWithANegativeAlpha) {
    engine::SceneManager::LoadSceneImmediate("Splash");
    // A tap in the hold starts a full second of fading out from an alpha that is already
    // falling after a tap in the fade-in.
    float phase = 1, shown = 1;
    EXPECT_GT(LeaveTime({25, 60}, &phase, &shown), 0);
    EXPECT_LT(phase, 0) << "the phase arithmetic itself runs below zero";
    EXPECT_GE(shown, 0);
}

TEST_F(SplashTest, WithoutAPictureTheNextSceneComesAtOnce) {
    engine::SceneManager::Register(
        "Splash", [] { engine::GameObject::Create("Splash")->AddComponent<Splash>(); });
    engine::Time::timeScale = 0;
    engine::SceneManager::LoadSceneImmediate("Splash");
    Frame(kDt);
    EXPECT_EQ(Active(), "Start");
    EXPECT_EQ(engine::Time::timeScale, 1);
}

TEST_F(SplashTest, ALastSplashStaysInsteadOfCrashing) {
    engine::SceneManager::ClearRegistry();
    engine::SceneManager::Register(
        "Splash", [] { engine::GameObject::Create("Splash")->AddComponent<Splash>(); });
    engine::SceneManager::LoadSceneImmediate("Splash");
    Frames(3, kDt);
    EXPECT_EQ(Active(), "Splash");
}

class PrivacyGateTest : public FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        engine::SceneManager::Register("Start", [] {
            for (const char* name : {"PrivacyPolicy", "ScreenLoading"})
                engine::GameObject::Create(name)
                    ->AddComponent<engine::Canvas>()
                    ->gameObject()
                    ->SetActive(false);
            auto* gate = engine::GameObject::Create("Gate");
            gate->AddComponent<PrivacyPolicy>();
            gate->AddComponent<SceneChooser>();
        });
    }
    static bool Shown(const char* canvas) { return engine::GameObject::Find(canvas) != nullptr; }
    // What Choose raises: "accepted", "not accepted".
    static std::string Choice() {
        std::string said;
        auto* chooser = engine::GameObject::FindObjectOfType<SceneChooser>();
        const int yes = chooser->privacyPolicyAccepted.AddListener([&said] { said = "accepted"; });
        const int no =
            chooser->privacyPolicyNotAccepted.AddListener([&said] { said = "not accepted"; });
        chooser->Choose();
        chooser->privacyPolicyAccepted.RemoveListener(yes);
        chooser->privacyPolicyNotAccepted.RemoveListener(no);
        return said;
    }
};

TEST_F(PrivacyGateTest, ThePolicyShowsUntilAcceptedAndNotAfterARestart) {
    engine::SceneManager::LoadSceneImmediate("Start");
    Frame();
    EXPECT_TRUE(Shown("PrivacyPolicy"));
    EXPECT_FALSE(Shown("ScreenLoading"));
    EXPECT_EQ(Choice(), "not accepted");

    engine::GameObject::FindObjectOfType<PrivacyPolicy>()->Accept();
    EXPECT_EQ(Choice(), "accepted");

    Restart("Start");
    Frame();
    EXPECT_FALSE(Shown("PrivacyPolicy"));
    EXPECT_TRUE(Shown("ScreenLoading"));
    EXPECT_EQ(Choice(), "accepted");
}

TEST_F(PrivacyGateTest, OnlyTheValueOneCountsAsAccepted) {
    for (int stored : {0, 2, -1}) {
        SCOPED_TRACE(stored);
        engine::Prefs::SetInt(kPrivacyPolicyKey, stored);
        Restart("Start");
        Frame();
        EXPECT_TRUE(Shown("PrivacyPolicy"));
        EXPECT_EQ(Choice(), "not accepted");
    }
}

TEST_F(PrivacyGateTest, AScreensOwnSwitcherIsUsed) {
    std::vector<std::string> shown;
    engine::SceneManager::Register("Start", [&shown] {
        auto* gate = engine::GameObject::Create("Gate");
        gate->AddComponent<PrivacyPolicy>()->showCanvas = [&shown](const std::string& c) {
            shown.push_back(c);
        };
        gate->AddComponent<SceneChooser>()->showCanvas = [&shown](const std::string& c) {
            shown.push_back(c);
        };
    });
    engine::SceneManager::LoadSceneImmediate("Start");
    Frame();
    engine::Prefs::SetInt(kPrivacyPolicyKey, 1);
    engine::SceneManager::LoadSceneImmediate("Start");
    Frame();
    EXPECT_EQ(shown, (std::vector<std::string>{"PrivacyPolicy", "ScreenLoading"}));
}

}  // namespace
}  // namespace shell::testing
