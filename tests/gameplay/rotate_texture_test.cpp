// Picture processing: the quarter turn's pixel mapping, the crop and its resize for play, the
// turned picture written over the "Path" file, the bake with a filter, and the outline effect.
#include "gameplay/rotate_texture.h"

#include <unistd.h>

#include <filesystem>

#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/io/web_request.h"
#include "engine/render/graphics.h"
#include "engine/render/render_texture.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "gameplay/bake_texture.h"
#include "gameplay/sprite_outliner.h"
#include "tests/gameplay/tray_fixture.h"
#include "tests/support/temp_data_dir.h"

namespace gameplay::testing {
namespace {

using engine::Color32;
using engine::Vector2;

// Every pixel a colour of its own: r = x, g = y (mod 256), b = x / 256 + 16 * (y / 256).
engine::TexturePtr Numbered(int w, int h) {
    // The values stay distinct up to 4096 pixels a side, since x / 256 fills only the low four
    // bits of blue. Pixel (399, 0) is r = 143, b = 1, so it cannot pass for (143, 0), and one
    // matching pixel proves where it came from.
    auto t = std::make_shared<engine::Texture2D>(w, h);
    std::vector<Color32> px(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y * w + x)] = {
                static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y % 256),
                static_cast<uint8_t>(x / 256 + 16 * (y / 256)), 255};
    t->SetPixels32(std::move(px));
    t->Apply();
    return t;
}

class TextureTest : public TrayTest {
  protected:
    void SetUp() override { TrayTest::SetUp(); }
    void TearDown() override { TrayTest::TearDown(); }
    engine::RawImage* MakeRawImage(const std::string& name, Vector2 size) {
        auto* go = engine::GameObject::Create(name);
        engine::RectTransform::Of(go)->setSizeDelta(size);
        return go->AddComponent<engine::RawImage>();
    }
    // Requests are pumped before each frame, so a picture loading through WebRequest can move on
    // while a test waits for it.
    void PumpFrames(int n) {
        for (int i = 0; i < n; ++i) {
            engine::WebRequest::PumpAll();
            Frame();
        }
    }
    // Built with the fixture and destroyed with it, so the directory is there before SetUp and
    // outlasts TearDown.
    testsupport::TempDataDir dir_;
};

TEST_F(TextureTest, AQuarterTurnMapsTheCornersAsExpected) {
    // The sides differ on purpose: on a square picture the swap of width and height could not be
    // seen.
    const auto src = Numbered(400, 300);
    const auto cw = RotateTexture::Turned(*src, true);
    ASSERT_EQ(cw->width(), 300);
    ASSERT_EQ(cw->height(), 400);
    EXPECT_EQ(cw->GetPixel32(0, 0), src->GetPixel32(399, 0));  // was the bottom-right
    // The other direction fits column H - 1 - y, row x: the source's (0, 299) goes to column 299 -
    // 299 = 0, row 0.
    const auto ccw = RotateTexture::Turned(*src, false);
    ASSERT_EQ(ccw->width(), 300);
    EXPECT_EQ(ccw->GetPixel32(0, 0), src->GetPixel32(0, 299));  // was the top-left
    // Clockwise: column y, row W - 1 - x.
    EXPECT_EQ(cw->GetPixel32(10, 399 - 25), src->GetPixel32(25, 10));
}

TEST_F(TextureTest, TheFrameSizeKeepsThePictureShape) {
    RotateTexture r;
    // 400 x 300 turned becomes 300 x 400 wide: (820, 820 * 4 / 3).
    EXPECT_EQ(r.CurrentSize(400, 300), Vector2(820, 400.f / 300.f * 820));
    // The arguments are the size before the turn. 100 x 400 becomes 400 x 100, a wide picture, so
    // the height is held at 550 and the width follows as 4 x 550 = 2200. The tall result above
    // holds the width at 820 instead.
    EXPECT_EQ(r.CurrentSize(100, 400), Vector2(4.f * 550, 550));
}

