// Keyframe clips: play by name or index, what they move, the end event, loops, stop.
#include "ui_fixture.h"

namespace engine::testing {
namespace {

// Plays keyframe clips on a small panel and checks, frame by frame, what they move and which
// events they raise. SetUp builds a panel with an image and a child, then adds three clips in a
// fixed order that the tests by index rely on. Each test starts a clip with Play, lets time pass
// with Frame at 60 frames per second, and reads back the image, the transforms or the active
// flags. Names of finished clips collect in one list, so a missing, extra or early end event shows
// up there.
class UiAnimationTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        Canvas* c = MakeCanvas();
        go = Box(c->transform(), "Panel", {0, 0, 100, 100});
        image = go->AddComponent<Image>();
        child = GameObject::Create("Glow", go->transform());
        anim = go->AddComponent<Animation>();
        auto appear = std::make_shared<AnimationClip>("Appearing");
        // Alpha and scale both run for 0.5 s, so values at a given frame can be worked out by
        // hand: after 0.15 s, 30% of the way, alpha is 0.3 and scale is 0.5 + 0.5 * 0.3 = 0.65.
        appear->AddKey("", AnimationClip::Property::Alpha, 0, 0);
        appear->AddKey("", AnimationClip::Property::Alpha, 0.5f, 1);
        appear->AddScaleKey("", 0, 0.5f, 0.5f);
        appear->AddScaleKey("", 0.5f, 1, 1);
        // Step holds the earlier value until the next key, so the child stays inactive up to 0.25
        // s and then switches on, with nothing in between.
        appear->AddKey("Glow", AnimationClip::Property::Active, 0, 0,
                       AnimationClip::Interpolation::Step);
        appear->AddKey("Glow", AnimationClip::Property::Active, 0.25f, 1,
                       AnimationClip::Interpolation::Step);
        anim->AddClip(appear);
        auto spin = std::make_shared<AnimationClip>("Spin");
        spin->wrapMode = AnimationClip::WrapMode::Loop;
        spin->AddKey("", AnimationClip::Property::RotationZ, 0, 0);
        // One full turn per second; 360 degrees is the same pose as 0, so the loop has no visible
        // jump.
        spin->AddKey("", AnimationClip::Property::RotationZ, 1, 360);
        anim->AddClip(spin);
        auto slide = std::make_shared<AnimationClip>("ListButtonUp");
        slide->AddPositionKey("", 0, 50, 50);
        slide->AddPositionKey("", 0.2f, 50, 250);
        anim->AddClip(slide);
        anim->onClipEnd.AddListener([this](std::string n) { ended.push_back(n); });
    }
    GameObject* go = nullptr;
    GameObject* child = nullptr;
    Image* image = nullptr;
    Animation* anim = nullptr;
    std::vector<std::string> ended;
};

