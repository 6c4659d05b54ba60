#pragma once
// The shape of one jigsaw piece: its four edge codes, the opacity mask built from one tab picture
// and the geometry the generator needs to cut the piece's block out of the picture.
//
// Edge codes: 0 flat (outer border), 1 tab (knob sticks out, the mask grows by H on that side),
// -1 blank (a knob-shaped hole is cut into the cell). Masks and pixel arrays are row-major with
// the bottom row first.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"
#include "engine/render/texture2d.h"

namespace board {

class PuzzleElement {
  public:
    // _subElement is the tab picture (knob pointing up, bottom row on the piece); only its width
    // W and height H are read. _topPixels are its pixels, _leftPixels the same rotated 90 degrees
    // counter-clockwise (H wide, W high, knob pointing left).
    PuzzleElement(int _top, int _left, int _bottom, int _right, int _baseSize,
                  const engine::Texture2D& _subElement,
                  const std::vector<engine::Color32>& _topPixels,
                  const std::vector<engine::Color32>& _leftPixels);
    // The same, from the tab picture's size instead of the texture.
    PuzzleElement(int _top, int _left, int _bottom, int _right, int _baseSize, int tabWidth,
                  int tabHeight, const std::vector<engine::Color32>& _topPixels,
                  const std::vector<engine::Color32>& _leftPixels);

    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    std::shared_ptr<engine::Texture2D>
        texture;            // the finished piece picture (set by the generator)
    engine::Vector2 pivot;  // top-left corner of the cell inside `texture`
    // Four margins, not a rectangle: x left strip, y top strip, width right strip, height bottom.
    engine::Rect pixelOffset;
    int maskWidth = 0;
    int maskHeight = 0;

    // Stamps the alpha of _fill into the rectangle [_x, _width) x [_y, _height) of _mask (end
    // column and end row, exclusive, despite the names). k walks _fill from its first element
    // when invertion >= 0, else from its last, stepping by invertion. _negative >= 0 copies the
    // alpha, otherwise the cell is cut: m * (1 - a). Cells outside the mask are skipped (the
    // fill index still advances), so an oversized tab picture cannot write out of bounds.
    static void FillMask(int _x, int _y, int _width, int _height, int _rowWidth,
                         std::vector<float>& _mask, const std::vector<engine::Color32>& _fill,
                         int invertion, int _negative);

    // Multiplies the alpha of _sourcePixels (exactly _result's width x height, bottom row first)
    // by the mask, looked up nearest-neighbour at _result's size, writes them into _result and
    // uploads it. _sourcePixels is modified in place.
    void ApplyMask(std::vector<engine::Color32>& _sourcePixels, engine::Texture2D& _result) const;

    // The opacity per mask pixel; empty once released.
    const std::vector<float>& mask() const;
    bool hasMask() const { return mask_ != nullptr; }
    // Pieces of a puzzle share the mask of their code combination; the generator frees them once
    // every piece texture exists so a built puzzle holds no float buffers.
    void ShareMaskOf(const PuzzleElement& other) { mask_ = other.mask_; }
    void ReleaseMask() { mask_.reset(); }

  private:
    void build(int baseSize, int tabWidth, int tabHeight,
               const std::vector<engine::Color32>& topPixels,
               const std::vector<engine::Color32>& leftPixels);

    std::shared_ptr<const std::vector<float>> mask_;
};

// Masked alpha as the mask application writes it: the 8-bit alpha times the mask, rounded.
inline uint8_t MaskedAlpha(uint8_t alpha, float mask) {
    return static_cast<uint8_t>(static_cast<float>(alpha) * mask + 0.5f);
}

}  // namespace board
