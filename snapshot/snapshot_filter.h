#pragma once
// The filters of snapshot mode. Each one owns its material (two filters on the same shader never
// share parameters) and draws a source image into a destination of the same size; temporary
// images come from the engine's pool and go back before OnRenderImage returns, so nothing lives
// on from one frame to the next.
//
//   SnapshotFilter
//     BaseFilter          src -> dst through the material (every pass)
//       CRTFilter         its PixelFilter first, then the screen look
//     BlurFilter          pass 0 horizontal, pass 1 vertical ("_KernelSize" 21)
//       BloomFilter       threshold, horizontal, vertical, add to "_SrcTex" ("_Spread" 5)
//         NeonFilter      its BaseFilter first (the neon look), then the bloom
//     PixelFilter         a third of the size with nearest sampling, then the palette look
#include <memory>
#include <string>

#include "engine/core/color.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture2d.h"

namespace snapshot {

struct ImageSize {
    int width = 0, height = 0;
    bool operator==(const ImageSize&) const = default;
};

class SnapshotFilter {
  public:
    SnapshotFilter(std::string name, engine::Color color, const std::string& shader);
    virtual ~SnapshotFilter() = default;
    SnapshotFilter(const SnapshotFilter&) = delete;
    SnapshotFilter& operator=(const SnapshotFilter&) = delete;

    virtual void OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) = 0;

    [[nodiscard]] const std::string& GetName() const { return name; }
    [[nodiscard]] engine::Color GetColor() const { return color; }

    // A picture of its own through this filter (the import screen's previews): a new texture
    // of the picture's size, applied; the picture is left as it was.
    [[nodiscard]] std::shared_ptr<engine::Texture2D> Apply(const engine::Texture2D& picture);

    engine::MaterialPtr mainMaterial;

  protected:
    std::string name;
    engine::Color color;
};

class BaseFilter : public SnapshotFilter {
  public:
    using SnapshotFilter::SnapshotFilter;
    void OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) override;
};

class BlurFilter : public SnapshotFilter {
  public:
    static constexpr int kKernelSize = 21;
    BlurFilter(std::string name, engine::Color color, const std::string& shader);
    void OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) override;
};

class BloomFilter : public BlurFilter {
  public:
    static constexpr float kSpread = 5;
    static constexpr int thresholdPass = 0;
    static constexpr int horizontalPass = 1;
    static constexpr int verticalPass = 2;
    static constexpr int bloomPass = 3;
    BloomFilter(std::string name, engine::Color color, const std::string& shader);
    void OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) override;
};

class NeonFilter : public BloomFilter {
  public:
    NeonFilter(std::string name, engine::Color color, const std::string& shader,
               std::unique_ptr<BaseFilter> neonFilter);
    void OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) override;
    std::unique_ptr<BaseFilter> neonFilter;
};

class PixelFilter : public SnapshotFilter {
  public:
    using SnapshotFilter::SnapshotFilter;
    void OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) override;
    // The reduced image for a source of this size: a pixelSize-th of each side, never below
    // one pixel (a picture 2 pixels wide still has a column to paint).
    [[nodiscard]] static ImageSize IntermediateSize(int width, int height);
    static constexpr int pixelSize = 3;
};

class CRTFilter : public BaseFilter {
  public:
    static constexpr float brightness = 27;
    static constexpr float contrast = 2.1f;
    CRTFilter(std::string name, engine::Color color, const std::string& shader,
              std::unique_ptr<PixelFilter> pixelFilter);
    void OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) override;
    std::unique_ptr<PixelFilter> pixelFilter;
};

}  // namespace snapshot
