#pragma once
// The three tab pictures of the pieces, drawn as anti-aliased alpha shapes. The knob points up
// and its bottom row joins the piece; the picture is kKnobWidth along the edge and kKnobHeight
// deep, so the default cell of 200 mask pixels lies within 2W..4W and a knob never reaches the
// knob of a neighbouring side (H <= W / 2).
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

enum class KnobShape { Smooth = 0, Square = 1, Arrow = 2 };

inline constexpr int kKnobWidth = 96;
inline constexpr int kKnobHeight = 48;

struct KnobPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;  // row-major, bottom row first
};

KnobPicture DrawKnob(KnobShape shape);
// "smooth", "square" or "arrow": the file name without ".png" under resources/knobs.
std::string KnobName(KnobShape shape);

}  // namespace tools
