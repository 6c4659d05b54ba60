#pragma once
// Picture operations on CPU pixels (bottom row first). They never touch the GPU; the results
// are new textures, already applied.
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/texture2d.h"

namespace engine {

struct ImageOps {
    // Bilinear resampling: output pixel (x, y) samples the source at (x / targetWidth,
    // y / targetHeight), each clamped to 0..1. A target width or height below 1 logs the
    // warning "Scale is impossible! Target size should be at least 1x1" and returns the source
    // unchanged (never null for a non-null source, so a caller that replaces its picture with
    // the result keeps a usable picture).
    static std::shared_ptr<Texture2D> Scale(const std::shared_ptr<Texture2D>& source,
                                            int targetWidth, int targetHeight);

    // Turns a w x h pixel array by 90 degrees into an h x w array.
    //   counter-clockwise: (x, y) -> (h - 1 - y, x)
    //   clockwise:         (x, y) -> (y, w - 1 - x)
    static std::vector<Color> Rotate90(const std::vector<Color>& pixels, int width, int height,
                                       bool clockwise);
    static std::vector<Color32> Rotate90(const std::vector<Color32>& pixels, int width, int height,
                                         bool clockwise);
    static std::shared_ptr<Texture2D> Rotate90(const Texture2D& source, bool clockwise);

    // Nearest-neighbour resize: output (x, y) takes source (x * w / newW, y * h / newH), integer
    // divisions. Sizes below 1 become 1.
    static std::shared_ptr<Texture2D> ResizeNearest(const Texture2D& source, int newWidth,
                                                    int newHeight);

    // Each factor x factor block averaged into one pixel (the blocks at the right and top edges
    // average what lies inside), for a picture shown far smaller than it is: what a sampler
    // would alias, the average keeps. A factor below 2 gives a copy. Safe on any thread.
    static std::shared_ptr<Texture2D> ShrinkBy(const Texture2D& source, int factor);

    // The w x h block whose bottom-left pixel is (x, y), clipped to the source; null when
    // nothing of it lies inside the source.
    static std::shared_ptr<Texture2D> Crop(const Texture2D& source, int x, int y, int width,
                                           int height);

    static std::shared_ptr<Texture2D> Copy(const Texture2D& source);
};

}  // namespace engine
