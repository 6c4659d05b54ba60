/*
 * Scales the banners of a row with coroutines, fits pictures to their frames in LateUpdate, and
 * writes a cropped or whole picture as a new PNG. Click is the one way to change the highlight: it
 * stops the running scalings, starts new ones and records the chosen number. The fitting
 * components share FittingOf, which yields nothing until a texture with a size is there. Saving a
 * crop runs through CropShown, EnlargeForSaving and save, which checks the preference "Path" first
 * and changes it only once the file is written.
 */
#include "content/banners.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/md5.h"
#include "engine/core/time.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "engine/render/image_ops.h"
#include "engine/render/texture2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace content {

namespace {

constexpr const char* kFileScheme = "file://";

void SetSize(engine::RectTransform* rt, engine::Vector2 size) {
    rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, size.x);
    rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, size.y);
}

// The image element and its texture's size, when both are there.
struct Fitting {
    // Null means there is nothing to fit; callers test it before they divide by w or h.
    engine::RectTransform* image = nullptr;
    float w = 0, h = 0;
};
Fitting FittingOf(const engine::Ref<engine::RawImage>& raw) {
    engine::RawImage* r = raw.get();
    if (!r || !r->texture || r->texture->width() <= 0 || r->texture->height() <= 0) return {};
    return {engine::RectTransform::Of(r->gameObject()), static_cast<float>(r->texture->width()),
            static_cast<float>(r->texture->height())};
}

}  // namespace

// ---- AdsBannerManager ----

engine::Routine ScaleBanner(engine::Ref<engine::Transform> target, float s, float d) {
    float elapsed = 0;
    while (elapsed < d) {
        // Looked up again after each wait, since the banner may be destroyed between two frames.
        engine::Transform* t = target.get();
        if (!t) co_return;
        const float current = t->localScale().x;
        if (current == s) break;
        // The fraction is taken of the distance still left, not of the whole way: at scale 1 with
        // s = 0.9 and half the time gone, the next value is 0.95. The first pass has elapsed = 0
        // and moves nothing.
        const float next = current + (s - current) * (elapsed / d);
        t->setLocalScale({next, next, 1});
        elapsed += static_cast<float>(engine::Time::deltaTime);
        co_await engine::EndOfFrame();
    }
    // The steps need not land on s, so the end value is set outright. With d at 0 or below the
    // loop is skipped and this is the whole effect.
    if (engine::Transform* t = target.get()) t->setLocalScale({s, s, 1});
}

void AdsBannerManager::Start() {
    Click(1);
    StartCoroutine(clickAtEndOfFirstFrame());
}

// Repeats the highlight once the first frame is over. A banner chosen in the meantime is kept; 1
// is used only while highlighted_ is still -1.
engine::Routine AdsBannerManager::clickAtEndOfFirstFrame() {
    co_await engine::EndOfFrame();
    Click(highlighted_ < 0 ? 1 : highlighted_);
}

void AdsBannerManager::Click(int id) {
    engine::Transform* row = content.get();
    if (!row) return;
    // Looked up by name and not by position, because SetAsLastSibling below reorders the children.
    // A number without a child returns before anything is stopped or hidden.
    engine::Transform* chosen = row->Find(std::to_string(id));
    if (!chosen) {
        engine::Log::Warning("There is no banner " + std::to_string(id) + " to highlight");
        return;
    }
    // Two quick taps must not leave an older scaling pulling against the new one.
    for (engine::Coroutine& c : scaling_) c.Stop();
    scaling_.clear();
    for (int k = 0; k < row->childCount(); ++k) {
        engine::Transform* child = row->GetChild(k);
        if (child != chosen)
            scaling_.push_back(StartCoroutine(ScaleBanner(child, kAsideScale, kScaleSeconds)));
        // Every companion with an index below the child count is hidden, the chosen one's
        // included; the one at id is shown again after the loop.
        if (k < static_cast<int>(scripts.size()))
            if (engine::GameObject* s = scripts[static_cast<size_t>(k)].get()) s->SetActive(false);
    }
    scaling_.push_back(StartCoroutine(ScaleBanner(chosen, 1, kScaleSeconds)));
    if (id >= 0 && id < static_cast<int>(scripts.size()))
        if (engine::GameObject* s = scripts[static_cast<size_t>(id)].get()) s->SetActive(true);
    // Kept out of the loop, which walks the children by index and would be upset by a change of
    // order.
    chosen->SetAsLastSibling();
    highlighted_ = id;
}

// ---- fitting ----

void BannerImageFill::LateUpdate() {
    const Fitting f = FittingOf(rawImage);
    engine::RectTransform* frame = parent.get();
    if (!f.image || !frame) return;
    // A 1600 x 1200 texture in a frame 600 high becomes 800 x 600, whatever the frame's width.
    const float fh = frame->rect().height;
    SetSize(f.image, {f.w / f.h * fh, fh});
}

void BannerPrunaFill::LateUpdate() {
    const Fitting f = FittingOf(rawImage);
    engine::RectTransform* frame = parent.get();
    if (!f.image || !frame) return;
    const float fw = frame->rect().width;
    SetSize(f.image, {fw, f.h / f.w * fw});
}

