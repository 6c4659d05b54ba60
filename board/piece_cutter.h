#pragma once
// Cutting the pieces' blocks out of the picture: the pieces' shapes from their edge codes, where
// each piece's block lies, and the one pass per piece that reads the block, applies the mask and
// fills the piece texture.
//
// Every piece looks its mask up through one picture-wide grid of mask cells: picture column p
// lies in grid column floor((p + 0.5) * cols * B / PW), and a piece's mask starts at grid column
// j * B - (left strip). Two pieces that cover the same picture pixel therefore read the same mask
// cell, and since a tab and the blank facing it are stamped from the same knob, their alphas add
// up to exactly one: assembled pieces show the picture without hairline gaps or double seams.
// (Looking the mask up relative to each piece's own truncated block, as a plain nearest-neighbour
// scale of the mask would, misses or doubles a pixel column along about one seam in three.)
#include <string>
#include <vector>

#include "board/piece_mask.h"
#include "engine/core/color.h"
#include "engine/render/texture2d.h"

namespace board {

struct EdgeCodes {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// The element of every piece, in the order of `codes`. Pieces with the same four codes share
// one mask, and the distinct masks are built side by side on several threads. False, with the
// reason in error, when memory runs out.
bool BuildElements(const std::vector<EdgeCodes>& codes, int baseSize, int tabWidth, int tabHeight,
                   const std::vector<engine::Color32>& topPixels,
                   const std::vector<engine::Color32>& leftPixels, std::vector<PuzzleElement>& grid,
                   std::string& error);

// A piece's block of picture pixels: exactly the pixels whose grid cell lies inside the piece's
// mask. x, y is its bottom-left corner (picture rows count from the bottom). Blocks of the first
// column start at x = 0, those of the top row end at the picture's top, and so on round the
// border.
struct PieceBlock {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The block of the element at grid row i (0 at the top) and column j, for a picture of
// pictureWidth x pictureHeight cut into cols x rows cells of baseSize mask pixels.
PieceBlock BlockOf(const PuzzleElement& element, int i, int j, int pictureWidth, int pictureHeight,
                   int cols, int rows, int baseSize);

// Gives every element of grid (row-major, row 0 at the top, masks present) its texture and
// pivot (the cell's top-left corner inside the texture, exact to the block's whole-pixel origin,
// so each piece's pixels sit where they were in the picture). False, with the reason in error,
// when the picture is too small to give every piece a pixel or memory runs out.
bool CutPieces(const engine::Texture2D& picture, int cols, int rows, int baseSize,
               std::vector<PuzzleElement>& grid, std::string& error);

}  // namespace board
