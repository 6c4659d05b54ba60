// What the UI puts on the screen through the headless platform: placement, sliced borders,
// masks, sorting, group alpha, texts.
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "ui_fixture.h"

namespace engine::testing {
namespace {

class UiDrawTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        PlatformOptions o;
        o.backend = BackendKind::Headless;
        o.width = 400;
        o.height = 300;
        std::string error;
        ASSERT_TRUE(Platform::Init(o, &error)) << error;
        GameObject* cam = GameObject::Create("Main Camera");
        cam->setTag("MainCamera");
        cam->transform()->setPosition({0, 0, -10});
        cam->AddComponent<Camera>()->backgroundColor = Color::black();
        canvas = MakeCanvas();
    }
    void TearDown() override {
        Platform::Shutdown();
        UiTest::TearDown();
        DrawPasses::Clear();
    }
    std::shared_ptr<Texture2D> Shot() {
        Platform::Step();
        return Platform::CaptureScreen();
    }
    static Color32 At(const std::shared_ptr<Texture2D>& s, int x, int y) {
        return s->GetPixel32(x, y);
    }
    Image* Solid(Transform* parent, const std::string& name, Rect r, Color c) {
        auto* img = Box(parent, name, r)->AddComponent<Image>();
        img->color = c;
        return img;
    }
    Canvas* canvas = nullptr;
};

constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kBlue{0, 0, 255, 255};
constexpr Color32 kBlack{0, 0, 0, 255};

TEST_F(UiDrawTest, ImagesLandOnTheirRectanglesLaterSiblingsOnTop) {
    Solid(canvas->transform(), "Red", {50, 50, 100, 100}, Color::red());
    Solid(canvas->transform(), "Blue", {100, 100, 100, 100}, Color::blue());
    auto s = Shot();
    EXPECT_EQ(At(s, 60, 60), kRed);
    EXPECT_EQ(At(s, 120, 120), kBlue);  // the overlap
    EXPECT_EQ(At(s, 190, 190), kBlue);
    EXPECT_EQ(At(s, 210, 60), kBlack);
}

TEST_F(UiDrawTest, MaskCutsChildrenAndGroupAlphaFades) {
    GameObject* view = Box(canvas->transform(), "View", {100, 100, 100, 100});
    view->AddComponent<RectMask2D>();
    Solid(view->transform(), "Wide", {-50, 20, 300, 40}, Color::red());
    auto s = Shot();
    EXPECT_EQ(At(s, 150, 130), kRed);
    EXPECT_EQ(At(s, 70, 130), kBlack);   // cut on the left
    EXPECT_EQ(At(s, 250, 130), kBlack);  // and on the right
    view->AddComponent<CanvasGroup>()->alpha = 0.5f;
    s = Shot();
    EXPECT_NEAR(At(s, 150, 130).r, 128, 2);
}

TEST_F(UiDrawTest, AMaskKeepsTheOutlineOfItsOwnFrame) {
    // An input field masks its text; the red error outline of its own frame still shows.
    Image* frame = Solid(canvas->transform(), "Field", {100, 100, 200, 60}, Color::blue());
    frame->gameObject()->AddComponent<RectMask2D>();
    auto* outline = frame->gameObject()->AddComponent<Outline>();
    outline->effectColor = Color::red();
    outline->effectDistance = {3, -3};
    Solid(frame->transform(), "Spill", {-40, 10, 40, 20}, Color::green());  // outside, left
    auto s = Shot();
    EXPECT_EQ(At(s, 150, 130), kBlue);
    EXPECT_EQ(At(s, 301, 130), kRed);   // right of the frame
    EXPECT_EQ(At(s, 150, 98), kRed);    // below it
    EXPECT_EQ(At(s, 80, 120), kBlack);  // the child is still cut
}