void BannerFill::LateUpdate() {
    const Fitting f = FittingOf(rawImage);
    engine::RectTransform* m = mask.get();
    if (!f.image || !m) return;
    const engine::Vector2 ms = m->rect().size();
    // Tests the height the picture would have at the mask's full width. For a 1600 x 1200 texture
    // and a 400 x 400 mask that is 300, too low, so the height decides: about 533 x 400. For an
    // 800 x 400 mask it is 600, so the width decides: 800 x 600.
    if (f.h / f.w * ms.x < ms.y)
        SetSize(f.image, {f.w / f.h * ms.y, ms.y});
    else
        SetSize(f.image, {ms.x, f.h / f.w * ms.x});
}

// ---- saving ----

std::shared_ptr<engine::Texture2D> BannerFill::CropShown(const engine::Texture2D& texture,
                                                         engine::Vector2 shown,
                                                         engine::Vector2 maskSize) {
    // Written as a negated test so that a NaN size is refused along with zero and negative ones.
    if (!(shown.x > 0 && shown.y > 0 && maskSize.x > 0 && maskSize.y > 0)) return nullptr;
    const int tw = texture.width(), th = texture.height();
    // A mask larger than the image (a frame not fitted yet) takes the whole texture.
    const int cw = std::clamp(static_cast<int>(tw / shown.x * maskSize.x), 0, tw);
    const int ch = std::clamp(static_cast<int>(th / shown.y * maskSize.y), 0, th);
    if (cw <= 0 || ch <= 0) return nullptr;
    // Centred on the texture. A texture 1600 wide, shown 800 wide behind a mask of 400, gives cw =
    // 800 and starts at 800 - 400 = 400.
    return engine::ImageOps::Crop(texture, tw / 2 - cw / 2, th / 2 - ch / 2, cw, ch);
}

// Each step scales both sides, so the second can widen the picture past its minimum: 540 x 270
// becomes 1080 x 540, then 1440 x 720.
std::shared_ptr<engine::Texture2D> BannerFill::EnlargeForSaving(
    std::shared_ptr<engine::Texture2D> crop) {
    if (!crop) return crop;
    if (crop->width() < kMinSavedWidth) {
        const long long h = static_cast<long long>(crop->height()) * kMinSavedWidth / crop->width();
        crop = engine::ImageOps::ResizeNearest(*crop, kMinSavedWidth, static_cast<int>(h));
    }
    if (crop->height() < kMinSavedHeight) {
        const long long w =
            static_cast<long long>(crop->width()) * kMinSavedHeight / crop->height();
        crop = engine::ImageOps::ResizeNearest(*crop, static_cast<int>(w), kMinSavedHeight);
    }
    return crop;
}

bool BannerFill::SaveCropedTexture() {
    engine::RawImage* raw = rawImage.get();
    engine::RectTransform* m = mask.get();
    if (!raw || !raw->texture || !m) {
        engine::Log::Warning("Nothing to save: the picture or its frame is missing");
        return false;
    }
    const engine::Vector2 shown = engine::RectTransform::Of(raw->gameObject())->rect().size();
    std::shared_ptr<engine::Texture2D> crop =
        EnlargeForSaving(CropShown(*raw->texture, shown, m->rect().size()));
    // The element is touched only after a successful save, so a failure leaves the screen as it
    // was.
    if (!crop || !save(*crop)) return false;
    raw->texture = crop;
    // The crop holds just the part that was visible; left at the former size, it would appear
    // enlarged.
    SetSize(engine::RectTransform::Of(raw->gameObject()), m->rect().size());
    return true;
}

bool BannerFill::SaveTexture() {
    engine::RawImage* raw = rawImage.get();
    if (!raw || !raw->texture) {
        engine::Log::Warning("Nothing to save: the picture is missing");
        return false;
    }
    return save(*raw->texture);
}

bool BannerFill::save(const engine::Texture2D& texture) {
    // Only a picture on this device is replaced; a web address or a vanished file is not ours
    // to stand in for.
    const std::string path = engine::Prefs::GetString("Path");
    const std::string scheme = kFileScheme;
    // rfind from position 0 can match only at the start, so this is a prefix test.
    if (path.rfind(scheme, 0) != 0 || !engine::Files::Exists(path.substr(scheme.size()))) {
        engine::Log::Warning("The picture to replace is not a file on this device: \"" + path +
                             "\"");
        return false;
    }
    const std::vector<uint8_t> png = texture.EncodeToPNG();
    if (png.empty()) {
        engine::Log::Error("The cropped picture could not be encoded");
        return false;
    }
    const std::string dir = engine::Files::persistentDataPath() + "/" + kCropFolder;
    // Named by its contents: saving the same crop twice writes one file.
    std::string name =
        engine::Md5Hex(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    const std::string file = dir + "/" + name + ".png";
    if (!engine::Files::CreateDirectory(dir) || !engine::Files::WriteAllBytes(file, png)) {
        engine::Log::Error("The cropped picture could not be written to " + file);
        return false;
    }
    engine::Log::Info("Saved the picture in " + engine::Files::persistentDataPath());
    engine::Prefs::SetString("Path", scheme + file);
    engine::Prefs::Save();
    return true;
}

}  // namespace content
