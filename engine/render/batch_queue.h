#pragma once
// Quads on their way to the device. Consecutive quads of one device texture (or of none) collect
// here and go to the device as one draw call; RenderContext sends the batch on whenever the
// texture, the clip or anything else about the drawing changes.
#include <cstdint>
#include <vector>

#include "engine/core/vector.h"
#include "engine/render/soft_raster.h"

namespace engine {

class BatchQueue {
  public:
    // The device texture of the queued quads (null: flat colour). It stays set after Clear, so
    // the next quad of the same texture starts a batch without a flush.
    void* texture() const { return texture_; }
    void setTexture(void* texture) { texture_ = texture; }
    bool empty() const { return indices_.empty(); }
    const std::vector<SoftVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    void Clear();

    // corners in screen pixels (origin bottom-left, y up), uvs normalised from the bottom-left,
    // both in the order bottom-left, top-left, top-right, bottom-right; rgba multiplies the
    // texels. Queued as two triangles in device pixels of a target targetHeight pixels high.
    // cells > 1 cuts the quad into cells x cells smaller ones (exact for the parallelograms
    // sprites project to) and drops those wholly off a targetWidth x targetHeight target.
    void Push(const Vector2 corners[4], const Vector2 uvs[4], uint32_t rgba, int cells,
              int targetWidth, int targetHeight);

    // Cells per side that keep every triangle of a quad with a texture textureSide texels long
    // small enough for SDL's software renderer (see RenderDevice::needsSmallTriangles).
    static int CellsForSmallTriangles(const Vector2 corners[4], int textureSide);

  private:
    void pushQuad(const Vector2 corners[4], const Vector2 uvs[4], uint32_t rgba, int targetHeight);

    void* texture_ = nullptr;
    std::vector<SoftVertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine
