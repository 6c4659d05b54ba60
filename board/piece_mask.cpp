/*
 * Builds a piece's mask, one float of alpha per cell with row 0 at the bottom, and applies it to
 * pixels. Both constructors end in build, which sizes the mask from the edge codes, fills the
 * square cell with ones and has FillMask stamp a tab or a blank on each side that is not flat.
 * ApplyMask later stretches the finished mask over a texture of a different size and scales the
 * alpha of its pixels.
 */
#include "board/piece_mask.h"

#include <cassert>
#include <utility>

namespace board {

namespace {
const std::vector<float> kNoMask;
}

// Only the size of _subElement is used; the tab's alpha comes from the two pixel arrays.
PuzzleElement::PuzzleElement(int _top, int _left, int _bottom, int _right, int _baseSize,
                             const engine::Texture2D& _subElement,
                             const std::vector<engine::Color32>& _topPixels,
                             const std::vector<engine::Color32>& _leftPixels)
    : PuzzleElement(_top, _left, _bottom, _right, _baseSize, _subElement.width(),
                    _subElement.height(), _topPixels, _leftPixels) {}

PuzzleElement::PuzzleElement(int _top, int _left, int _bottom, int _right, int _baseSize,
                             int tabWidth, int tabHeight,
                             const std::vector<engine::Color32>& _topPixels,
                             const std::vector<engine::Color32>& _leftPixels)
    : top(_top), left(_left), bottom(_bottom), right(_right) {
    build(_baseSize, tabWidth, tabHeight, _topPixels, _leftPixels);
}

void PuzzleElement::build(int B, int W, int H, const std::vector<engine::Color32>& topPixels,
                          const std::vector<engine::Color32>& leftPixels) {
    // Only a tab (code 1) widens the mask; a blank is cut into the cell. pixelOffset holds four
    // margins: x left, y top, width right, height bottom. With B = 100, H = 20 and tabs at the top
    // and left only, the mask is 120 x 120, and the cell takes columns 20 to 119 and rows 0 to 99.
    maskWidth = B;
    maskHeight = B;
    pixelOffset = engine::Rect(0, 0, 0, 0);
    const float h = static_cast<float>(H);
    // The left and right strips are H wide too: the rotated tab picture is H wide.
    if (top == 1) {
        maskHeight += H;
        pixelOffset.y = h;
    }
    if (bottom == 1) {
        maskHeight += H;
        pixelOffset.height = h;
    }
    if (left == 1) {
        maskWidth += H;
        pixelOffset.x = h;
    }
    if (right == 1) {
        maskWidth += H;
        pixelOffset.width = h;
    }

    auto mask = std::make_shared<std::vector<float>>(
        static_cast<size_t>(maskWidth) * static_cast<size_t>(maskHeight), 0.f);
    const int ox = static_cast<int>(pixelOffset.x);
    const int oy = static_cast<int>(pixelOffset.y);

    // The cell itself: rows above it form the top strip, rows below it the bottom strip.
    for (int r = maskHeight - oy - B; r <= maskHeight - oy - 1; ++r) {
        float* row = mask->data() + static_cast<size_t>(r) * static_cast<size_t>(maskWidth);
        for (int c = ox; c < ox + B; ++c) row[c] = 1.f;
    }

    // Reversing a pixel array turns the picture by 180 degrees, so the two arrays serve all four
    // sides: walking backwards turns a knob pointing up into one pointing down, left into right.
    const int cx = ox + (B - W) / 2;
    // Centres the side stamps on the cell's height, as cx centres the top and bottom ones on its
    // width. The cell must already hold ones here, because a blank multiplies what it finds.
    const int ry = maskHeight - B - oy + (B - W) / 2;
    if (top != 0)
        FillMask(cx, maskHeight - H, cx + W, maskHeight, maskWidth, *mask, topPixels, top, top);
    // The step's sign is flipped against the top's: a bottom tab reads the array backwards to
    // point down, and a bottom blank reads it forwards to point up into the cell.
    if (bottom != 0) FillMask(cx, 0, cx + W, H, maskWidth, *mask, topPixels, -bottom, bottom);
    if (left != 0) FillMask(0, ry, H, ry + W, maskWidth, *mask, leftPixels, left, left);
    if (right != 0)
        FillMask(maskWidth - H, ry, maskWidth, ry + W, maskWidth, *mask, leftPixels, -right, right);
    mask_ = std::move(mask);
}

// _width and _height are the exclusive end column and row, not sizes. invertion is the step
// through _fill, 1 from the first pixel or -1 from the last, and the sign of _negative chooses
// between writing a tab and cutting a blank.
void PuzzleElement::FillMask(int _x, int _y, int _width, int _height, int _rowWidth,
                             std::vector<float>& _mask, const std::vector<engine::Color32>& _fill,
                             int invertion, int _negative) {
    if (_fill.empty() || _rowWidth <= 0) return;
    const long long fillCount = static_cast<long long>(_fill.size());
    const int rowCount = static_cast<int>(_mask.size() / static_cast<size_t>(_rowWidth));
    long long k = invertion >= 0 ? 0 : fillCount - 1;
    const int columns = _width > _x ? _width - _x : 0;
    for (int y = _y; y < _height; ++y) {
        if (y < 0 || y >= rowCount) {
            // A row outside the mask still uses up its pixels, so the later rows stay aligned with
            // the picture; the skipped columns below do the same through the loop's own step.
            k += static_cast<long long>(invertion) * columns;
            continue;
        }
        float* row = _mask.data() + static_cast<size_t>(y) * static_cast<size_t>(_rowWidth);
        for (int x = _x; x < _width; ++x, k += invertion) {
            if (x < 0 || x >= _rowWidth || k < 0 || k >= fillCount) continue;
            const float a = static_cast<float>(_fill[static_cast<size_t>(k)].a) / 255.f;
            // A tab stores the alpha, a blank keeps the remainder: alpha 51 gives 0.2 on the tab
            // and turns a cell value of 1 into 0.8, so the two facing sides add up to one.
            if (_negative >= 0)
                row[x] = a;
            else
                row[x] = row[x] * (1.f - a);
        }
    }
}

// Changes _sourcePixels in place before passing them to _result. Where asserts are compiled out, a
// missing mask or a wrong pixel count skips the masking, and the pixels are passed on as they
// came.
void PuzzleElement::ApplyMask(std::vector<engine::Color32>& _sourcePixels,
                              engine::Texture2D& _result) const {
    const int w = _result.width();
    const int h = _result.height();
    assert(_sourcePixels.size() == static_cast<size_t>(w) * static_cast<size_t>(h));
    assert(hasMask() && "ApplyMask after ReleaseMask");
    const std::vector<float>& m = mask();
    if (!m.empty() && _sourcePixels.size() == static_cast<size_t>(w) * static_cast<size_t>(h)) {
        // Nearest-neighbour lookup, rounding down: mask column mW * x / w, row mH * y / h.
        std::vector<int> column(static_cast<size_t>(w));
        // The columns are worked out once and reused for each row. For a mask 120 wide and a
        // texture 50 wide, x = 49 reads column 117; the result stays below maskWidth because x
        // stays below w.
        for (int x = 0; x < w; ++x)
            column[static_cast<size_t>(x)] =
                static_cast<int>(static_cast<long long>(maskWidth) * x / w);
        for (int y = 0; y < h; ++y) {
            const long long my = static_cast<long long>(maskHeight) * y / h;
            const float* maskRow = m.data() + my * maskWidth;
            engine::Color32* px = _sourcePixels.data() + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x)
                px[x].a = MaskedAlpha(px[x].a, maskRow[column[static_cast<size_t>(x)]]);
        }
    }
    _result.SetPixels32(_sourcePixels);
    _result.Apply();
}

const std::vector<float>& PuzzleElement::mask() const {
    // Without a mask the reference goes to a shared empty vector, so callers can test empty() and
    // need no null check.
    return mask_ ? *mask_ : kNoMask;
}

}  // namespace board
