#pragma once
// A render target kept on the CPU: 8-bit RGBA, bottom row first, like Texture2D (its colour
// buffer is a Texture2D, so a target can be sampled, drawn as a sprite or copied out).
//
// Temporary targets come from a pool: GetTemporary hands out a free target of the same size
// (or makes one), ReleaseTemporary gives it back. Filters that run every frame take and return
// their targets within the frame, so the pool settles at the few sizes a frame needs.
#include <memory>
#include <vector>

#include "engine/render/texture2d.h"

namespace engine {

class RenderTexture : public std::enable_shared_from_this<RenderTexture> {
  public:
    RenderTexture(int width, int height);

    int width() const { return color_->width(); }
    int height() const { return color_->height(); }
    FilterMode filterMode() const { return color_->filterMode; }
    void setFilterMode(FilterMode m) { color_->filterMode = m; }

    // The colour buffer.
    const std::shared_ptr<Texture2D>& texture() const { return color_; }
    std::vector<Color32>& pixels32() { return color_->pixels32(); }
    const std::vector<Color32>& GetPixels32() const { return color_->GetPixels32(); }
    void Clear(Color c);

    // Copies the whole target into dst (resized to the target's size) and applies it.
    void ReadPixels(Texture2D& dst) const;
    // Copies a texture of the same size into this target (false when the sizes differ).
    bool WritePixels(const Texture2D& src);

    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt);
    static int pooledFreeCount();   // targets waiting in the pool
    static int pooledInUseCount();  // handed out and not yet given back
    static void ClearPool();        // drops free targets (tests, scene changes)

  private:
    std::shared_ptr<Texture2D> color_;
};

using RenderTexturePtr = std::shared_ptr<RenderTexture>;

}  // namespace engine
