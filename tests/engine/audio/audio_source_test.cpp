/*
 * Drives an AudioSource through SDL_mixer and checks it from two sides: isPlaying reports on the
 * source's main clip, while the mixer's channel counts cover one-shots as well. Play, Pause,
 * UnPause and Stop act at once, but changes to the volume and mute fields, and playOnAwake, are
 * checked after World::RunFrame. The audio device is shared by the whole process, so the last
 * test, which takes it away, has to bring it back.
 */
#include "engine/audio/audio_source.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "tests/support/engine_reset.h"
#include "tests/support/eventually.h"
#include "wav.h"

using namespace engine;
using testing_support::MakeWav;

namespace {

// Uses EXPECT because the ASSERT macros return without a value and can't be used in a function
// that returns one.
std::shared_ptr<AudioClip> Tone(double seconds) {
    auto clip = AudioClip::LoadFromBytes(MakeWav(seconds), "tone");
    EXPECT_TRUE(clip);
    return clip;
}

// With -1 SDL_mixer counts the busy channels of the whole mixer, not those of one source, so the
// expected numbers hold only if each test starts in silence.
int ChannelsPlaying() {
    return Mix_Playing(-1);
}

using testsupport::Eventually;

class AudioSourceTest : public testsupport::EngineTest {
  protected:
    // The base class comes first, so that the player object is created in an engine that is
    // already set up.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(AudioDevice::available());
        go = GameObject::Create("Player");
        source = go->AddComponent<AudioSource>();
    }
    void TearDown() override { EngineTest::TearDown(); }
    GameObject* go = nullptr;
    AudioSource* source = nullptr;
};

}  // namespace

TEST_F(AudioSourceTest, PlayPauseUnPauseStop) {
    source->clip = Tone(5);
    source->loop = false;
    struct Step {
        std::function<void(AudioSource&)> call;
        bool playing;
        int channels;
    };
    auto play = [](AudioSource& a) { a.Play(); };
    auto pause = [](AudioSource& a) { a.Pause(); };
    auto unpause = [](AudioSource& a) { a.UnPause(); };
    auto stop = [](AudioSource& a) { a.Stop(); };
    // The steps run in order on one source, each starting from the state the last one left. A
    // second Pause changes nothing, Play on a playing source keeps to one channel, and UnPause
    // after Stop does not bring the clip back.
    const Step steps[] = {
        {play, true, 1}, {pause, false, 1}, {pause, false, 1},   {unpause, true, 1},
        {play, true, 1}, {stop, false, 0},  {unpause, false, 0}, {stop, false, 0},
    };
    int n = 0;
    for (const Step& s : steps) {
        s.call(*source);
        EXPECT_EQ(source->isPlaying(), s.playing) << "step " << n;
        EXPECT_EQ(ChannelsPlaying(), s.channels) << "step " << n;  // paused channels count
        ++n;
    }
}

TEST_F(AudioSourceTest, AClipPlaysOutUnlessItLoops) {
    source->clip = Tone(0.05);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    // Playback runs in real time, so the end of the 50 ms clip is polled for instead of being
    // expected after a fixed wait.
    EXPECT_TRUE(Eventually([&] { return !source->isPlaying(); })) << "the clip ends by itself";

    source->loop = true;
    source->Play();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // four times its length
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheClipAndStopWithTheSource) {
    source->clip = Tone(5);
    source->Play();
    auto blip = Tone(5);
    source->PlayOneShot(blip);
    source->PlayOneShot(blip, 0.5f);
    EXPECT_TRUE(source->isPlaying()) << "the main clip is not interrupted";
    // One channel for the clip and one for each of the two one-shots.
    EXPECT_EQ(ChannelsPlaying(), 3);

    source->Pause();
    EXPECT_EQ(Mix_Paused(-1), 3) << "pausing pauses the one-shots as well";
    source->UnPause();
    EXPECT_EQ(Mix_Paused(-1), 0);

    // Many at once: the mixer grows its channels rather than dropping sounds.
    for (int i = 0; i < 40; ++i) source->PlayOneShot(blip);
    // The three sounds from before plus 40 new ones, far more than the 8 channels SDL_mixer has by
    // default.
    EXPECT_EQ(ChannelsPlaying(), 43);

    source->Stop();
    EXPECT_EQ(ChannelsPlaying(), 0);

    source->Stop();
    // The source is stopped at this point, so the single busy channel belongs to the one-shot
    // alone.
    source->PlayOneShot(blip);
    EXPECT_FALSE(source->isPlaying()) << "a one-shot is not the source's clip";
    EXPECT_EQ(ChannelsPlaying(), 1);
}

