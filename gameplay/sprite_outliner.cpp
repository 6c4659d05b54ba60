/*
 * Draws outlines around sprites with a shader pass that runs over the pixels on the CPU, and keeps
 * the material of each outlined renderer up to date. The pass is registered under kOutlineShader
 * during static initialisation. SpriteOutliner swaps the renderer's material for a private copy in
 * cache(), and LateUpdate then writes the sprite's texture rectangle and a pivot offset into that
 * copy.
 */
#include "gameplay/sprite_outliner.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/graphics.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"

namespace gameplay {
namespace {

// The outline effect: the opaque pixels within "_Size" pixels of the sprite's edge (a
// transparent pixel or the texture's border) take "_OutlineColor"; everything else is clear.
void outlinePass(const engine::Texture2D& src, engine::RenderTexture& dst,
                 const engine::Material& m, int) {
    const int w = src.width();
    const int h = src.height();
    const int dw = dst.width();
    const int dh = dst.height();
    const engine::Color32 ink = m.GetColor("_OutlineColor").ToColor32();
    const float sizeProp = m.HasProperty("_Size") ? m.GetFloat("_Size") : 3.f;
    // A size of 2.6 becomes 3 and 0 becomes 1. The cap of 16 bounds the search below, which visits
    // up to 33 x 33 neighbours for a pixel.
    const int r = std::clamp(static_cast<int>(std::lround(sizeProp)), 1, 16);
    const std::vector<engine::Color32>& px = src.GetPixels32();
    auto opaque = [&](int x, int y) {
        // The search passes the texture's border by up to r pixels, so this test also keeps the
        // index inside px.
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)].a >=
               128;
    };
    std::vector<engine::Color32>& out = dst.pixels32();
    for (int y = 0; y < dh; ++y) {
        for (int x = 0; x < dw; ++x) {
            // Nearest-pixel scaling: with w 100 and dw 50, x 49 reads column 98, and integer
            // division keeps sx below w. The outline's width is thus measured in source pixels,
            // not target pixels.
            const int sx = dw == w ? x : x * w / dw;
            const int sy = dh == h ? y : y * h / dh;
            bool edge = false;
            if (opaque(sx, sy)) {
                for (int dy = -r; dy <= r && !edge; ++dy)
                    for (int dx = -r; dx <= r && !edge; ++dx)
                        if (dx * dx + dy * dy <= r * r && !opaque(sx + dx, sy + dy)) edge = true;
            }
            out[static_cast<size_t>(y) * static_cast<size_t>(dw) + static_cast<size_t>(x)] =
                edge ? ink : engine::Color32{};
        }
    }
}

// The comma expression calls the void function and yields true, which makes the registration run
// as this constant is initialised.
const bool kOutlineRegistered = (RegisterOutlineShader(), true);

}  // namespace

void RegisterOutlineShader() {
    (void)kOutlineRegistered;
    // The check makes repeated calls harmless, whether from the initialiser above or from a direct
    // caller.
    if (!engine::Shader::Exists(kOutlineShader))
        engine::Shader::Register(kOutlineShader, outlinePass);
}

void SpriteOutliner::Awake() {
    cache();
}
void SpriteOutliner::OnEnable() {
    cache();
}

void SpriteOutliner::cache() {
    renderer_ = GetComponent<engine::SpriteRenderer>();
    if (!renderer_ || !renderer_->material) return;
    // The sprite's place goes into the material, so each outlined renderer gets its own copy.
    if (renderer_->material != material_) {
        material_ = std::make_shared<engine::Material>(*renderer_->material);
        renderer_->material = material_;
    }
}

void SpriteOutliner::LateUpdate() {
    // Catches a material assigned to the renderer from outside since the last frame, which then
    // gets its own copy.
    if (!renderer_ || renderer_->material != material_) cache();
    if (!renderer_ || !material_) return;
    const std::shared_ptr<engine::Sprite> sprite = renderer_->sprite;
    if (!sprite || !sprite->texture()) return;
    const engine::Rect rect = sprite->rect();
    const engine::Vector2 pivot(sprite->pivot().x * rect.width, sprite->pivot().y * rect.height);
    const bool changed =
        sprite != previousSprite || (pivot - previoutPivot).sqrMagnitude() >= 1e-10f;
    // With the flag set, a new "_Size" or a flip alone is not taken up until the sprite or its
    // pivot changes as well.
    if (UpdateOnlyOnSpriteChange && !changed) return;

    const float tw = static_cast<float>(sprite->texture()->width());
    const float th = static_cast<float>(sprite->texture()->height());
    const engine::Vector4 uvs{rect.x / tw, rect.y / th, (rect.x + rect.width) / tw,
                              (rect.y + rect.height) / th};
    const float s = material_->GetFloat("_Size");
    const float ppu = sprite->pixelsPerUnit();
    // The pivot's offset from the centre, in pixels, mirrored when flipped. With width 64, pivot
    // 16, size 3 and 100 pixels per unit, x is 2 * -16 / 100 = -0.32, or 0.32 flipped; a centred
    // pivot or size 1 gives 0.
    const float cx = renderer_->flipX ? rect.width / 2 - pivot.x : pivot.x - rect.width / 2;
    const float cy = renderer_->flipY ? rect.height / 2 - pivot.y : pivot.y - rect.height / 2;
    const engine::Vector4 correction{(s - 1) * cx / ppu, (s - 1) * cy / ppu, 0, 0};
    // Writing equal values would still mark the material changed and re-run the effect.
    auto same = [](engine::Vector4 a, engine::Vector4 b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    };
    if (!material_->HasProperty("_SpriteUVs") || !same(material_->GetVector("_SpriteUVs"), uvs))
        material_->SetVector("_SpriteUVs", uvs);
    if (!material_->HasProperty("_PivotCorrection") ||
        !same(material_->GetVector("_PivotCorrection"), correction))
        material_->SetVector("_PivotCorrection", correction);
    previousSprite = sprite;
    previoutPivot = pivot;
}

}  // namespace gameplay
