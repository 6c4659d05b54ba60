#pragma once
// The CPU rasteriser behind the headless target and the window's software fallback: textured,
// colour-modulated, alpha-blended triangles into 32-bit ARGB pixels (top row first, like an
// SDL surface).
//
// Rules, so neighbouring triangles neither overlap nor leave gaps:
//   a pixel is covered when its centre lies in the triangle, left and top edges included,
//   right and bottom edges excluded; an edge shared by two triangles is computed from the
//   same two end points in the same order on both sides.
// Blending is SDL's BLEND mode: rgb = src * a + dst * (1 - a), a = a + dstA * (1 - a).
// Sampling follows the texture: nearest or bilinear, clamped or repeated.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/color.h"

namespace engine {

// A texture as Texture2D keeps it, sampled in place: 8-bit RGBA, bottom row first, no
// padding. A second copy per texture in the raster's own layout would double the memory of
// every picture on screen and cost a conversion pass per upload; the layout is bridged per
// sample instead (a row stride of -width, a red/blue swap). Texels come out as ARGB.
struct SoftTexture {
    const Color32* pixels = nullptr;  // width x height, not owned
    int width = 0, height = 0;
    bool bilinear = true;
    bool repeat = false;
    // Texel (x, y) as ARGB, y counted from the top row; x in [0, width), y in [0, height).
    uint32_t at(int x, int y) const;
};

struct SoftVertex {
    float x, y;          // device pixels, y down
    float u, v;          // normalised, v down
    uint8_t r, g, b, a;  // colour multiplied into the texel
};

class SoftRaster {
  public:
    // Draws into pixels (width x height, pitch in 32-bit words). The buffer is not owned.
    void SetTarget(uint32_t* pixels, int width, int height, int pitch);
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t* pixels() const { return pixels_; }
    int pitch() const { return pitch_; }

    // Device pixel rectangle [x0, x1) x [y0, y1); the whole target when unset.
    void SetClip(int x0, int y0, int x1, int y1);
    void ResetClip();

    // Triangles by index; each takes its colour from its first vertex. texture null: flat.
    void DrawTriangles(const SoftVertex* v, const int* indices, int indexCount,
                       const SoftTexture* texture);
    // Replaces the pixels of the rectangle (clipped) with argb.
    void Fill(int x0, int y0, int x1, int y1, uint32_t argb);
    // Copies an image over the rectangle's pixels, scaled with nearest sampling, no blending.
    void Put(const SoftTexture& image, int x0, int y0, int x1, int y1);

  private:
    void triangle(const SoftVertex& a, const SoftVertex& b, const SoftVertex& c,
                  const SoftTexture* tex);

    uint32_t* pixels_ = nullptr;
    int width_ = 0, height_ = 0, pitch_ = 0;
    int cx0_ = 0, cy0_ = 0, cx1_ = 0, cy1_ = 0;
};

}  // namespace engine
