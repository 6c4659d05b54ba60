/*
 * Checks the pool of temporary render targets, the copy from a target into a texture, and blits
 * with and without a material. The pool and the shaders are reached through static calls, so what
 * one test leaves there can show in the next: the fixture empties the pool after each test, and
 * the test that registers a shader removes it itself.
 */
#include "engine/render/render_texture.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/graphics.h"

namespace engine {
namespace {

class RenderTextureTest : public ::testing::Test {
  protected:
    void TearDown() override { RenderTexture::ClearPool(); }
};

TEST_F(RenderTextureTest, PoolHandsBackReleasedTargetsOfTheSameSize) {
    RenderTexture::ClearPool();
    auto a = RenderTexture::GetTemporary(333, 233);
    auto b = RenderTexture::GetTemporary(333, 233);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->width(), 333);
    EXPECT_EQ(a->height(), 233);
    EXPECT_EQ(RenderTexture::pooledInUseCount(), 2);
    RenderTexture::ReleaseTemporary(a);
    EXPECT_EQ(RenderTexture::pooledFreeCount(), 1);
    EXPECT_EQ(RenderTexture::GetTemporary(100, 100)->width(), 100);  // another size: a new one
    // Only a is free at this size, since b is still out, so the pool has one possible match.
    auto c = RenderTexture::GetTemporary(333, 233);
    EXPECT_EQ(c, a);
    RenderTexture::ReleaseTemporary(b);
    RenderTexture::ReleaseTemporary(c);
}

TEST_F(RenderTextureTest, ReleasingATargetNotFromThePoolWarns) {
    LogCapture log;
    // Made directly, so the pool never handed it out: the release must warn and leave the free
    // list empty.
    RenderTexture::ReleaseTemporary(std::make_shared<RenderTexture>(4, 4));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(RenderTexture::pooledFreeCount(), 0);
}

TEST_F(RenderTextureTest, ReadPixelsCopiesIntoATexture) {
    RenderTexture rt(3, 2);
    rt.Clear(Color::red());
    Texture2D t(1, 1);
    // The 1x1 texture has to take the target's size; pixel (2, 1) is then the last of the 3x2.
    rt.ReadPixels(t);
    EXPECT_EQ(t.width(), 3);
    EXPECT_EQ(t.height(), 2);
    EXPECT_EQ(t.GetPixel32(2, 1), (Color32{255, 0, 0, 255}));
}

TEST_F(RenderTextureTest, BlitResamplesWithTheSourceFilter) {
    Texture2D src(2, 1);
    src.SetPixel(0, 0, Color::black());
    src.SetPixel(1, 0, Color::white());
    RenderTexture dst(4, 1);
    src.filterMode = FilterMode::Point;
    Graphics::Blit(src, dst);
    // Pixel 1 has its centre at u = 1.5/4 = 0.375, in the black half; pixel 2 at 0.625, in the
    // white.
    EXPECT_EQ(dst.texture()->GetPixel32(1, 0).r, 0);
    EXPECT_EQ(dst.texture()->GetPixel32(2, 0).r, 255);
    src.filterMode = FilterMode::Bilinear;
    Graphics::Blit(src, dst);
    EXPECT_NEAR(dst.texture()->GetPixel32(1, 0).r, 64, 1);  // u = 3/8: a quarter of the way
}

TEST_F(RenderTextureTest, BlitThroughAMaterialRunsItsPasses) {
    // Pass 0 inverts red, pass 1 sets blue to the material's "_Level".
    Shader::Register(
        "Test/TwoPass",
        [](const Texture2D& src, RenderTexture& dst, const Material& m, int pass) {
            // Both images are read with one index, so they must have the same size, here 2x2.
            for (size_t i = 0; i < dst.pixels32().size(); ++i) {
                Color32 c = src.GetPixels32()[i];
                if (pass == 0) c.r = uint8_t(255 - c.r);
                if (pass == 1) c.b = uint8_t(m.GetFloat("_Level"));
                dst.pixels32()[i] = c;
            }
        },
        2);
    Material m("Test/TwoPass");
    m.SetFloat("_Level", 77);
    Texture2D src(2, 2);
    for (auto& p : src.pixels32()) p = Color32{10, 20, 30, 255};
    RenderTexture dst(2, 2);
    Graphics::Blit(src, dst, m);  // both passes
    // Red 255 - 10 = 245 survives the second pass, so pass 1 read the output of pass 0 and not
    // src.
    EXPECT_EQ(dst.texture()->GetPixel32(0, 0), (Color32{245, 20, 77, 255}));
    Graphics::Blit(src, dst, m, 1);  // the second only
    EXPECT_EQ(dst.texture()->GetPixel32(1, 1), (Color32{10, 20, 77, 255}));
    EXPECT_EQ(Shader::passCount("Test/TwoPass"), 2);
    Shader::Unregister("Test/TwoPass");
}

TEST_F(RenderTextureTest, UnknownShaderDrawsATintedCopyAndWarnsOnce) {
    Material m("Test/Missing");
    m.color = Color(1, 0.5f, 1, 1);
    Texture2D src(1, 1);
    src.SetPixel(0, 0, Color::white());
    RenderTexture dst(1, 1);
    LogCapture log;
    Graphics::Blit(src, dst, m);
    Graphics::Blit(src, dst, m);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    // Half of 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(dst.texture()->GetPixel32(0, 0), (Color32{255, 128, 255, 255}));
}

}  // namespace
}  // namespace engine
