/*
 * Checks the world-space box a sprite renderer reports, the values of sorting layers, and a
 * material's named properties. The bounds tests put a renderer on a new game object, place it
 * through its own transform or a parent's, and compare the box with values worked out by hand. The
 * layer and material tests use no scene and so no fixture.
 */
#include "engine/render/sprite_renderer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/material.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "tests/support/engine_reset.h"

namespace engine {
namespace {

class SpriteRendererTest : public testsupport::EngineTest {
  protected:
    // 100 x 50 pixels at 100 pixels per unit: 1 x 0.5 world units.
    SpriteRenderer* make(Vector2 pivot = {0.5f, 0.5f}) {
        auto tex = std::make_shared<Texture2D>(100, 50);
        GameObject* go = GameObject::Create("Sprite");
        auto* r = go->AddComponent<SpriteRenderer>();
        r->sprite = Sprite::Create(tex, Rect(0, 0, 100, 50), pivot, 100);
        return r;
    }
};

void expectVec(Vector3 got, Vector3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4);
    EXPECT_NEAR(got.y, want.y, 1e-4);
    EXPECT_NEAR(got.z, want.z, 1e-4);
}

// One placement and the box it should give; euler is in degrees, center and size in world units.
struct BoundsCase {
    const char* name;
    Vector2 pivot;
    Vector3 position;
    Vector3 euler;
    Vector3 scale;
    Vector3 center, size;
};

TEST_F(SpriteRendererTest, BoundsAreTheBoxOfTheTransformedCorners) {
    const float r45 = std::sqrt(0.5f);
    // At 45 degrees both sides of the box are 1 * r45 + 0.5 * r45, about 1.06. Turned 90 about the
    // bottom-left pivot, the middle (0.5, 0.25) goes to (-0.25, 0.5). A tilt of 30 degrees
    // (0.5235988 radians) leaves cos = 0.866 of the unit width in x and gives sin = 0.5 of depth.
    const BoundsCase cases[] = {
        {"upright", {0.5f, 0.5f}, {2, 3, 0}, {0, 0, 0}, {1, 1, 1}, {2, 3, 0}, {1, 0.5f, 0}},
        {"pivot bottom-left",
         {0, 0},
         {2, 3, 0},
         {0, 0, 0},
         {1, 1, 1},
         {2.5f, 3.25f, 0},
         {1, 0.5f, 0}},
        {"turned 90", {0.5f, 0.5f}, {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {0, 0, 0}, {0.5f, 1, 0}},
        {"turned 45",
         {0.5f, 0.5f},
         {0, 0, 0},
         {0, 0, 45},
         {1, 1, 1},
         {0, 0, 0},
         {1.5f * r45, 1.5f * r45, 0}},
        {"turned 90 about a bottom-left pivot",
         {0, 0},
         {0, 0, 0},
         {0, 0, 90},
         {1, 1, 1},
         {-0.25f, 0.5f, 0},
         {0.5f, 1, 0}},
        {"tilt about y gives depth",
         {0.5f, 0.5f},
         {0, 0, -1},
         {0, 30, 0},
         {1, 1, 1},
         {0, 0, -1},
         {std::cos(0.5235988f), 0.5f, std::sin(0.5235988f)}},
        {"scaled", {0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0}, {2, 3, 1}, {0, 0, 0}, {2, 1.5f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is set up once for the whole table, so each row resets the engine before
        // make creates its object.
        testsupport::ResetEngine();
        SpriteRenderer* r = make(c.pivot);
        r->transform()->setPosition(c.position);
        r->transform()->setEulerAngles(c.euler);
        r->transform()->setLocalScale(c.scale);
        const Bounds b = r->bounds();
        expectVec(b.center, c.center);
        expectVec(b.size(), c.size);
    }
}

TEST_F(SpriteRendererTest, BoundsFollowTheParentAndFlips) {
    SpriteRenderer* r = make({0, 0});
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->setPosition({10, 0, 0});
    parent->transform()->setEulerAngles({0, 0, 180});
    // With false the child keeps its local placement, so its pivot moves to the parent's (10, 0,
    // 0) and it takes on the half turn.
    r->transform()->SetParent(parent->transform(), false);
    Bounds b = r->bounds();
    // The box grows from the pivot to the left and down under the half turn.
    expectVec(b.min(), {9, -0.5f, 0});
    expectVec(b.max(), {10, 0, 0});
    r->flipX = true;  // mirrored about the pivot: now it grows to the right
    b = r->bounds();
    // Local x now runs from -1 to 0, which the half turn maps to 11 and 10; y is as before.
    expectVec(b.min(), {10, -0.5f, 0});
    expectVec(b.max(), {11, 0, 0});
}

TEST_F(SpriteRendererTest, NoSpriteGivesAnEmptyBoxAtThePosition) {
    GameObject* go = GameObject::Create("Empty");
    go->transform()->setPosition({1, 2, 3});
    auto* r = go->AddComponent<SpriteRenderer>();
    // With no sprite to measure, the centre must still come from the transform, not the origin.
    const Bounds b = r->bounds();
    expectVec(b.center, {1, 2, 3});
    expectVec(b.size(), {0, 0, 0});
}

TEST(SortingLayer, DefaultBelowForeground) {
    EXPECT_EQ(SpriteRenderer::SortingLayerValue("Default"), 0);
    EXPECT_EQ(SpriteRenderer::SortingLayerValue("Foreground"), 1);
    // An unknown name gives 0 as well, so the value alone cannot tell it from Default.
    EXPECT_EQ(SpriteRenderer::SortingLayerValue("NoSuchLayer"), 0);
}

TEST(MaterialTest, PropertiesByName) {
    Material m("Custom/Outline");
    EXPECT_EQ(m.shaderName, "Custom/Outline");
    EXPECT_EQ(m.renderQueue, 3000);
    EXPECT_FALSE(m.HasProperty("_Size"));
    EXPECT_EQ(m.GetFloat("_Size"), 0.f);
    EXPECT_EQ(m.GetTexture("_SrcTex"), nullptr);
    m.SetFloat("_Size", 3);
    m.SetColor("_OutlineColor", Color::red());
    m.SetVector("_SpriteUVs", {0.1f, 0.2f, 0.3f, 0.4f});
    auto tex = std::make_shared<Texture2D>(2, 2);
    m.SetTexture("_SrcTex", tex);
    EXPECT_TRUE(m.HasProperty("_Size"));
    EXPECT_EQ(m.GetFloat("_Size"), 3.f);
    EXPECT_EQ(m.GetColor("_OutlineColor"), Color::red());
    EXPECT_EQ(m.GetVector("_SpriteUVs").w, 0.4f);
    EXPECT_EQ(m.GetTexture("_SrcTex"), tex);
    // The main colour is the material's colour under either name.
    m.SetColor("_Color", Color(1, 1, 0.79f, 1));
    EXPECT_EQ(m.color, Color(1, 1, 0.79f, 1));
    m.color = Color::green();
    // The field was assigned directly, so a separate copy kept by SetColor would be out of date
    // here.
    EXPECT_EQ(m.GetColor("_Color"), Color::green());
    EXPECT_TRUE(m.HasProperty("_Color"));
}

}  // namespace
}  // namespace engine
