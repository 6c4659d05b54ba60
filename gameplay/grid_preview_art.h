#pragma once
// The set-up screen's grid preview, drawn for the grid and the knob shape the player has chosen:
// the seams of a cols x rows board cut with the generator's own tab picture, as light lines with
// a dark edge on a clear ground, so that it reads over the chosen picture and over a plain
// backdrop alike.
#include <memory>

#include "engine/render/texture2d.h"

namespace gameplay {

struct GridPreviewLook {
    int width = 720;  // picture size in pixels
    int height = 420;
    float line = 2.2f;  // line width in pixels
    // The tab picture of the knobs (knob pointing up, its bottom row on the piece), null for
    // straight seams, and the mask cell size it was drawn for (the generator's elementBaseSize).
    const engine::Texture2D* tab = nullptr;
    int baseSize = 200;
};

// Null when the size or the grid is empty.
std::shared_ptr<engine::Texture2D> DrawGridPreview(int cols, int rows, const GridPreviewLook& look);

}  // namespace gameplay
