#pragma once
// Image: a sprite (or a flat colour when there is none) filling the element's rectangle, as is
// (Simple), nine-sliced so that panel and button borders keep their size (Sliced), or partly
// filled (Filled, for progress bars). RawImage: any texture with a UV rectangle.
#include <memory>

#include "engine/core/rect.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"

namespace engine {

// Border widths in sprite pixels (left, bottom, right, top) that a sliced image keeps unscaled.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
};

class Image : public Graphic, public LayoutSource {
  public:
    enum class Type { Simple = 0, Sliced = 1, Filled = 2 };
    enum class FillMethod { Horizontal = 0, Vertical = 1 };

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    SpriteBorder border;                // Sliced
    float pixelsPerUnitMultiplier = 1;  // Sliced: border pixels per canvas unit
    bool fillCenter = true;             // Sliced
    bool preserveAspect = false;        // Simple: letterbox the sprite inside the rectangle
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;     // Filled, 0..1
    bool fillOrigin = false;  // Filled: false fills from the left/bottom

    // Native size: the sprite's pixel size (a flat image has none: 0).
    float preferredWidth() const override;
    float preferredHeight() const override;
    void SetNativeSize();

  protected:
    void PopulateMesh(std::vector<UiQuad>& out) const override;
};

class RawImage : public Graphic {
  public:
    std::shared_ptr<Texture2D> texture;  // null: a flat colour
    Rect uvRect{0, 0, 1, 1};
    void SetNativeSize();

  protected:
    void PopulateMesh(std::vector<UiQuad>& out) const override;
};

}  // namespace engine
