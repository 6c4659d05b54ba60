/*
 * Runs an image through one or more material passes, keeping the steps in between in
 * TemporaryImage locals. Apply wraps a filter's OnRenderImage for a plain texture: it copies the
 * picture into a temporary and builds a new texture from the result. Filters with an inner filter
 * run that one into a temporary first and feed it to their own passes. Pass numbers and property
 * names have to agree with the shader functions, which look them up at run time.
 */
#include "snapshot/snapshot_filter.h"

#include <algorithm>
#include <utility>

#include "engine/render/graphics.h"
#include "engine/render/image_ops.h"
#include "snapshot/pixel_work.h"

namespace snapshot {

SnapshotFilter::SnapshotFilter(std::string name_, engine::Color color_, const std::string& shader)
    : mainMaterial(std::make_shared<engine::Material>(shader)),
      name(std::move(name_)),
      color(color_) {}

std::shared_ptr<engine::Texture2D> SnapshotFilter::Apply(const engine::Texture2D& picture) {
    const int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0) return engine::ImageOps::Copy(picture);
    TemporaryImage src(w, h), dst(w, h);
    src->WritePixels(picture);
    src->setFilterMode(picture.filterMode);
    OnRenderImage(*src, *dst);
    auto out = std::make_shared<engine::Texture2D>(w, h, dst->GetPixels32());
    out->filterMode = picture.filterMode;
    out->wrapMode = picture.wrapMode;
    out->Apply();
    return out;
}

void BaseFilter::OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) {
    engine::Graphics::Blit(src, dst, *mainMaterial);
}

BlurFilter::BlurFilter(std::string name_, engine::Color color_, const std::string& shader)
    : SnapshotFilter(std::move(name_), color_, shader) {
    mainMaterial->SetFloat("_KernelSize", kKernelSize);
}

void BlurFilter::OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) {
    // The vertical pass reads rows above and below each pixel, so it needs the finished horizontal
    // result in an image other than dst.
    TemporaryImage across(src.width(), src.height());
    engine::Graphics::Blit(src, *across, *mainMaterial, 0);
    engine::Graphics::Blit(*across, dst, *mainMaterial, 1);
}

BloomFilter::BloomFilter(std::string name_, engine::Color color_, const std::string& shader)
    : BlurFilter(std::move(name_), color_, shader) {
    mainMaterial->SetFloat("_Spread", kSpread);
}

void BloomFilter::OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) {
    const int w = src.width(), h = src.height();
    TemporaryImage bright(w, h), across(w, h), blurred(w, h);
    engine::Graphics::Blit(src, *bright, *mainMaterial, thresholdPass);
    engine::Graphics::Blit(*bright, *across, *mainMaterial, horizontalPass);
    engine::Graphics::Blit(*across, *blurred, *mainMaterial, verticalPass);
    // Must be set before the last blit: that pass gets the blurred glow as its source and adds it
    // to "_SrcTex", and with no such texture it writes the glow alone.
    mainMaterial->SetTexture("_SrcTex", src.texture());
    engine::Graphics::Blit(*blurred, dst, *mainMaterial, bloomPass);
    // The source is a frame's temporary: holding it would keep a pooled image alive (and its
    // pixels in memory) past the frame.
    mainMaterial->SetTexture("_SrcTex", nullptr);
}

NeonFilter::NeonFilter(std::string name_, engine::Color color_, const std::string& shader,
                       std::unique_ptr<BaseFilter> neon)
    : BloomFilter(std::move(name_), color_, shader), neonFilter(std::move(neon)) {}

void NeonFilter::OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) {
    TemporaryImage lit(src.width(), src.height());
    if (neonFilter)
        neonFilter->OnRenderImage(src, *lit);
    else
        Resample(*src.texture(), *lit);
    // The qualified call runs the base class's four passes. "_SrcTex" is then lit, so the halo is
    // added to the inner filter's result and not to the original frame.
    BloomFilter::OnRenderImage(*lit, dst);
}

ImageSize PixelFilter::IntermediateSize(int width, int height) {
    // Integer division drops the remainder: 1000 x 500 gives 333 x 166.
    return {std::max(1, width / pixelSize), std::max(1, height / pixelSize)};
}

void PixelFilter::OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) {
    const ImageSize size = IntermediateSize(src.width(), src.height());
    TemporaryImage small(size.width, size.height);
    // The palette shaders copy this mode onto their own reduced image before enlarging it, which
    // gives blocks with hard edges.
    small->setFilterMode(engine::FilterMode::Point);
    // A plain blit, by the banded resampler: the frame is large and this runs every frame.
    Resample(*src.texture(), *small);
    small->texture()->Apply();
    engine::Graphics::Blit(*small, dst, *mainMaterial);
}

CRTFilter::CRTFilter(std::string name_, engine::Color color_, const std::string& shader,
                     std::unique_ptr<PixelFilter> pixel)
    : BaseFilter(std::move(name_), color_, shader), pixelFilter(std::move(pixel)) {
    mainMaterial->SetFloat("_Brightness", brightness);
    mainMaterial->SetFloat("_Contrast", contrast);
}

void CRTFilter::OnRenderImage(engine::RenderTexture& src, engine::RenderTexture& dst) {
    // The blocks are back at frame size here, three pixels each, which matches the three-pixel
    // repeat of the screen pass's scanlines and stripes.
    TemporaryImage blocks(src.width(), src.height());
    if (pixelFilter)
        pixelFilter->OnRenderImage(src, *blocks);
    else
        Resample(*src.texture(), *blocks);
    engine::Graphics::Blit(*blocks, dst, *mainMaterial);
}

}  // namespace snapshot
