/*
 * Turns and crops the picture in a raw image and writes the result as PNG over the file that the
 * preference "Path" names. A turn is a coroutine: it bakes with one material, waits frame by frame
 * for the bake, puts in a rotated copy, saves it, then bakes again with the material that was
 * there before. A crop cuts the centred part that the mask covers, enlarges it to playing size,
 * shows it and saves it. Both end in writeOverPath, and both change the shown texture before that
 * write, whatever the write returns.
 */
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

}  // namespace

// ---- RotateTexture ----

std::string RotateTexture::PathFile() {
    std::string path = engine::Prefs::GetString("Path");
    // The prefix goes only when it stands at the very start; a value without it is returned
    // unchanged.
    if (path.rfind(kFilePrefix, 0) == 0) path.erase(0, std::string(kFilePrefix).size());
    return path;
}

engine::TexturePtr RotateTexture::Turned(const engine::Texture2D& source, bool clockwise) {
    return engine::ImageOps::Rotate90(source, clockwise);
}

// Takes the size before the turn and gives the frame for the turned picture, so the ratio comes
// out as h to w. The width is fixed first: 1000 x 800 gives a = 1025 and a frame of 820 x 1025. If
// that height would fall under originalHeight, the height is fixed instead: 500 x 1000 gives a =
// 410, so 1100 x 550. Either way the frame covers at least the original box.
engine::Vector2 RotateTexture::CurrentSize(float w, float h) const {
    if (w <= 0 || h <= 0)
        return {static_cast<float>(originalWidth), static_cast<float>(originalHeight)};
    const float a = w / h * static_cast<float>(originalWidth);
    if (a < static_cast<float>(originalHeight))
        return {h / w * static_cast<float>(originalHeight), static_cast<float>(originalHeight)};
    return {static_cast<float>(originalWidth), a};
}

// The mask's width in texture pixels: a 1600 pixel texture in an 800 unit frame under a 400 unit
// mask gives 800. With no usable frame the full width is returned; with no mask it is 0, which
// makes CropedImage return null.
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
    // A mask larger than the frame would ask for more pixels than the texture has; with the clamp
    // the centred rectangle below stays inside it.
    const int cw = std::clamp(CurrentWidth(texture), 0, W);
    const int ch = std::clamp(CurrentHeight(texture), 0, H);
    if (cw < 1 || ch < 1) return nullptr;
    return engine::ImageOps::Crop(texture, W / 2 - cw / 2, H / 2 - ch / 2, cw, ch);
}

engine::TexturePtr RotateTexture::ResizedForPlay(engine::TexturePtr texture) {
    if (!texture || texture->width() < 1 || texture->height() < 1) return texture;
    // Exact ratios: an integer quotient (1080 div 700 = 1) would stretch a narrow crop to
    // 1080 x its own height, visibly distorting the photo.
    if (texture->width() < 1080) {
        const long h = std::lround(static_cast<double>(texture->height()) * 1080.0 /
                                   static_cast<double>(texture->width()));
        texture = engine::ImageOps::ResizeNearest(*texture, 1080, static_cast<int>(h));
    }
    // Tests the result of the first step, so both can apply: 500 x 200 becomes 1080 x 432, then
    // 1800 x 720. This step only enlarges, so the width stays at 1080 or more.
    if (texture->height() < 720) {
        const long w = std::lround(static_cast<double>(texture->width()) * 720.0 /
                                   static_cast<double>(texture->height()));
        texture = engine::ImageOps::ResizeNearest(*texture, static_cast<int>(w), 720);
    }
    return texture;
}

bool RotateTexture::writeOverPath(const engine::Texture2D& texture) {
    // The raw preference is tested because PathFile has already dropped the prefix that tells a
    // file from a web address.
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
    // A null crop passes through ResizedForPlay, so an empty mask changes neither the screen nor
    // the file.
    engine::TexturePtr crop = ResizedForPlay(CropedImage(*rawImage->texture));
    if (!crop) return;
    // The frame takes the mask's size only after the crop was measured against the old frame.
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
    // Frames have passed since the checks at the top, so both objects may be gone by now.
    if (!baker || !rawImage) co_return;

    engine::TexturePtr shown = rawImage->texture ? rawImage->texture : baker->shown();
    if (!shown) co_return;
    width = shown->width();
    height = shown->height();
    engine::TexturePtr turned = Turned(*shown, clockwise);
    // The unturned width and height go in, as CurrentSize swaps the sides itself.
    rawImage->rectTransform()->setSizeDelta(
        CurrentSize(static_cast<float>(width), static_cast<float>(height)));
    rawImage->texture = turned;
    // Saves whatever the raw image holds, so the turned texture has to be assigned first.
    SaveTexture();
    baker->Bake(previous);
}

}  // namespace gameplay
