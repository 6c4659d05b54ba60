// The resources our tools generate: the game's sounds and music decode as sounds of the expected
// length, and the eight grid previews load at their size with an opaque board inside.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/io/files.h"
#include "engine/render/texture2d.h"

namespace {

TEST(GeneratedAssets, SoundsAndMusicDecode) {
    engine::Files::SetResourcePath(TESSELLAR_RESOURCE_DIR);
    struct Case {
        const char* path;
        float minSeconds, maxSeconds;
    };
    for (const Case c :
         {Case{"Audio/Effects/Grab", 0.03f, 0.2f}, Case{"Audio/Effects/Drop", 0.05f, 0.3f},
          Case{"Audio/Effects/Assemble", 0.2f, 0.8f}, Case{"Audio/Music/GameMusic", 7.5f, 8.5f}}) {
        auto clip = engine::AudioClip::Load(c.path);
        ASSERT_TRUE(clip) << c.path;
        if (clip->length() > 0) {  // known when an audio device decoded it
            EXPECT_GE(clip->length(), c.minSeconds) << c.path;
            EXPECT_LE(clip->length(), c.maxSeconds) << c.path;
        }
    }
    engine::Files::SetResourcePath("");
}

TEST(GeneratedAssets, TheEightGridPreviewsLoad) {
    for (int pieces : {6, 24, 35, 54, 96, 150, 216, 294}) {
        const std::string file =
            std::string(TESSELLAR_RESOURCE_DIR) + "/Grids/" + std::to_string(pieces) + ".png";
        const auto bytes = engine::Files::ReadAllBytes(file);
        ASSERT_TRUE(bytes) << file;
        const auto tex = engine::Texture2D::LoadImage(*bytes);
        ASSERT_TRUE(tex) << file;
        EXPECT_EQ(tex->width(), 420);
        EXPECT_EQ(tex->height(), 300);
        EXPECT_EQ(tex->GetPixel32(210, 150).a, 255) << file;  // inside the board
        EXPECT_EQ(tex->GetPixel32(2, 2).a, 0) << file;        // the margin is clear
    }
}

}  // namespace
