// The scene kit: the layout switch shows the one variant that fits each device, a card keeps its
// size from screen to screen, the rounded pictures are what their slicing assumes, and the
// toolbar's glyphs stay inside their pictures.
#include "scenes/scene_kit.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "scenes/toolbar_glyphs.h"

namespace scenes {
namespace {

class SceneKitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Input::Reset();
    }
    void TearDown() override { engine::World::Reset(); }

    static void SetScreen(int w, int h, float dpi) {
        engine::Screen::SetSize(w, h);
        engine::Screen::dpi = dpi;
    }
    static void Frame() {
        engine::World::RunFrame(1.0 / 60.0);
        engine::Canvas::ForceUpdateCanvases();
    }
};

struct Device {
    const char* name;
    int w, h;
    float dpi;
    ScreenLayout layout;
    float cardPixels;  // width on screen of a card 720 canvas units wide; 0: at least a phone's
};
// A desktop window is wide and large: it takes the tablet's landscape layout; its card is as
// large as its height allows.
const Device kDevices[] = {
    {"portrait phone", 1080, 2400, 400, kPortraitPhone, 720},
    {"landscape phone", 2400, 1080, 400, kLandscapePhone, 720},
    {"tablet", 2048, 1536, 264, kLandscapeTablet, 0},
    {"desktop window", 1280, 720, 96, kLandscapeTablet, 480},
};

TEST_F(SceneKitTest, TheLayoutSwitchShowsTheOneVariantOfTheDeviceAndFollowsATurn) {
    auto* sw = Node("Switch", nullptr)->AddComponent<LayoutSwitch>();
    std::vector<engine::GameObject*> variants;
    for (int i = 0; i < 3; ++i) {
        variants.push_back(Node("Variant", sw->gameObject()));
        sw->variants[i] = variants.back();
    }
    for (const Device& d : kDevices) {
        SetScreen(d.w, d.h, d.dpi);
        Frame();
        EXPECT_EQ(CurrentLayout(), d.layout) << d.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(variants[static_cast<size_t>(i)]->activeSelf(), i == d.layout)
                << d.name << ", variant " << i;
    }
}

TEST_F(SceneKitTest, ACardKeepsItsSizeOnAScreenThatShrinksItsCanvas) {
    for (const Device& d : kDevices) {
        engine::World::Reset();
        SetScreen(d.w, d.h, d.dpi);
        engine::GameObject* canvas = MakeCanvas("Canvas", {1080, 1920})->gameObject();
        engine::GameObject* card = Card(canvas, {0, 0}, {720, 900});
        Frame();
        Frame();
        const engine::Rect r = engine::RectTransform::Of(card)->worldRect();
        if (d.cardPixels > 0) {
            EXPECT_NEAR(r.width, d.cardPixels, 2) << d.name;
        } else {
            EXPECT_GE(r.width, 720) << d.name;
            EXPECT_LE(r.width, static_cast<float>(d.w)) << d.name;
        }
        EXPECT_NEAR(r.height / r.width, 900.f / 720, 0.01f) << d.name;
        EXPECT_LE(r.height, static_cast<float>(d.h)) << d.name;
        // Its shadow is drawn first, under everything put on the card.
        ASSERT_GT(card->transform()->childCount(), 0) << d.name;
        EXPECT_EQ(card->transform()->GetChild(0)->gameObject()->name(), "Shadow") << d.name;
    }
}

TEST_F(SceneKitTest, RoundedPicturesAreClearInTheCornersAndWholeInside) {
    struct Case {
        int side;
        float radius, blur;
    };
    for (const Case c : {Case{82, 40, 0}, Case{48, 14, 0}, Case{130, 64, 40}}) {
        const auto sprite = RoundedSprite(c.side, c.radius, c.blur);
        const auto& tex = *sprite->texture();
        const int last = c.side - 1, mid = c.side / 2;
        EXPECT_EQ(tex.width(), c.side);
        for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
            EXPECT_EQ(tex.GetPixel(x, y).a, 0.f) << c.side << " corner " << x << "," << y;
        EXPECT_EQ(tex.GetPixel(mid, mid).a, 1.f) << c.side;
        // The straight edges are drawn where the slicing stretches them.
        if (c.blur == 0) {
            EXPECT_EQ(tex.GetPixel(mid, 0).a, 1.f) << c.side;
            EXPECT_EQ(tex.GetPixel(0, mid).a, 1.f) << c.side;
        } else {
            // A shadow fades from the middle outwards, never brightening on the way.
            float before = 1;
            for (int x = mid; x >= 0; --x) {
                const float a = tex.GetPixel(x, mid).a;
                EXPECT_LE(a, before + 1e-6f) << x;
                before = a;
            }
            EXPECT_LT(tex.GetPixel(0, mid).a, 0.05f);
        }
    }
}

TEST(ToolbarGlyphs, EachHasInkKeepsClearOfItsEdgesAndDiffersFromTheOthers) {
    const Glyph all[] = {Glyph::Shuffle, Glyph::Tray, Glyph::Grid, Glyph::Edge, Glyph::View,
                         Glyph::Theme,   Glyph::Hint, Glyph::Fit,  Glyph::Undo};
    std::set<std::vector<float>> seen;
    for (const Glyph g : all) {
        const int n = kGlyphPx;
        std::vector<float> ink;
        float total = 0, rim = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float a = GlyphCoverage(g, x / float(n - 1), y / float(n - 1));
                ink.push_back(a);
                total += a;
                if (x == 0 || y == 0 || x == n - 1 || y == n - 1) rim += a;
            }
        EXPECT_GT(total, 0.05f * n * n) << "glyph " << static_cast<int>(g);
        EXPECT_EQ(rim, 0.f) << "glyph " << static_cast<int>(g) << " is cut by its picture's edge";
        EXPECT_TRUE(seen.insert(ink).second) << "glyph " << static_cast<int>(g);
    }
}

}  // namespace
}  // namespace scenes
