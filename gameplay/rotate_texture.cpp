#include "gameplay/rotate_texture.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/render/graphics.h"
#include "engine/render/image_ops.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "gameplay/bake_texture.h"

namespace gameplay {
namespace {

constexpr const char* kFilePrefix = "file://";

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
    const int r = std::clamp(static_cast<int>(std::lround(sizeProp)), 1, 16);
    const std::vector<engine::Color32>& px = src.GetPixels32();
    auto opaque = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)].a >=
               128;
    };
    std::vector<engine::Color32>& out = dst.pixels32();
    for (int y = 0; y < dh; ++y) {
        for (int x = 0; x < dw; ++x) {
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

const bool kOutlineRegistered = (RegisterOutlineShader(), true);

}  // namespace

void RegisterOutlineShader() {
    (void)kOutlineRegistered;
    if (!engine::Shader::Exists(kOutlineShader))
        engine::Shader::Register(kOutlineShader, outlinePass);
}

// ---- RotateTexture ----

std::string RotateTexture::PathFile() {
    std::string path = engine::Prefs::GetString("Path");
    if (path.rfind(kFilePrefix, 0) == 0) path.erase(0, std::string(kFilePrefix).size());
    return path;
}

engine::TexturePtr RotateTexture::Turned(const engine::Texture2D& source, bool clockwise) {
    return engine::ImageOps::Rotate90(source, clockwise);
}

engine::Vector2 RotateTexture::CurrentSize(float w, float h) const {
    if (w <= 0 || h <= 0)
        return {static_cast<float>(originalWidth), static_cast<float>(originalHeight)};
    const float a = w / h * static_cast<float>(originalWidth);
    if (a < static_cast<float>(originalHeight))
        return {h / w * static_cast<float>(originalHeight), static_cast<float>(originalHeight)};
    return {static_cast<float>(originalWidth), a};
}

int RotateTexture::CurrentWidth(const engine::Texture2D& texture) const {
    const engine::RectTransform* frame = rawImage ? rawImage->rectTransform() : nullptr;
    const float fw = frame ? frame->rect().width : 0.f;
    const float mw = mask ? mask->rect().width : 0.f;
    if (fw <= 0) return texture.width();
    return static_cast<int>(static_cast<float>(texture.width()) / fw * mw);
}

int RotateTexture::CurrentHeight(const engine::Texture2D& texture) const {
    const engine::RectTransform* frame = rawImage ? rawImage->rectTransform() : nullptr;
    const float fh = frame ? frame->rect().height : 0.f;
    const float mh = mask ? mask->rect().height : 0.f;
    if (fh <= 0) return texture.height();
    return static_cast<int>(static_cast<float>(texture.height()) / fh * mh);
}

engine::TexturePtr RotateTexture::CropedImage(const engine::Texture2D& texture) {
    const int W = texture.width();
    const int H = texture.height();
    const int cw = std::clamp(CurrentWidth(texture), 0, W);
    const int ch = std::clamp(CurrentHeight(texture), 0, H);
    if (cw < 1 || ch < 1) return nullptr;
    return engine::ImageOps::Crop(texture, W / 2 - cw / 2, H / 2 - ch / 2, cw, ch);
}

engine::TexturePtr RotateTexture::ResizedForPlay(engine::TexturePtr texture) {
    if (!texture || texture->width() < 1 || texture->height() < 1) return texture;
    if (texture->width() < 1080) {
        const int h = texture->height() * (1080 / texture->width());
        texture = engine::ImageOps::ResizeNearest(*texture, 1080, h);
    }
    if (texture->height() < 720) {
        const int w = texture->width() * (720 / texture->height());
        texture = engine::ImageOps::ResizeNearest(*texture, w, 720);
    }
    return texture;
}

bool RotateTexture::writeOverPath(const engine::Texture2D& texture) {
    const std::string raw = engine::Prefs::GetString("Path");
    // Only a picture on the device can be written over; a web address names no file here.
    if (raw.rfind(kFilePrefix, 0) != 0) {
        engine::Log::Warning("The picture at \"" + raw + "\" is not a file; the edit is not saved",
                             gameObject()->name());
        return false;
    }
    engine::Log::Info(engine::Files::persistentDataPath());
    // Written whole and swapped in at once, so a failed write leaves the old picture in place.
    if (!engine::Files::WriteAllBytes(PathFile(), texture.EncodeToPNG())) {
        engine::Log::Error("Cannot write the edited picture to " + PathFile(),
                           gameObject()->name());
        return false;
    }
    return true;
}

void RotateTexture::SaveTexture() {
    if (!rawImage || !rawImage->texture) return;
    writeOverPath(*rawImage->texture);
}

void RotateTexture::SaveCropedTexture() {
    if (!rawImage || !rawImage->texture) return;
    engine::TexturePtr crop = ResizedForPlay(CropedImage(*rawImage->texture));
    if (!crop) return;
    if (mask) rawImage->rectTransform()->setSizeDelta(mask->rect().size());
    rawImage->texture = crop;
    writeOverPath(*crop);
}

void RotateTexture::Rotate(bool clockwise) {
    StartCoroutine(RotateImage(clockwise));
}

engine::Routine RotateTexture::RotateImage(bool clockwise) {
    if (!baker) co_return;
    const engine::MaterialPtr previous = baker->publicShader;
    baker->Bake(material);
    while (baker && !baker->isDone) co_await engine::NextFrame{};
    if (!baker || !rawImage) co_return;

    engine::TexturePtr shown = rawImage->texture ? rawImage->texture : baker->shown();
    if (!shown) co_return;
    width = shown->width();
    height = shown->height();
    engine::TexturePtr turned = Turned(*shown, clockwise);
    rawImage->rectTransform()->setSizeDelta(
        CurrentSize(static_cast<float>(width), static_cast<float>(height)));
    rawImage->texture = turned;
    SaveTexture();
    baker->Bake(previous);
}

// ---- SpriteOutliner ----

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
    if (!renderer_ || renderer_->material != material_) cache();
    if (!renderer_ || !material_) return;
    const std::shared_ptr<engine::Sprite> sprite = renderer_->sprite;
    if (!sprite || !sprite->texture()) return;
    const engine::Rect rect = sprite->rect();
    const engine::Vector2 pivot(sprite->pivot().x * rect.width, sprite->pivot().y * rect.height);
    const bool changed =
        sprite != previousSprite || (pivot - previoutPivot).sqrMagnitude() >= 1e-10f;
    if (UpdateOnlyOnSpriteChange && !changed) return;

    const float tw = static_cast<float>(sprite->texture()->width());
    const float th = static_cast<float>(sprite->texture()->height());
    const engine::Vector4 uvs{rect.x / tw, rect.y / th, (rect.x + rect.width) / tw,
                              (rect.y + rect.height) / th};
    const float s = material_->GetFloat("_Size");
    const float ppu = sprite->pixelsPerUnit();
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
