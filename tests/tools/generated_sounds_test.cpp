// The snap sounds and the music our tools compose, read back from the resources: the engine
// loads them, and their decoded samples are short clicks (snaps) or calm, unclipped, looping
// tracks (music).
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/io/files.h"
#include "tools/music_composer.h"

namespace {

struct Decoded {
    long rate = 0;
    int channels = 0;
    std::vector<float> mono;  // the channels averaged
    std::vector<std::pair<std::string, std::string>> comments;
};

Decoded DecodeOgg(const std::string& path) {
    Decoded d;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return d;
    const vorbis_info* info = ov_info(&vf, -1);
    d.rate = info->rate;
    d.channels = info->channels;
    if (const vorbis_comment* vc = ov_comment(&vf, -1))
        for (int i = 0; i < vc->comments; ++i) {
            std::string c(vc->user_comments[i], static_cast<size_t>(vc->comment_lengths[i]));
            auto eq = c.find('=');
            if (eq != std::string::npos) d.comments.emplace_back(c.substr(0, eq), c.substr(eq + 1));
        }
    float** pcm = nullptr;
    int section = 0;
    long n = 0;
    while ((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0)
        for (long i = 0; i < n; ++i) {
            float s = 0;
            for (int c = 0; c < d.channels; ++c) s += pcm[c][i];
            d.mono.push_back(s / static_cast<float>(d.channels));
        }
    ov_clear(&vf);
    return d;
}

std::string Comment(const Decoded& d, const std::string& key) {
    for (const auto& [k, v] : d.comments)
        if (k == key) return v;
    return "";
}

float Peak(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    float m = 0;
    for (size_t i = from; i < std::min(to, s.size()); ++i) m = std::max(m, std::fabs(s[i]));
    return m;
}

// Energy in bands spaced by thirds of an octave from 100 Hz, over the whole clip, summing to 1.
std::vector<double> BandProfile(const Decoded& d) {
    std::vector<double> bands;
    for (double lo = 100; lo < 16000; lo *= std::pow(2.0, 1.0 / 3)) {
        double e = 0;
        for (double f = lo; f < lo * std::pow(2.0, 1.0 / 3); f += lo / 8) {
            std::complex<double> acc = 0;
            for (size_t i = 0; i < d.mono.size(); ++i)
                acc += static_cast<double>(d.mono[i]) *
                       std::polar(1.0, -2 * M_PI * f * static_cast<double>(i) / d.rate);
            e += std::norm(acc);
        }
        bands.push_back(e);
    }
    double total = 0;
    for (double e : bands) total += e;
    for (double& e : bands) e /= total;
    return bands;
}

class GeneratedSounds : public ::testing::Test {
  protected:
    void SetUp() override { engine::Files::SetResourcePath(TESSELLAR_RESOURCE_DIR); }
    void TearDown() override { engine::Files::SetResourcePath(""); }
    static std::string Resource(const std::string& path) {
        return std::string(TESSELLAR_RESOURCE_DIR) + "/" + path;
    }
};

TEST_F(GeneratedSounds, FifteenDistinctSnapSoundsThatClickRatherThanBeep) {
    ASSERT_TRUE(engine::AudioDevice::available()) << "SDL_AUDIODRIVER=dummy always opens";
    // The sound list offers every clip of the folder and marks the fifteenth by default.
    const auto clips = engine::AudioClip::LoadAll("Audio/Sounds");
    const auto files = engine::Files::ListFiles(Resource("Audio/Sounds"));
    ASSERT_GE(clips.size(), 15u);
    ASSERT_EQ(clips.size(), files.size()) << "every file there decodes and is a snap sound";

    std::vector<std::vector<double>> profiles;
    for (size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(files[i]);
        // The game loads the chosen one by its list name (SetSound: "Audio/Sounds/" + name).
        const auto byName = engine::AudioClip::Load("Audio/Sounds/" + clips[i]->name());
        ASSERT_TRUE(byName) << clips[i]->name();
        EXPECT_EQ(byName->length(), clips[i]->length());
        EXPECT_GT(clips[i]->length(), 0.03f);
        EXPECT_LT(clips[i]->length(), 0.4f);
        const Decoded d = DecodeOgg(Resource("Audio/Sounds/" + files[i]));
        ASSERT_FALSE(d.mono.empty());
        EXPECT_NEAR(static_cast<double>(d.mono.size()) / d.rate, clips[i]->length(), 0.003)
            << "the engine's length is the decoded length";
        const float peak = Peak(d.mono);
        EXPECT_LT(peak, 0.95f) << "no clipping";
        EXPECT_GT(peak, 0.4f) << "as loud as its neighbours";
        // A click (or a quick double click): the loudest moment is in the first 50 ms, and the
        // last quarter has died away.
        EXPECT_EQ(Peak(d.mono, 0, static_cast<size_t>(d.rate / 20)), peak);
        EXPECT_LT(Peak(d.mono, d.mono.size() * 3 / 4), peak * 0.2f);
        profiles.push_back(BandProfile(d));
    }
    // No two alike: their energy sits in different bands.
    for (size_t a = 0; a < profiles.size(); ++a)
        for (size_t b = a + 1; b < profiles.size(); ++b) {
            double distance = 0;
            for (size_t k = 0; k < profiles[a].size(); ++k)
                distance += std::fabs(profiles[a][k] - profiles[b][k]);
            EXPECT_GT(distance, 0.3) << files[a] << " and " << files[b] << " sound alike";
        }
}

// The demo's tracks: what the composer lists is what the files hold, titled and licensed, and
// each is a few minutes that begins and ends in silence, so it loops without a click.
TEST_F(GeneratedSounds, ComposedTracksAreMinutesLongLoopableAndLabelled) {
    const auto tracks = tools::ComposedTracks();
    ASSERT_GE(tracks.size(), 3u);
    ASSERT_EQ(engine::Files::ListFiles(Resource("Audio/Tracks")).size(), tracks.size())
        << "make_music writes every track it lists, and nothing else is there";
    for (const auto& track : tracks) {
        SCOPED_TRACE(track.file);
        const Decoded d = DecodeOgg(Resource("Audio/Tracks/" + track.file));
        ASSERT_FALSE(d.mono.empty());
        EXPECT_EQ(d.channels, 2);
        const double seconds = static_cast<double>(d.mono.size()) / d.rate;
        EXPECT_GE(seconds, 90.0);
        EXPECT_LE(seconds, 180.0);
        EXPECT_EQ(Comment(d, "TITLE"), track.title);
        EXPECT_EQ(Comment(d, "ARTIST"), track.author);
        EXPECT_EQ(Comment(d, "LICENSE"), track.license);
        EXPECT_EQ(track.author, "Tessellar");
        EXPECT_FALSE(track.license.empty());
        EXPECT_LT(Peak(d.mono), 0.95f) << "no clipping";
        EXPECT_LT(Peak(d.mono, 0, static_cast<size_t>(d.rate / 100)), 0.01f);
        EXPECT_LT(Peak(d.mono, d.mono.size() - static_cast<size_t>(d.rate / 20)), 0.01f);
        // Heard all the way through: no second of it is silent until the fade-out.
        const size_t second = static_cast<size_t>(d.rate);
        for (size_t at = second; at + 10 * second < d.mono.size(); at += second)
            ASSERT_GT(Peak(d.mono, at, at + second), 0.05f) << "silent at " << at / second << " s";
    }
    // The engine plays them as clips of the same length.
    ASSERT_TRUE(engine::AudioDevice::available());
    const auto clip = engine::AudioClip::LoadFromFile(Resource("Audio/Tracks/" + tracks[0].file));
    ASSERT_TRUE(clip);
    EXPECT_NEAR(
        clip->length(),
        static_cast<double>(DecodeOgg(Resource("Audio/Tracks/" + tracks[0].file)).mono.size()) /
            44100.0,
        0.01);
}

}  // namespace
