// The widgets that turn a world sprite into UI: an image where the sprite showed, and a copy of
// the sprite's pixels as a raw image.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/number_format.h"
#include "engine/platform/platform.h"
#include "engine/render/camera.h"
#include "engine/render/render_context.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "shell/menu_widgets_sprite.h"
#include "widgets_fixture.h"

namespace shell::testing {
namespace {

using engine::GameObject;
using engine::Rect;
using engine::Vector2;

// Fixture with a round world-to-pixel scale: the screen is a 1000 pixel square and MainCamera
// shows 10 units of height on it, so WorldSprite's centre at world (1, 2) lands on pixel (600,
// 700). A test that needs no camera leaves the call to MainCamera out.
class WidgetsSpriteTest : public WidgetsTest {
  protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        // The expected pixel numbers rest on this size. Tests that call ResetEngine in a loop set
        // it again before they build their scene.
        engine::Screen::SetSize(1000, 1000);
    }
    // A camera 10 units high over 1000 pixels: 100 pixels a unit, (0, 0) at the centre.
    static void MainCamera() {
        GameObject* cam = GameObject::Create("Main Camera");
        cam->setTag("MainCamera");
        // orthographicSize is half the height of the view, so 5 gives the 10 units.
        cam->AddComponent<engine::Camera>()->orthographicSize = 5;
        cam->transform()->setPosition({0, 0, -10});
    }
    // An 8 x 8 texture whose every pixel names its place: red x * 10, green y * 10.
    static std::shared_ptr<engine::Texture2D> Numbered() {
        // The largest value is 7 * 10 = 70, so no channel clamps, and a pixel read back tells
        // which column and row it was copied from.
        auto tex = std::make_shared<engine::Texture2D>(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                tex->SetPixel(x, y, engine::Color(x * 10 / 255.f, y * 10 / 255.f, 0, 1));
        tex->Apply();
        return tex;
    }
    // A sprite of `rect` at 4 pixels a unit, centred at world (1, 2).
    static engine::SpriteRenderer* WorldSprite(Rect rect) {
        GameObject* go = GameObject::Create("Star");
        go->transform()->setPosition({1, 2, 0});
        auto* sr = go->AddComponent<engine::SpriteRenderer>();
        sr->sprite = engine::Sprite::Create(Numbered(), rect, {0.5f, 0.5f}, 4);
        // The tint differs in red, green and blue, so a lost tint or a swapped channel shows.
        sr->color = engine::Color(1, 0.5f, 0.25f, 1);
        return sr;
    }
};

// The picture must keep its place and size in screen pixels whatever the canvas's own unit is. At
// scale 2 a canvas unit is 2 pixels, so the image needs 100 x 50 units to cover the same 200 x 100
// pixels; a conversion that ignored the scale would pass at 1 and fail at 2.
TEST_F(WidgetsSpriteTest, SpriteToImageLooksAsTheSpriteDidAtEveryCanvasScale) {
    for (float scale : {1.f, 2.f}) {
        SCOPED_TRACE(scale);
        testsupport::ResetEngine();
        engine::Screen::SetSize(1000, 1000);
        MainCamera();
        engine::Canvas* canvas = MakeCanvas();
        canvas->constantScaleFactor = scale;
        engine::SpriteRenderer* sr = WorldSprite({0, 0, 8, 4});  // 2 x 1 units: 200 x 100 px
        GameObject* go = sr->gameObject();
        go->transform()->setLocalScale({1, 1, 1});
        auto* convert = go->AddComponent<SpriteToImage>();
        convert->canvas = canvas->rectTransform();
        // Kept in a variable because the conversion takes the renderer away; sr must not be read
        // after that.
        const auto picture = sr->sprite;
        Frame();

        convert->Convert();
        Frame();
        EXPECT_FALSE(go->GetComponent<engine::SpriteRenderer>()) << "the sprite is gone";
        auto* image = go->GetComponent<engine::Image>();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->sprite, picture);
        EXPECT_EQ(image->color, engine::Color(1, 0.5f, 0.25f, 1));
        EXPECT_FALSE(image->raycastTarget);
        EXPECT_EQ(go->transform()->parent(), canvas->transform());
        EXPECT_EQ(go->transform()->localScale(), engine::Vector3(1, 1, 1));
        // Centre (1, 2) units from the screen's centre, 200 x 100 pixels on screen.
        EXPECT_EQ(engine::RectTransform::Of(go)->worldRect(), Rect(500, 650, 200, 100));
    }
}

// With no camera there is no way from world units to screen pixels, so Convert must report it and
// leave the object whole: the renderer stays and no Image is added.
TEST_F(WidgetsSpriteTest, SpriteToImageWithoutACameraKeepsTheSprite) {
    engine::Canvas* canvas = MakeCanvas();
    engine::SpriteRenderer* sr = WorldSprite({0, 0, 8, 4});
    auto* convert = sr->gameObject()->AddComponent<SpriteToImage>();
    convert->canvas = canvas->rectTransform();
    // Opened before Convert, so that its message falls within the capture.
    engine::LogCapture log;
    convert->Convert();
    Frame();
    EXPECT_TRUE(sr->gameObject()->GetComponent<engine::SpriteRenderer>());
    EXPECT_FALSE(sr->gameObject()->GetComponent<engine::Image>());
    EXPECT_TRUE(log.Contains("no camera"));
}

TEST_F(WidgetsSpriteTest, SpriteToImageConverterCopiesTheTextureRectangle) {
    const struct Case {
        const char* name;
        Rect rect;
        int w, h;
        int x0, y0;  // the source pixel at the copy's (0, 0)
    } cases[] = {
        {"inside", {2, 1, 4, 3}, 4, 3, 2, 1},
        {"running past the texture: cut to it", {6, 5, 4, 4}, 2, 3, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetEngine();
        engine::Screen::SetSize(1000, 1000);
        MainCamera();
        engine::Canvas* canvas = MakeCanvas();
        engine::SpriteRenderer* sr = WorldSprite(c.rect);
        auto* converter = sr->gameObject()->AddComponent<SpriteToImageConverter>();
        converter->canvas = canvas->rectTransform();
        engine::LogCapture log;
        // Convert is not called here: running a frame is enough for this component to make its
        // copy.
        Frame();

        ASSERT_TRUE(converter->converted);
        auto* raw = converter->converted->GetComponent<engine::RawImage>();
        ASSERT_TRUE(raw && raw->texture);
        // The second rectangle starts at (6, 5) and asks for 4 x 4, but the texture ends at 8,
        // which leaves 8 - 6 = 2 columns and 8 - 5 = 3 rows.
        ASSERT_EQ(raw->texture->width(), c.w);
        ASSERT_EQ(raw->texture->height(), c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const engine::Color32 px = raw->texture->GetPixel32(x, y);
                // In the first case the copy's pixel (3, 2) is source pixel (5, 3), so red is 50
                // and green 30. The copy holds the texture's own colours: with the sprite's tint
                // worked in, green would be halved.
                EXPECT_EQ(px.r, (c.x0 + x) * 10) << x << "," << y;
                EXPECT_EQ(px.g, (c.y0 + y) * 10) << x << "," << y;
            }
        EXPECT_EQ(converter->converted->transform()->parent(), canvas->transform());
        // One canvas unit for each copied pixel, not the size seen on screen: the 4 x 3 copy is 4
        // x 3 units, while its sprite covers 100 x 75 pixels.
        EXPECT_EQ(engine::RectTransform::Of(converter->converted.get())->size(),
                  Vector2(static_cast<float>(c.w), static_cast<float>(c.h)));
        EXPECT_TRUE(sr->gameObject()->GetComponent<engine::SpriteRenderer>()) << "the sprite stays";
        // The log gives the sprite's width in world units; for the first case that is 4 pixels / 4
        // a unit = 1.
        EXPECT_TRUE(log.Contains("W " + engine::FormatGeneral(sr->bounds().size().x)));
    }
}

// Drawn, the image must cover what the sprite covered with the same picture the same way up.
TEST_F(WidgetsSpriteTest, SpriteToImageDrawsWhatTheSpriteDrew) {
    engine::PlatformOptions o;
    o.backend = engine::BackendKind::Headless;
    o.width = 400;
    o.height = 300;
    std::string error;
    ASSERT_TRUE(engine::Platform::Init(o, &error)) << error;
    // A failed ASSERT returns from the test at once, and this destructor still shuts the platform
    // down. Being declared before the textures and captures below, it runs after they are
    // released.
    struct Shutdown {
        ~Shutdown() {
            engine::Platform::Shutdown();
            engine::DrawPasses::Clear();
        }
    } shutdown;
    MainCamera();  // 300 pixels over 10 units: 30 pixels a unit
    engine::Camera::main()->backgroundColor = engine::Color::black();
    engine::Canvas* canvas = MakeCanvas();
    canvas->scaleMode = engine::ScaleMode::ScaleWithScreenSize;  // canvas units are not pixels
    // 400 x 300 is half of this in both directions, so a canvas unit is half a pixel and the 120
    // pixel sprite needs an image 240 units wide.
    canvas->referenceResolution = {800, 600};

    // Four quadrants: red, green below; blue, white above.
    auto tex = std::make_shared<engine::Texture2D>(2, 2);
    // Each texel is drawn 60 pixels wide; nearest sampling keeps the quadrants flat, so the probes
    // can ask for exact colours.
    tex->filterMode = engine::FilterMode::Point;
    tex->SetPixel(0, 0, engine::Color::red());
    tex->SetPixel(1, 0, engine::Color::green());
    tex->SetPixel(0, 1, engine::Color::blue());
    tex->SetPixel(1, 1, engine::Color::white());
    tex->Apply();
    GameObject* go = GameObject::Create("Quadrants");
    go->transform()->setPosition({1, 0.5f, 0});
    auto* sr = go->AddComponent<engine::SpriteRenderer>();
    sr->sprite = engine::Sprite::Create(tex, {0, 0, 2, 2}, {0.5f, 0.5f}, 0.5f);  // 4 x 4 units
    auto* convert = go->AddComponent<SpriteToImage>();
    convert->canvas = canvas->rectTransform();

    engine::Platform::Step();
    const auto before = engine::Platform::CaptureScreen();
    convert->Convert();
    engine::Platform::Step();
    engine::Platform::Step();
    ASSERT_FALSE(go->GetComponent<engine::SpriteRenderer>());
    const auto after = engine::Platform::CaptureScreen();

    // The sprite spans x 170..290 and y 105..225; its quadrants' centres as drawn before.
    const struct {
        int x, y;
        engine::Color32 want;
    } probes[] = {{200, 135, {255, 0, 0, 255}}, {260, 135, {0, 255, 0, 255}},
                  {200, 195, {0, 0, 255, 255}}, {260, 195, {255, 255, 255, 255}},
                  {160, 165, {0, 0, 0, 255}},   {300, 165, {0, 0, 0, 255}}};
    for (const auto& p : probes) {
        EXPECT_EQ(before->GetPixel32(p.x, p.y), p.want) << "sprite at " << p.x << "," << p.y;
        EXPECT_EQ(after->GetPixel32(p.x, p.y), p.want) << "image at " << p.x << "," << p.y;
    }
    // Apart from a texel of rounding along the edges, the two frames are the same.
    int differing = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (!(before->GetPixel32(x, y) == after->GetPixel32(x, y))) ++differing;
    // The bound is the outline of the 120 pixel square, 480 pixels. A sideways shift by one pixel
    // changes three columns of 120, or 360, and passes; a shift by two changes 720 and fails.
    EXPECT_LT(differing, 2 * (120 + 120)) << "pixels that differ";
}

}  // namespace
}  // namespace shell::testing
