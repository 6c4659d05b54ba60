// The outline feed: the sprite's place in its texture and the pivot correction reach the
// renderer's own copy of the outline material, with the flips, and only on change when asked.
#include "gameplay/sprite_outliner.h"

#include "engine/render/sprite_renderer.h"
#include "engine/render/texture2d.h"
#include "tests/gameplay/tray_fixture.h"

namespace gameplay::testing {
namespace {

using engine::Vector2;
using engine::Vector4;

class OutlinerTest : public TrayTest {
  protected:
    void SetUp() override {
        TrayTest::SetUp();
        texture = std::make_shared<engine::Texture2D>(64, 64);
        // 32 x 24 pixels at (16, 8), the pivot a quarter in from the lower left, 100 pixels per
        // unit.
        sprite =
            engine::Sprite::Create(texture, engine::Rect(16, 8, 32, 24), Vector2(0.25f, 0.25f));
        shared = std::make_shared<engine::Material>(kOutlineShader);
        shared->SetFloat("_Size", 3);
    }
    engine::SpriteRenderer* Outlined(const char* name) {
        auto* go = engine::GameObject::Create(name);
        auto* r = go->AddComponent<engine::SpriteRenderer>();
        r->sprite = sprite;
        r->material = shared;
        go->AddComponent<SpriteOutliner>();
        return r;
    }
    static void ExpectVector(const Vector4& got, const Vector4& want) {
        EXPECT_NEAR(got.x, want.x, 1e-5f);
        EXPECT_NEAR(got.y, want.y, 1e-5f);
        EXPECT_NEAR(got.z, want.z, 1e-5f);
        EXPECT_NEAR(got.w, want.w, 1e-5f);
    }
    std::shared_ptr<engine::Texture2D> texture;
    std::shared_ptr<engine::Sprite> sprite;
    engine::MaterialPtr shared;
};

TEST_F(OutlinerTest, TheSpritesRectangleAndPivotCorrectionReachItsOwnMaterial) {
    struct Case {
        bool flipX, flipY;
        Vector4 correction;
    };
    // Pivot (8, 6) pixels in a 32 x 24 rectangle: cx = 8 - 16 = -8, cy = 6 - 12 = -6, a flip
    // turns the sign; (s - 1) / ppu = 2 / 100.
    const Case cases[] = {{false, false, {-0.16f, -0.12f, 0, 0}},
                          {true, false, {0.16f, -0.12f, 0, 0}},
                          {false, true, {-0.16f, 0.12f, 0, 0}}};
    for (const Case& c : cases) {
        engine::SpriteRenderer* r = Outlined("Piece");
        r->flipX = c.flipX;
        r->flipY = c.flipY;
        Frame();
        ASSERT_NE(r->material, shared) << "the outlined renderer shares the grid's material";
        ExpectVector(r->material->GetVector("_SpriteUVs"), {0.25f, 0.125f, 0.75f, 0.5f});
        ExpectVector(r->material->GetVector("_PivotCorrection"), c.correction);
        EXPECT_FLOAT_EQ(r->material->GetFloat("_Size"), 3);
    }
    EXPECT_FALSE(shared->HasProperty("_SpriteUVs"));
}

TEST_F(OutlinerTest, OnlyOnSpriteChangeLeavesTheMaterialAloneUntilTheSpriteChanges) {
    engine::SpriteRenderer* r = Outlined("Piece");
    auto* outliner = r->gameObject()->GetComponent<SpriteOutliner>();
    outliner->UpdateOnlyOnSpriteChange = true;
    Frame();
    const Vector4 stale{9, 9, 9, 9};
    r->material->SetVector("_SpriteUVs", stale);
    Frame();
    ExpectVector(r->material->GetVector("_SpriteUVs"), stale);  // same sprite: not written

    r->sprite = engine::Sprite::Create(texture, engine::Rect(0, 0, 64, 32), Vector2(0.5f, 0.5f));
    Frame();
    ExpectVector(r->material->GetVector("_SpriteUVs"), {0, 0, 1, 0.5f});

    outliner->UpdateOnlyOnSpriteChange = false;  // every frame again
    r->material->SetVector("_SpriteUVs", stale);
    Frame();
    ExpectVector(r->material->GetVector("_SpriteUVs"), {0, 0, 1, 0.5f});
}

TEST_F(OutlinerTest, ARendererWithoutASpriteGetsNoOutlineData) {
    engine::SpriteRenderer* r = Outlined("Empty");
    r->sprite.reset();
    Frame();
    EXPECT_FALSE(r->material->HasProperty("_SpriteUVs"));
    EXPECT_FALSE(r->material->HasProperty("_PivotCorrection"));
}

}  // namespace
}  // namespace gameplay::testing
