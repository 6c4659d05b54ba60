#pragma once
#include <memory>

#include "engine/core/rect.h"
#include "engine/core/vector.h"
#include "engine/render/texture2d.h"

namespace engine {

// A rectangle of a texture with a pivot (normalised, (0.5, 0.5) the centre) and the pixels that
// make one world unit.
class Sprite {
  public:
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect,
                                          Vector2 pivot, float pixelsPerUnit = 100.f);
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    Rect rect() const { return rect_; }
    Vector2 pivot() const { return pivot_; }  // normalised
    float pixelsPerUnit() const { return ppu_; }
    // Size in world units and the local box (pivot at the origin).
    Vector2 size() const { return {rect_.width / ppu_, rect_.height / ppu_}; }

  private:
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_{0.5f, 0.5f};
    float ppu_ = 100.f;
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace engine