TEST_F(AudioSourceTest, VolumeAndMuteApplyToEverythingPlaying) {
    source->clip = Tone(5);
    source->volume = 0.5f;
    source->Play();
    source->PlayOneShot(Tone(5), 0.5f);
    // Passing -1 to Mix_AllocateChannels and Mix_Volume only reads the current value, so taking
    // these readings changes nothing.
    auto volumes = [] {
        std::vector<int> v;
        for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
            if (Mix_Playing(ch)) v.push_back(Mix_Volume(ch, -1));
        return v;
    };
    // SDL_mixer's full volume is 128. The clip plays at 0.5 * 128 = 64, and the one-shot's own 0.5
    // is multiplied on top, giving 32.
    EXPECT_EQ(volumes(), (std::vector<int>{64, 32}));

    source->mute = true;
    // Setting the field alone does not reach sounds that are already playing; the frame passes it
    // on to their channels.
    World::RunFrame(1.0 / 60);
    EXPECT_EQ(volumes(), (std::vector<int>{0, 0}));
    EXPECT_TRUE(source->isPlaying()) << "muted still plays, so unmuting picks up in time";

    source->mute = false;
    source->volume = 2.0f;  // clamped
    World::RunFrame(1.0 / 60);
    // A volume of 2 counts as 1, so the clip gets 128, and the one-shot still keeps its own half,
    // 64.
    EXPECT_EQ(volumes(), (std::vector<int>{128, 64}));
}

TEST_F(AudioSourceTest, ADisabledOrInactiveSourceIsSilent) {
    source->clip = Tone(5);
    source->Play();
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(ChannelsPlaying(), 0);
    source->Play();
    source->PlayOneShot(source->clip);
    EXPECT_EQ(ChannelsPlaying(), 0) << "a disabled source plays nothing";

    source->setEnabled(true);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    go->SetActive(false);
    EXPECT_EQ(ChannelsPlaying(), 0);
    // Switching the object back on does not resume the clip, because playOnAwake is off for this
    // source.
    go->SetActive(true);
    EXPECT_FALSE(source->isPlaying());

    source->Play();
    Destroy(go);
    // Destroy is followed by a frame before the check, so the sound has to be gone by the end of
    // that frame and not at the call.
    World::RunFrame(1.0 / 60);
    EXPECT_EQ(ChannelsPlaying(), 0) << "destroying the object stops its sound";
}

TEST_F(AudioSourceTest, NoClipPlaysNothingAndChangingTheClipKeepsTheOldOnePlaying) {
    // Play without a clip must do nothing rather than fail.
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    source->clip = Tone(5);
    source->Play();
    source->clip = Tone(5);  // the old clip's last owner is now the source itself
    EXPECT_TRUE(source->isPlaying());
    // Only now does the new clip start. It replaces the old one, so a single channel stays busy.
    source->Play();
    EXPECT_EQ(ChannelsPlaying(), 1);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWithTheComponent) {
    GameObject* music = GameObject::Create("Music");
    auto* menu = music->AddComponent<AudioSource>();
    menu->clip = Tone(5);
    menu->loop = true;
    menu->playOnAwake = true;
    EXPECT_FALSE(menu->isPlaying()) << "fields are set after AddComponent; Start plays";
    World::RunFrame(1.0 / 60);
    EXPECT_TRUE(menu->isPlaying());
    menu->setEnabled(false);
    // No frame runs between this and the check, so the clip has to start again within the call
    // itself.
    menu->setEnabled(true);
    EXPECT_TRUE(menu->isPlaying()) << "re-enabling plays again";

    source->clip = Tone(5);
    World::RunFrame(1.0 / 60);
    EXPECT_FALSE(source->isPlaying()) << "off by default";
}

// Without any device (here: a driver that does not exist) the game goes on silently and says so
// once.
TEST(AudioWithoutDeviceTest, EverythingIsASilentNoOpWithOneLogLine) {
    testsupport::ResetEngine();
    // The driver variable is read when the device is opened, so a device left open by an earlier
    // test must be closed for the made-up name to matter.
    AudioDevice::Shutdown();
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // A copy is needed because the pointer from getenv may no longer be valid once setenv changes
    // the variable.
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        LogCapture log;
        EXPECT_FALSE(AudioDevice::available());
        auto clip = AudioClip::LoadFromBytes(MakeWav(0.5), "tone");
        ASSERT_TRUE(clip) << "clips still load";
        EXPECT_NEAR(clip->length(), 0.5f, 0.002f) << "and know their length";
        // Only the 12-byte RIFF/WAVE header, with no format or sample data after it.
        EXPECT_FALSE(
            AudioClip::LoadFromBytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "x"))
            << "a broken WAV is still refused";

        GameObject* go = GameObject::Create("Player");
        auto* source = go->AddComponent<AudioSource>();
        source->clip = clip;
        source->Play();
        source->PlayOneShot(clip);
        source->Pause();
        source->UnPause();
        EXPECT_FALSE(source->isPlaying());
        World::RunFrame(1.0 / 60);
        source->Stop();
        // The device is asked for many times above, by the check, the clips and the source, yet
        // the warning appears just once.
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(log.Contains("No audio device"));
    }
    testsupport::ResetEngine();
    // A variable that was not set before is removed again, since setting it to an empty text would
    // not be the same state.
    old ? setenv("SDL_AUDIODRIVER", saved.c_str(), 1) : unsetenv("SDL_AUDIODRIVER");
    // Closes the audio side once more after the variable is restored, so that the failed attempt
    // is forgotten and the check below opens the device anew.
    AudioDevice::Shutdown();
    EXPECT_TRUE(AudioDevice::available()) << "the next use opens the device again";
}