TEST_F(UiAnimationTest, OnceClipRunsToItsLastKeyAndReportsTheEnd) {
    ASSERT_TRUE(anim->Play("Appearing"));
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_TRUE(anim->IsPlaying("Appearing"));
    EXPECT_NEAR(image->color.a, 0, 1e-5f);  // the first key applies at once
    EXPECT_FALSE(child->activeSelf());
    Frame(9);  // 0.15 s
    // One frame more or less would shift alpha by 0.033 and scale by 0.017, so these tolerances
    // also catch playback that is a frame off.
    EXPECT_NEAR(image->color.a, 0.3f, 0.02f);
    EXPECT_NEAR(go->transform()->localScale().x, 0.65f, 0.01f);
    EXPECT_FALSE(child->activeSelf());
    Frame(9);  // 0.3 s: past the step to active
    EXPECT_TRUE(child->activeSelf());
    EXPECT_TRUE(ended.empty());
    // 33 frames in all, or 0.55 s, which is just past the last key at 0.5 s.
    Frame(15);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(ended, std::vector<std::string>{"Appearing"});
    EXPECT_NEAR(image->color.a, 1, 1e-5f);
    EXPECT_NEAR(go->transform()->localScale().x, 1, 1e-5f);
    // More frames after the end must not report it a second time.
    Frame(10);
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(UiAnimationTest, PlayByIndexStopAndLoop) {
    EXPECT_EQ(anim->GetClipByIndex(1)->name, "Spin");
    // Three clips have indices 0 to 2, so 3 is the first one out of range and gives null.
    EXPECT_EQ(anim->GetClipByIndex(3), nullptr);
    EXPECT_FALSE(anim->Play(7));
    EXPECT_FALSE(anim->Play("Missing"));
    ASSERT_TRUE(anim->Play(1));
    Frame(90);  // 1.5 turns
    EXPECT_TRUE(anim->IsPlaying("Spin"));
    // 1.5 turns are 540 degrees, read back as 180. A frame turns it by 6 degrees, so the tolerance
    // is well under one frame.
    EXPECT_NEAR(go->transform()->localEulerAngles().z, 180, 1.0f);
    EXPECT_TRUE(ended.empty());
    anim->Stop();
    EXPECT_FALSE(anim->isPlaying());
    float z = go->transform()->localEulerAngles().z;
    Frame(10);
    EXPECT_NEAR(go->transform()->localEulerAngles().z, z, 1e-4f);
    // Playing another clip replaces the one playing.
    anim->Play("Spin");
    // The replaced Spin reports no end: after 20 frames (0.33 s, past the 0.2 s slide) only
    // ListButtonUp is in the list.
    anim->Play("ListButtonUp");
    EXPECT_EQ(anim->playingClip(), "ListButtonUp");
    Frame(20);
    EXPECT_EQ(ended, std::vector<std::string>{"ListButtonUp"});
    // Moved through the transform (local y 250 above the canvas' centre at 300): the element's
    // anchored position follows and the layout keeps it there.
    Frame();
    EXPECT_NEAR(RectTransform::Of(go)->worldRect().y, 550, 0.01f);
    EXPECT_NEAR(RectTransform::Of(go)->anchoredPosition().y, 550, 0.01f);
}

TEST_F(UiAnimationTest, ScaledTimeStopsWhilePausedUnlessUnscaled) {
    anim->Play("Appearing");
    // With time scaled to zero the clip stays playing but is held at its first key.
    Time::timeScale = 0;
    Frame(30);
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_NEAR(image->color.a, 0, 1e-5f);
    anim->useUnscaledTime = true;
    // 40 unscaled frames are 0.67 s, enough to finish the 0.5 s clip while the game is still
    // paused.
    Frame(40);
    EXPECT_FALSE(anim->isPlaying());
    // The time scale is static and would outlive this test. The checks above are EXPECTs, which
    // carry on after a failure; an ASSERT there could return before this line.
    Time::timeScale = 1;
}

TEST_F(UiAnimationTest, CanvasGroupTakesTheAlpha) {
    // With a group on the same object the alpha keys drive the group, and the image keeps its own
    // alpha of 1.
    auto* group = go->AddComponent<CanvasGroup>();
    anim->Play("Appearing");
    Frame(15);
    EXPECT_NEAR(group->alpha, 0.5f, 0.03f);
    EXPECT_NEAR(image->color.a, 1, 1e-5f);
}

TEST_F(UiAnimationTest, ClipEventsAreRaisedAsPlaybackPassesThem) {
    // Clips here last 1 s. Looping for 155 frames (2.58 s) passes 0.5, 1.5 and 2.5 s, so three
    // events. Ping-pong for 125 frames (2.08 s) passes 0.25 s going forth and 1.75 s coming back;
    // the next would be at 2.25 s.
    struct Case {
        const char* name;
        AnimationClip::WrapMode wrap;
        std::vector<float> times;  // the clip's events, named by their time
        int frames;                // at 60 per second
        std::vector<std::string> raised;
    } cases[] = {
        {"once: each event once, in order, the last on the end frame",
         AnimationClip::WrapMode::Once,
         {0, 0.25f, 1},
         90,
         {"0", "0.25", "1"}},
        {"loop: every lap", AnimationClip::WrapMode::Loop, {0.5f}, 155, {"0.5", "0.5", "0.5"}},
        {"ping-pong: forth and back",
         AnimationClip::WrapMode::PingPong,
         {0.25f},
         125,
         {"0.25", "0.25"}},
        {"clamp forever: once, though it keeps playing",
         AnimationClip::WrapMode::ClampForever,
         {0.5f},
         120,
         {"0.5"}},
    };
    for (const Case& k : cases) {
        auto clip = std::make_shared<AnimationClip>(k.name);
        clip->wrapMode = k.wrap;
        clip->AddKey("", AnimationClip::Property::ScaleX, 0, 1);
        clip->AddKey("", AnimationClip::Property::ScaleX, 1, 2);
        for (float t : k.times) {
            // to_string gives six decimals, so the zeros are trimmed: 0.250000 becomes 0.25, and
            // 1.000000 becomes "1." and then 1.
            std::string n = std::to_string(t);
            n.erase(n.find_last_not_of('0') + 1);
            if (n.back() == '.') n.pop_back();
            clip->AddEvent(t, n);
        }
        anim->AddClip(clip);
        std::vector<std::string> raised;
        int id = anim->onEvent.AddListener([&](std::string n) { raised.push_back(n); });
        anim->Play(k.name);
        Frame(k.frames);
        EXPECT_EQ(raised, k.raised) << k.name;
        // The listener holds a reference to this round's local list, so it has to go before the
        // list does.
        anim->onEvent.RemoveListener(id);
        anim->Stop();
    }
}

TEST_F(UiAnimationTest, AListenerThatStopsTheClipEndsItsEvents) {
    auto clip = std::make_shared<AnimationClip>("Gift");
    clip->AddKey("", AnimationClip::Property::Alpha, 0, 0);
    clip->AddKey("", AnimationClip::Property::Alpha, 1, 1);
    clip->AddEvent(0.1f, "open");
    // Both events fall on the same moment, so the stop made by the first listener call has to hold
    // back the second event as well as the clip's end.
    clip->AddEvent(0.1f, "shine");
    anim->AddClip(clip);
    std::vector<std::string> raised;
    anim->onEvent.AddListener([&](std::string n) {
        raised.push_back(n);
        anim->Stop();
    });
    anim->Play("Gift");
    Frame(90);
    EXPECT_EQ(raised, std::vector<std::string>{"open"});
    EXPECT_TRUE(ended.empty());
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(UiAnimationTest, AClipThatHidesItsOwnObjectEndsAndAShownAgainObjectReplays) {
    auto hide = std::make_shared<AnimationClip>("Disappearing");
    hide->AddKey("", AnimationClip::Property::Alpha, 0, 1);
    hide->AddKey("", AnimationClip::Property::Alpha, 0.4f, 0);
    hide->AddKey("", AnimationClip::Property::Active, 0, 1, AnimationClip::Interpolation::Step);
    // The empty path is the animated object itself, so this key switches off the object that
    // carries the Animation. The end must still be reported.
    hide->AddKey("", AnimationClip::Property::Active, 0.4f, 0, AnimationClip::Interpolation::Step);
    anim->AddClip(hide);
    anim->Play("Disappearing");
    Frame(40);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(ended, std::vector<std::string>{"Disappearing"});

    // Hidden in the middle of a clip: it stops there.
    go->SetActive(true);
    anim->Play("Spin");
    Frame(10);
    go->SetActive(false);
    // No frame runs in between: hiding the object stops the clip within SetActive, and showing it
    // below starts the default clip just as directly.
    EXPECT_FALSE(anim->isPlaying());
    // Shown again: a clip that plays automatically starts from its beginning.
    anim->playAutomatically = true;
    anim->defaultClip = "Appearing";
    go->SetActive(true);
    EXPECT_TRUE(anim->IsPlaying("Appearing"));
    EXPECT_NEAR(image->color.a, 0, 1e-5f);
}

}  // namespace
}  // namespace engine::testing