TEST_F(TextureTest, CroppingToA700WideFrameGives1080WideWithItsProportions) {
    auto* rotator = engine::GameObject::Create("Editor")->AddComponent<RotateTexture>();
    // The image is shown at its pixel size, one unit to a pixel, so the mask's 700 x 800 units are
    // also the crop's size in pixels.
    rotator->rawImage = MakeRawImage("Picture", {1400, 1000});
    auto* maskObj = engine::GameObject::Create("Mask");
    rotator->mask = engine::RectTransform::Of(maskObj);
    rotator->mask->setSizeDelta({700, 800});
    const auto src = Numbered(1400, 1000);
    EXPECT_EQ(rotator->CurrentWidth(*src), 700);
    EXPECT_EQ(rotator->CurrentHeight(*src), 800);
    const auto crop = rotator->CropedImage(*src);
    ASSERT_EQ(crop->width(), 700);
    ASSERT_EQ(crop->height(), 800);
    // Centred: its bottom-left pixel is the source's (350, 100).
    EXPECT_EQ(crop->GetPixel32(0, 0), src->GetPixel32(350, 100));
    // Play wants at least 1080 across and 720 up. The height of 800 is enough, so the width sets
    // the scale: 1080 / 700.
    const auto play = RotateTexture::ResizedForPlay(crop);
    EXPECT_EQ(play->width(), 1080);
    EXPECT_EQ(play->height(), 1234);  // 800 x 1080 / 700: the crop is not stretched

    struct Case {
        int w, h, outW, outH;
    };
    // The larger of 1080 / w and 720 / h is the scale, and it never shrinks a picture. 500 x 400
    // gives 2.16 against 1.8, so 1080 x 864; 1200 x 300 needs 2.4 for its height, so 2880 x 720;
    // 2000 x 1000 stays. The last two check rounding: 2001.85 becomes 2002 and 776.52 becomes 777.
    for (const Case c : {Case{500, 400, 1080, 864}, Case{1200, 300, 2880, 720},
                         Case{2000, 1000, 2000, 1000}, Case{300, 100, 1080 * 2, 720},
                         Case{1079, 2000, 1080, 2002}, Case{1000, 719, 1080, 777}}) {
        const auto out = RotateTexture::ResizedForPlay(Numbered(c.w, c.h));
        EXPECT_EQ(out->width(), c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(out->height(), c.outH) << c.w << "x" << c.h;
    }
}

TEST_F(TextureTest, SavingTheCropWritesThePictureOverThePathFile) {
    const std::string file = dir_ / "photo.png";
    // The file starts as the full 1400 x 1000 picture, so finding 1080 x 1234 in it later shows
    // that it was written over.
    ASSERT_TRUE(engine::Files::WriteAllBytes(file, Numbered(1400, 1000)->EncodeToPNG()));
    engine::Prefs::SetString("Path", "file://" + file);
    auto* rotator = engine::GameObject::Create("Editor")->AddComponent<RotateTexture>();
    rotator->rawImage = MakeRawImage("Picture", {1400, 1000});
    rotator->rawImage->texture = Numbered(1400, 1000);
    rotator->mask = engine::RectTransform::Of(engine::GameObject::Create("Mask"));
    rotator->mask->setSizeDelta({700, 800});
    rotator->SaveCropedTexture();
    const auto bytes = engine::Files::ReadAllBytes(file);
    ASSERT_TRUE(bytes);
    const auto saved = engine::Texture2D::LoadImage(*bytes);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width(), 1080);
    EXPECT_EQ(saved->height(), 1234);
    // The frame on screen shrinks to the mask's size, not to the 1080 x 1234 of the saved picture,
    // so the crop appears where the mask was.
    EXPECT_EQ(rotator->rawImage->rectTransform()->sizeDelta(), Vector2(700, 800));
}

TEST_F(TextureTest, AfterATurnThePathFileHoldsTheTurnedPicture) {
    const std::string file = dir_ / "photo.png";
    const auto src = Numbered(400, 300);
    ASSERT_TRUE(engine::Files::WriteAllBytes(file, src->EncodeToPNG()));
    engine::Prefs::SetString("Path", "file://" + file);
    auto* editor = engine::GameObject::Create("Editor");
    auto* baker = editor->AddComponent<BakeTexture>();
    baker->output = MakeRawImage("Preview", {820, 550});
    auto* rotator = editor->AddComponent<RotateTexture>();
    rotator->baker = baker;
    // Baker and rotator share one image: the turn starts from what it shows, and the reload puts
    // the saved result back into it.
    rotator->rawImage = baker->output;
    rotator->Rotate(true);
    // The turn ends some frames after Rotate returns. A width other than 0 and a finished bake
    // together mark the end, and the limit of 60 frames turns a hang into a failed check.
    for (int i = 0; i < 60 && !(rotator->width != 0 && baker->isDone); ++i) PumpFrames(1);
    PumpFrames(5);
    // These fields keep the size from before the turn, 400 x 300, while the file below is already
    // 300 x 400.
    EXPECT_EQ(rotator->width, 400);
    EXPECT_EQ(rotator->height, 300);
    const auto saved = engine::Texture2D::LoadImage(*engine::Files::ReadAllBytes(file));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->width(), 300);
    ASSERT_EQ(saved->height(), 400);
    EXPECT_EQ(saved->GetPixel32(0, 0), src->GetPixel32(399, 0));
    // The previews were reloaded from the saved picture.
    ASSERT_TRUE(baker->isDone);
    ASSERT_TRUE(baker->shown());
    EXPECT_EQ(baker->shown()->width(), 300);
}