TEST_F(UiDrawTest, HigherSortingOrderDrawsAboveAndSlicedBordersKeepTheirSize) {
    auto* top = GameObject::Create("Top")->AddComponent<Canvas>();
    top->sortingOrder = 1;
    Solid(top->transform(), "Blue", {0, 0, 100, 100}, Color::blue());
    Solid(canvas->transform(), "Red", {0, 0, 100, 100}, Color::red());
    auto s = Shot();
    EXPECT_EQ(At(s, 50, 50), kBlue);

    // A 9 x 9 sprite: a 3-pixel white border around a red centre, sliced over 200 x 100.
    auto tex = std::make_shared<Texture2D>(9, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            bool border = x < 3 || y < 3 || x > 5 || y > 5;
            tex->SetPixel(x, y, border ? Color::white() : Color::red());
        }
    tex->filterMode = FilterMode::Point;
    tex->Apply();
    auto* img = Box(top->transform(), "Panel", {150, 100, 200, 100})->AddComponent<Image>();
    img->sprite = Sprite::Create(tex, {0, 0, 9, 9}, {0.5f, 0.5f});
    img->type = Image::Type::Sliced;
    img->border = {3, 3, 3, 3};
    std::vector<UiQuad> mesh = img->BuildMesh();
    EXPECT_EQ(mesh.size(), 9u);
    s = Shot();
    EXPECT_EQ(At(s, 151, 150), (Color32{255, 255, 255, 255}));  // left border, 3 wide
    EXPECT_EQ(At(s, 155, 150), kRed);                           // centre right after it
    EXPECT_EQ(At(s, 250, 101), (Color32{255, 255, 255, 255}));  // bottom border
    EXPECT_EQ(At(s, 250, 150), kRed);
}

TEST_F(UiDrawTest, TextDrawsInItsColourInsideItsRectangle) {
    GameObject* go = Box(canvas->transform(), "Label", {20, 100, 360, 100});
    auto* t = go->AddComponent<Text>();
    t->text = "Привет, 世界!";
    t->language = "ja";
    t->fontSize = 40;
    t->color = Color::red();
    t->alignment = TextAnchor::MiddleCenter;
    auto* outline = go->AddComponent<Outline>();
    outline->effectColor = Color::blue();
    outline->effectDistance = {2, -2};
    auto s = Shot();
    int red = 0, blue = 0, outside = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            Color32 p = At(s, x, y);
            bool inRect = x >= 18 && x < 382 && y >= 98 && y < 202;
            if (p.r > 200 && p.g < 60 && p.b < 60) ++red;
            if (p.b > 200 && p.r < 60) ++blue;
            if (!inRect && p != kBlack) ++outside;
        }
    EXPECT_GT(red, 200);
    EXPECT_GT(blue, 50);  // the outline shows around the glyphs
    EXPECT_EQ(outside, 0);
    // A form field's error frame is its outline switched on and off.
    outline->setEnabled(false);
    s = Shot();
    blue = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (Color32 p = At(s, x, y); p.b > 200 && p.r < 60) ++blue;
    EXPECT_EQ(blue, 0);
}

TEST_F(UiDrawTest, StaticTextsAreNotRenderedOrUploadedAgainEveryFrame) {
    // A screen of labels: after the first frame, frames that change nothing upload nothing and
    // keep every label's pixels; a change renders that one label again.
    const char* words[] = {"Coins", "Монеты", "코인", "コイン"};
    std::vector<Text*> texts;
    for (int i = 0; i < 100; ++i) {
        auto* t =
            Box(canvas->transform(), "Label", {float(i % 4) * 100, float(i / 4) * 12, 100, 12})
                ->AddComponent<Text>();
        t->text = std::string(words[i % 4]) + " " + std::to_string(i);
        t->language = i % 4 == 2 ? "ko" : i % 4 == 3 ? "ja" : "en";
        t->fontSize = 10;
        texts.push_back(t);
    }
    Platform::Step();
    Platform::Step();
    std::vector<const Texture2D*> pixels;
    for (Text* t : texts) pixels.push_back(t->rendered().coverage.get());
    for (int i = 0; i < 3; ++i) {
        Platform::Step();
        EXPECT_EQ(Platform::lastFrameStats().textureUploads, 0) << "frame " << i;
    }
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i]->rendered().coverage.get(), pixels[i]);
    texts[7]->text = "Changed";
    texts[8]->color = Color::red();  // a colour is applied when drawing
    Platform::Step();
    EXPECT_EQ(Platform::lastFrameStats().textureUploads, 1);
    EXPECT_NE(texts[7]->rendered().coverage.get(), pixels[7]);
    EXPECT_EQ(texts[8]->rendered().coverage.get(), pixels[8]);
}

}  // namespace
}  // namespace engine::testing
