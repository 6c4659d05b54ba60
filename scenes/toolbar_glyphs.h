#pragma once
// The toolbar's pictures, drawn in code so they stay crisp at every dpi: white line drawings on a
// clear ground, tinted by the Image that shows them, the pause button's two faces among them.
#include <memory>

#include "engine/render/sprite.h"

namespace scenes {

enum class Glyph { Shuffle, Tray, Grid, Edge, View, Theme, Hint, Fit, Undo };

// Side of a glyph's picture in pixels.
inline constexpr int kGlyphPx = 96;

// Ink coverage (0 to 1) of a glyph at (u, v) in [0, 1] across its picture (v up), with one
// pixel of soft edge at kGlyphPx.
float GlyphCoverage(Glyph g, float u, float v);
std::shared_ptr<engine::Sprite> GlyphSprite(Glyph g);

// The pause button's faces: two bars while the game runs, a play triangle while it is paused.
std::shared_ptr<engine::Sprite> PauseFace();
std::shared_ptr<engine::Sprite> PlayFace();

}  // namespace scenes
