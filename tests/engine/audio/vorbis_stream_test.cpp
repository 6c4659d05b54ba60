// Long Ogg Vorbis tracks stream: decoded slice by slice, the same samples whatever the slices,
// looping back to the first sample, ending by themselves when they do not loop.
#include "engine/audio/vorbis_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/io/files.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "tests/support/engine_reset.h"
#include "tests/support/eventually.h"

using namespace engine;

namespace {

// The tests depend on the lengths of the two sounds below: the first has to load decoded, with a
// chunk, and to play out while a test waits, and the second has to load as streamed and last more
// than 90 seconds.
const std::string kResources = TESSELLAR_RESOURCE_DIR;
const std::string kSnap = kResources + "/Audio/Sounds/Cork.ogg";
const std::string kTrack = kResources + "/Audio/Tracks/morning-light.ogg";

// An unreadable file is recorded as a failure but still gives a non-null, empty buffer, so callers
// may dereference the result. An empty buffer does not probe as Vorbis, so the caller's own
// assertion then stops the test.
VorbisStream::Bytes Read(const std::string& path) {
    auto bytes = Files::ReadAllBytes(path);
    EXPECT_TRUE(bytes) << path;
    return std::make_shared<const std::vector<uint8_t>>(bytes ? std::move(*bytes)
                                                              : std::vector<uint8_t>{});
}

// Everything a stream gives, read in slices of `slice` bytes.
std::vector<uint8_t> Drain(const VorbisStream::Bytes& bytes, int slice, int rate, int channels) {
    auto s = VorbisStream::Open(bytes, rate, channels);
    EXPECT_TRUE(s);
    std::vector<uint8_t> out;
    std::vector<uint8_t> buf(static_cast<size_t>(slice));
    // The null check is needed because EXPECT_TRUE above does not stop the function. Only ended()
    // finishes the loop, so a short read in mid-stream does no harm.
    while (s && !s->ended()) {
        const int got = s->Read(buf.data(), slice, false);
        // Only the first `got` bytes are new; the rest of buf still holds the previous slice.
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    return out;
}

using testsupport::Eventually;

}  // namespace

TEST(VorbisStreamTest, SlicesOfAnySizeGiveTheWholeFileOnce) {
    auto bytes = Read(kSnap);
    auto info = ProbeVorbis(*bytes);
    ASSERT_TRUE(info);
    ASSERT_GT(info->frames, 0);
    // Samples are 16-bit, hence the 2: 1000 stereo frames would take 1000 * 2 * 2 = 4000 bytes.
    const size_t whole = static_cast<size_t>(info->frames * info->channels * 2);
    const std::vector<uint8_t> reference = Drain(bytes, 1 << 20, info->rate, info->channels);
    EXPECT_EQ(reference.size(), whole) << "at its own rate and layout nothing is resampled";
    // Odd slices cut frames and packets in the middle, as the mixer's callback may.
    for (int slice : {1, 333, 4096}) {
        SCOPED_TRACE(slice);
        EXPECT_TRUE(Drain(bytes, slice, info->rate, info->channels) == reference);
    }
    // Another rate and layout: converted, the same length within SDL's resampler, which keeps
    // back the last few milliseconds of a stream that ends (a loop never ends).
    const std::vector<uint8_t> converted = Drain(bytes, 4096, 48000, 2);
    // Frames scale with the rate, and a 16-bit stereo frame takes 4 bytes: 22050 frames at 44100
    // Hz become 24000 frames, or 96000 bytes.
    const double expected = static_cast<double>(info->frames) * 48000 / info->rate * 4;
    // The tolerance is 20 ms of output, 0.02 * 48000 * 4 = 3840 bytes.
    EXPECT_NEAR(static_cast<double>(converted.size()), expected, 0.02 * 48000 * 4);
    EXPECT_EQ(converted.size() % 4, 0u) << "whole stereo frames";
}

TEST(VorbisStreamTest, ALoopStartsOverAndWhatIsNotVorbisDoesNotOpen) {
    auto bytes = Read(kSnap);
    auto info = ProbeVorbis(*bytes);
    ASSERT_TRUE(info);
    const std::vector<uint8_t> once = Drain(bytes, 4096, info->rate, info->channels);
    auto s = VorbisStream::Open(bytes, info->rate, info->channels);
    ASSERT_TRUE(s);
    // Room for two passes and 1000 bytes more, so filling it means going past the end of the sound
    // twice.
    std::vector<uint8_t> looped(once.size() * 2 + 1000);
    // A looping read has to fill the whole request by itself; stopping short at the end of a pass
    // would fail here.
    EXPECT_EQ(s->Read(looped.data(), static_cast<int>(looped.size()), true),
              static_cast<int>(looped.size()));
    EXPECT_FALSE(s->ended());
    EXPECT_TRUE(std::equal(once.begin(), once.end(), looped.begin() + once.size()))
        << "the second pass is the first again";

    // Three ways to be wrong: no bytes at all, the Ogg page signature with no valid page behind
    // it, and a longer buffer with no signature.
    for (const std::string& junk :
         {std::string(), std::string("OggS and then nothing"), std::string(4000, 'x')}) {
        auto b = std::make_shared<const std::vector<uint8_t>>(junk.begin(), junk.end());
        EXPECT_FALSE(ProbeVorbis(*b));
        EXPECT_FALSE(VorbisStream::Open(b, 44100, 2));
    }
}

class StreamedClipTest : public testsupport::EngineTest {
  protected:
    // The base set-up runs before the device is asked for. A fatal failure in SetUp makes
    // GoogleTest skip the test body, so the tests below can count on a device.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(AudioDevice::available());
    }
};

TEST_F(StreamedClipTest, ATrackStreamsAndASnapSoundIsDecoded) {
    auto track = AudioClip::LoadFromFile(kTrack);
    ASSERT_TRUE(track);
    EXPECT_TRUE(track->streamed());
    EXPECT_EQ(track->chunk(), nullptr) << "never decoded whole";
    EXPECT_GT(track->length(), 90.f);
    auto snap = AudioClip::LoadFromFile(kSnap);
    ASSERT_TRUE(snap);
    EXPECT_FALSE(snap->streamed());
    EXPECT_NE(snap->chunk(), nullptr);

    GameObject* go = GameObject::Create("Player");
    auto* source = go->AddComponent<AudioSource>();
    source->clip = track;
    source->loop = true;
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    // A paused source reports that it is not playing, just as a stopped one does; UnPause brings
    // it back without another Play.
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(StreamedClipTest, AStreamThatDoesNotLoopEndsByItselfAndALoopGoesOn) {
    auto bytes = Read(kSnap);  // a fraction of a second, streamed here on purpose
    // Both voices share the same bytes and differ only in the loop flag, so that flag alone
    // accounts for one ending and the other going on.
    AudioDevice::Voice once = AudioDevice::PlayStream(bytes, false, 1);
    AudioDevice::Voice looping = AudioDevice::PlayStream(bytes, true, 1);
    ASSERT_GE(once.channel, 0);
    ASSERT_GE(looping.channel, 0);
    // The voice is given up when playback reaches the end, some time after PlayStream returns, so
    // this has to be polled.
    EXPECT_TRUE(Eventually([&] { return !AudioDevice::Owns(once); }));
    EXPECT_TRUE(AudioDevice::Owns(looping)) << "still playing after the single pass ended";
    AudioDevice::Halt(looping);
    // Asked once, without polling: Halt must have given up the voice by the time it returns.
    EXPECT_FALSE(AudioDevice::Owns(looping));
}
