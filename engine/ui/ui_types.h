#pragma once
// Small value types shared by the widgets.
#include "engine/core/vector.h"

namespace engine {

// Where content sits inside a rectangle.
enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8
};

// Horizontal fraction 0 (left) .. 1 (right), vertical fraction 0 (top) .. 1 (bottom).
inline Vector2 AnchorFractions(TextAnchor a) {
    int i = static_cast<int>(a);
    return {(i % 3) * 0.5f, (i / 3) * 0.5f};
}

// Inner margins in canvas units.
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    constexpr int horizontal() const { return left + right; }
    constexpr int vertical() const { return top + bottom; }
};

}  // namespace engine
