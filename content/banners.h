#pragma once
// The banner row of the menu and the components that fit a picture into its frame.
//
// AdsBannerManager highlights one banner of a row: the others shrink to 0.9 and hide their
// companion objects, the chosen one grows to 1 and is drawn in front.
//
// BannerImageFill, BannerPrunaFill and BannerFill size an image element to its texture's
// proportions: filling the frame's height, its width, or covering the whole frame. BannerFill
// also saves what its frame shows as the picture of the next game. It writes a new file and
// points "Path" at it; the picture "Path" named before stays untouched, since a downloaded
// picture is shared by every category and screen that lists it.
#include <string>
#include <vector>

#include "engine/core/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace engine {
class GameObject;
class RawImage;
class RectTransform;
class Texture2D;
class Transform;
}  // namespace engine

namespace content {

class AdsBannerManager : public engine::Component {
  public:
    static constexpr float kScaleSeconds = 0.3f;
    static constexpr float kAsideScale = 0.9f;

    // The banners, children named "0", "1", ...
    engine::Ref<engine::Transform> content;
    // One per banner, shown only with its banner.
    std::vector<engine::Ref<engine::GameObject>> scripts;

    void Click(int id);
    // The highlighted banner's number; -1 before the first Click.
    int highlighted() const { return highlighted_; }

    void Start() override;

  private:
    engine::Routine clickAtEndOfFirstFrame();
    std::vector<engine::Coroutine> scaling_;
    int highlighted_ = -1;
};

// Eases `target`'s scale to s over d seconds of game time (slowing as it nears s), then sets it
// to s exactly.
engine::Routine ScaleBanner(engine::Ref<engine::Transform> target, float s, float d);

// Each frame: the image element as high as its frame, as wide as its proportions ask.
class BannerImageFill : public engine::Component {
  public:
    engine::Ref<engine::RawImage> rawImage;
    engine::Ref<engine::RectTransform> parent;
    void LateUpdate() override;
};

// Each frame: the image element as wide as its frame, as high as its proportions ask.
class BannerPrunaFill : public engine::Component {
  public:
    engine::Ref<engine::RawImage> rawImage;
    engine::Ref<engine::RectTransform> parent;
    void LateUpdate() override;
};

// Each frame: the image element covers its mask, keeping its proportions.
class BannerFill : public engine::Component {
  public:
    // The smallest picture the game keeps for a crop: narrower crops are widened to this width
    // first, then lower ones raised to this height (nearest-neighbour, proportions kept).
    static constexpr int kMinSavedWidth = 1080;
    static constexpr int kMinSavedHeight = 720;
    // Where the saved crops go, under the data directory.
    static constexpr const char* kCropFolder = "Crops";

    engine::Ref<engine::RawImage> rawImage;
    engine::Ref<engine::RectTransform> mask;

    void LateUpdate() override;

    // The part of the texture the mask shows, at least kMinSavedWidth x kMinSavedHeight, saved
    // as a PNG of its own; "Path" then names it. False (and nothing written or changed) without
    // a texture, when "Path" is not a "file://" URL of an existing file, or when the file cannot
    // be written. The image element then shows the crop at the mask's size.
    bool SaveCropedTexture();
    // The whole texture, saved the same way.
    bool SaveTexture();

    // The crop SaveCropedTexture takes of `texture` shown at `shown` size behind a mask of
    // `maskSize`, before widening: null when nothing would be left.
    static std::shared_ptr<engine::Texture2D> CropShown(const engine::Texture2D& texture,
                                                        engine::Vector2 shown,
                                                        engine::Vector2 maskSize);
    // Widened to kMinSavedWidth, then raised to kMinSavedHeight where smaller.
    static std::shared_ptr<engine::Texture2D> EnlargeForSaving(
        std::shared_ptr<engine::Texture2D> crop);

  private:
    bool save(const engine::Texture2D& texture);
};

}  // namespace content