TEST_F(TextureTest, ABakeThatCannotLoadSaysSoAndShowsNothing) {
    engine::Prefs::SetString("Path", "file://" + dir_ / "missing.png");
    auto* baker = engine::GameObject::Create("Baker")->AddComponent<BakeTexture>();
    baker->output = MakeRawImage("Preview", {100, 100});
    std::vector<std::string> logs;
    // The sink holds a reference to the local list, so it has to be removed before the test
    // returns.
    const int sink =
        engine::Log::AddSink([&](const engine::LogEntry& e) { logs.push_back(e.message); });
    baker->Bake(nullptr);
    // Bake returns before the load has ended; success or failure is known only after some frames.
    EXPECT_FALSE(baker->isDone);
    for (int i = 0; i < 30 && !baker->isDone; ++i) PumpFrames(1);
    engine::Log::RemoveSink(sink);
    // A failed load also sets isDone, otherwise code waiting for the bake would wait forever.
    EXPECT_TRUE(baker->isDone);
    EXPECT_EQ(baker->output->texture, nullptr);
    bool said = false;
    // rfind with position 0 matches only at the start of the message, so this is a prefix test.
    for (const auto& m : logs) said = said || m.rfind("Failed to load texture url:file://", 0) == 0;
    EXPECT_TRUE(said);
}

TEST_F(TextureTest, AWebAddressIsNeverWrittenTo) {
    engine::Prefs::SetString("Path", "https://example.invalid/p.png");
    auto* rotator = engine::GameObject::Create("Editor")->AddComponent<RotateTexture>();
    rotator->rawImage = MakeRawImage("Picture", {100, 100});
    rotator->rawImage->texture = Numbered(10, 10);
    rotator->SaveTexture();
    // Taken as a relative file path, the address would begin with a directory called "https:", so
    // its absence shows that nothing was written there.
    EXPECT_FALSE(std::filesystem::exists("https:"));
}

TEST_F(TextureTest, TheOutlineEffectInksTheEdgeOfTheOpaquePart) {
    // The shader has to be registered before the material below asks for it by name.
    RegisterOutlineShader();
    auto src = std::make_shared<engine::Texture2D>(20, 20);
    std::vector<Color32> px(400, Color32{0, 0, 0, 0});
    // The opaque square covers 5 to 14 on both axes, with a clear border of five pixels around it.
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x) px[static_cast<size_t>(y * 20 + x)] = {9, 9, 9, 255};
    src->SetPixels32(px);
    engine::Material m(kOutlineShader);
    m.SetColor("_OutlineColor", engine::Color(1, 0, 0, 1));
    m.SetFloat("_Size", 2);
    engine::RenderTexture out(20, 20);
    engine::Graphics::Blit(*src, out, m);
    const auto& o = out.GetPixels32();
    auto at = [&](int x, int y) { return o[static_cast<size_t>(y * 20 + x)]; };
    EXPECT_EQ(at(5, 10), (Color32{255, 0, 0, 255}));  // on the edge
    EXPECT_EQ(at(6, 10), (Color32{255, 0, 0, 255}));  // within 2 pixels of it
    // The nearest clear pixel is five away, at x = 15, which is more than the size of 2. The
    // effect yields the outline alone, so the inside comes out clear instead of keeping the
    // source's colour.
    EXPECT_EQ(at(10, 10).a, 0);                       // deep inside
    EXPECT_EQ(at(2, 2).a, 0);                         // outside
}

}  // namespace
}  // namespace gameplay::testing
