/*
 * Checks how a sound becomes an AudioClip from a resource path, a whole folder, raw bytes, a file
 * or a URL, and what happens when the data is no sound. The fixture writes a small resource folder
 * with two good sounds, a broken one and a text file, and the tests load from it. A failed load
 * gives an empty pointer; the reason is found in the log for broken resources, in the error string
 * for bytes and files, and in the request's result for downloads.
 */
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/web_request.h"
#include "http_fixture.h"
#include "temp_dir.h"
#include "wav.h"

using engine::AudioClip;
using engine::Files;
using engine::WebRequest;
using engine::WebResult;
using testing_support::MakeWav;
using testing_support::TempDir;

namespace {

class AudioClipTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Load and LoadAll take paths relative to this folder, so it must be set before any test
        // asks for a clip.
        Files::SetResourcePath(dir.path());
        ASSERT_TRUE(Files::WriteAllBytes(dir / "Audio/Sounds/Click.wav", MakeWav(0.25)));
        ASSERT_TRUE(Files::WriteAllBytes(dir / "Audio/Sounds/Bell.wav", MakeWav(1.0, 44100)));
        // Has the right extension but no valid content, so a folder load will try it and fail,
        // while readme.txt is passed over.
        ASSERT_TRUE(Files::WriteAllText(dir / "Audio/Sounds/Broken.wav", "RIFF....WAVEjunk"));
        ASSERT_TRUE(Files::WriteAllText(dir / "Audio/Sounds/readme.txt", "not a sound"));
    }
    // The resource path is global and the temporary folder is deleted with the fixture, so the
    // path must not stay behind for later tests.
    void TearDown() override { Files::SetResourcePath(""); }
    TempDir dir;
};

}  // namespace

TEST_F(AudioClipTest, ResourceClipsLoadByPathWithOrWithoutExtension) {
    ASSERT_TRUE(engine::AudioDevice::available()) << "SDL_AUDIODRIVER=dummy always opens";
    for (const char* path : {"Audio/Sounds/Click", "Audio/Sounds/Click.wav"}) {
        auto clip = AudioClip::Load(path);
        ASSERT_TRUE(clip) << path;
        // The name is the bare file name, without folder or extension, whichever way the path was
        // written.
        EXPECT_EQ(clip->name(), "Click");
        EXPECT_NEAR(clip->length(), 0.25f, 0.002f);
        EXPECT_EQ(clip->loadState(), engine::AudioDataLoadState::Loaded);
        EXPECT_TRUE(clip->chunk());
    }
    EXPECT_FALSE(AudioClip::Load("Audio/Sounds/Nothing"));
    // Capturing starts only after the load of the absent clip, so the message checked below comes
    // from the broken file.
    engine::LogCapture log;
    EXPECT_FALSE(AudioClip::Load("Audio/Sounds/Broken"));
    EXPECT_TRUE(log.Contains("Broken"));
}

TEST_F(AudioClipTest, LoadAllGivesEverySoundOfAFolderInNameOrder) {
    engine::LogCapture log;
    auto clips = AudioClip::LoadAll("Audio/Sounds");
    ASSERT_EQ(clips.size(), 2u);
    // Click was written first, so this order comes from the names and not from the order of
    // creation.
    EXPECT_EQ(clips[0]->name(), "Bell");
    EXPECT_EQ(clips[1]->name(), "Click");
    EXPECT_NEAR(clips[0]->length(), 1.0f, 0.002f);
    EXPECT_TRUE(log.Contains("Broken.wav")) << "a broken file is skipped with a warning";
    EXPECT_TRUE(AudioClip::LoadAll("Audio/None").empty());
}

TEST_F(AudioClipTest, BytesThatAreNoSoundGiveNoClip) {
    std::string error;
    EXPECT_FALSE(
        AudioClip::LoadFromBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(AudioClip::LoadFromBytes({}, "x", &error));
    EXPECT_FALSE(AudioClip::LoadFromFile(dir / "nope.wav", &error));
    // The same string is reused by all three calls, so this must directly follow the file load
    // whose message it checks.
    EXPECT_NE(error.find("nope.wav"), std::string::npos);
}

TEST_F(AudioClipTest, FileUrlsDownloadAsClips) {
    auto r = WebRequest::GetAudioClip("file://" + dir.path() + "/Audio/Sounds/Bell.wav");
    r->WaitBlocking();
    ASSERT_EQ(r->result(), WebResult::Success) << r->error();
    ASSERT_TRUE(r->audioClip());
    EXPECT_EQ(r->audioClip()->name(), "Bell");
    EXPECT_NEAR(r->audioClip()->length(), 1.0f, 0.002f);

    auto missing = WebRequest::GetAudioClip("file://" + dir.path() + "/gone.ogg");
    missing->WaitBlocking();
    // A file that can't be read counts as a connection error, while one that is read but can't be
    // decoded, as below, is a data processing error. Neither gives a clip.
    EXPECT_EQ(missing->result(), WebResult::ConnectionError);
    EXPECT_FALSE(missing->audioClip());

    auto junk = WebRequest::GetAudioClip("file://" + dir.path() + "/Audio/Sounds/readme.txt");
    junk->WaitBlocking();
    EXPECT_EQ(junk->result(), WebResult::DataProcessingError);
    EXPECT_FALSE(junk->error().empty());
    EXPECT_EQ(junk->text(), "not a sound") << "the raw bytes stay readable";
}

// A music track is larger than a server answer may be; its download has the track's limit.
TEST_F(AudioClipTest, ATrackLargerThanAnAnswerDownloads) {
    const std::vector<uint8_t> wav = MakeWav(200);  // about 8.8 MB
    // Guards the premise: if the answer limit were raised above this size, the download below
    // would succeed without proving that tracks have their own limit.
    ASSERT_GT(wav.size(), WebRequest::kAnswerBodyLimit);
    testing_support::LocalHttpServer server;
    server.Serve("long.wav", std::string(wav.begin(), wav.end()), "audio/wav");
    auto r = WebRequest::GetAudioClip(server.url("/files/long.wav"));
    r->WaitBlocking();
    ASSERT_EQ(r->result(), WebResult::Success) << r->error();
    ASSERT_TRUE(r->audioClip());
    EXPECT_NEAR(r->audioClip()->length(), 200.0f, 0.01f);
}
