/*
 * Turns, resamples, averages and cuts pictures held as flat pixel arrays, where pixel (x, y) sits
 * at index y * width + x. A new texture comes from one helper that carries over the source's name,
 * filter and wrap settings; its pixels are then written and Apply is called last. The source is
 * only read, but Scale hands that same source back for a target below 1x1, so its result isn't
 * always a separate texture.
 */
#include "engine/render/image_ops.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

namespace {

// Output rows are h long, so ny is multiplied by h. With w = 3, h = 2 and clockwise, the
// bottom-left pixel (0, 0) lands at (0, 2), the top-left of the 2 x 3 result.
template <class Px>
std::vector<Px> rotate(const std::vector<Px>& in, int w, int h, bool clockwise) {
    std::vector<Px> out(in.size());
    // A pixel count other than w * h yields an empty array, since the loops below would index
    // outside the input. The product is taken in size_t so that large sides don't overflow int.
    if (static_cast<size_t>(w) * static_cast<size_t>(h) != in.size()) return {};
    // The result is h wide and w high.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int nx = clockwise ? y : h - 1 - y;
            const int ny = clockwise ? w - 1 - x : x;
            out[static_cast<size_t>(ny) * h + nx] = in[static_cast<size_t>(y) * w + x];
        }
    }
    return out;
}

// Carries over settings only, not pixels: the caller has to fill those and call Apply.
std::shared_ptr<Texture2D> like(const Texture2D& src, int w, int h) {
    auto t = std::make_shared<Texture2D>(w, h);
    t->setName(src.name());
    t->filterMode = src.filterMode;
    t->wrapMode = src.wrapMode;
    return t;
}

}  // namespace

std::shared_ptr<Texture2D> ImageOps::Scale(const std::shared_ptr<Texture2D>& source,
                                           int targetWidth, int targetHeight) {
    if (targetWidth < 1 || targetHeight < 1) {
        Log::Warning("Scale is impossible! Target size should be at least 1x1");
        return source;
    }
    if (!source) return nullptr;
    auto out = like(*source, targetWidth, targetHeight);
    auto& px = out->pixels32();
    for (int y = 0; y < targetHeight; ++y) {
        // Samples at the pixel's lower edge, not its centre: a target 4 high reads v = 0, 0.25,
        // 0.5 and 0.75.
        const float v = std::clamp(static_cast<float>(y) / targetHeight, 0.f, 1.f);
        for (int x = 0; x < targetWidth; ++x) {
            const float u = std::clamp(static_cast<float>(x) / targetWidth, 0.f, 1.f);
            px[static_cast<size_t>(y) * targetWidth + x] =
                source->GetPixelBilinear(u, v).ToColor32();
        }
    }
    out->Apply();
    return out;
}

std::vector<Color> ImageOps::Rotate90(const std::vector<Color>& pixels, int width, int height,
                                      bool clockwise) {
    return rotate(pixels, width, height, clockwise);
}

std::vector<Color32> ImageOps::Rotate90(const std::vector<Color32>& pixels, int width, int height,
                                        bool clockwise) {
    return rotate(pixels, width, height, clockwise);
}

std::shared_ptr<Texture2D> ImageOps::Rotate90(const Texture2D& source, bool clockwise) {
    auto out = like(source, source.height(), source.width());
    // The texture was made with its sides swapped, so the turned array has the layout it expects.
    out->pixels32() = rotate(source.GetPixels32(), source.width(), source.height(), clockwise);
    out->Apply();
    return out;
}

std::shared_ptr<Texture2D> ImageOps::ResizeNearest(const Texture2D& source, int newWidth,
                                                   int newHeight) {
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
    auto out = like(source, newWidth, newHeight);
    // An empty source has no pixel to take, so the result keeps the pixels it was constructed
    // with.
    if (source.width() == 0 || source.height() == 0) {
        out->Apply();
        return out;
    }
    const auto& in = source.GetPixels32();
    auto& px = out->pixels32();
    for (int y = 0; y < newHeight; ++y) {
        // Multiplied before dividing, in 64 bits so the product can't overflow; y < newHeight
        // keeps sy below the source height. Going from 5 rows to 2 takes rows 0 and 2.
        const int sy = static_cast<int>(static_cast<int64_t>(y) * source.height() / newHeight);
        for (int x = 0; x < newWidth; ++x) {
            const int sx = static_cast<int>(static_cast<int64_t>(x) * source.width() / newWidth);
            px[static_cast<size_t>(y) * newWidth + x] =
                in[static_cast<size_t>(sy) * source.width() + sx];
        }
    }
    out->Apply();
    return out;
}

std::shared_ptr<Texture2D> ImageOps::ShrinkBy(const Texture2D& source, int factor) {
    const int w = source.width(), h = source.height();
    if (factor < 2 || w == 0 || h == 0) return Copy(source);
    // Rounds up so that leftover pixels get a block of their own: w = 10 with factor 4 gives 3
    // columns, covering 4, 4 and 2 pixels.
    const int ow = (w + factor - 1) / factor;
    const int oh = (h + factor - 1) / factor;
    auto out = like(source, ow, oh);
    const auto& in = source.GetPixels32();
    auto& px = out->pixels32();
    // One output row's sums at a time: the source is read once, in order.
    std::vector<uint32_t> sum(static_cast<size_t>(ow) * 4);
    for (int oy = 0; oy < oh; ++oy) {
        std::fill(sum.begin(), sum.end(), 0u);
        const int y0 = oy * factor, y1 = std::min(h, y0 + factor);
        for (int y = y0; y < y1; ++y) {
            const Color32* row = in.data() + static_cast<size_t>(y) * w;
            uint32_t* s = sum.data();
            // The inner loop moves x on by one block, clipped at w; this one only steps s to the
            // next block's four sums.
            for (int x = 0; x < w; s += 4) {
                for (const int end = std::min(w, x + factor); x < end; ++x) {
                    s[0] += row[x].r;
                    s[1] += row[x].g;
                    s[2] += row[x].b;
                    s[3] += row[x].a;
                }
            }
        }
        for (int ox = 0; ox < ow; ++ox) {
            // Counts the pixels really summed, so edge blocks aren't darkened: with w = 10 and
            // factor 4, column 2 spans 10 - 8 = 2 pixels per row.
            const auto n =
                static_cast<uint32_t>((std::min(w, (ox + 1) * factor) - ox * factor) * (y1 - y0));
            const uint32_t* s = &sum[static_cast<size_t>(ox) * 4];
            // Adding n / 2 rounds to the nearest value: for n = 4, a sum of 6 gives 2 and a sum of
            // 5 gives 1.
            auto avg = [n](uint32_t v) { return static_cast<uint8_t>((v + n / 2) / n); };
            px[static_cast<size_t>(oy) * ow + ox] =
                Color32{avg(s[0]), avg(s[1]), avg(s[2]), avg(s[3])};
        }
    }
    out->Apply();
    return out;
}

std::shared_ptr<Texture2D> ImageOps::Crop(const Texture2D& source, int x, int y, int width,
                                          int height) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The ends are measured from the x and y asked for, not from the clipped starts: x = -2 with
    // width 5 keeps columns 0 to 2.
    const int x1 = std::min(x + width, source.width()), y1 = std::min(y + height, source.height());
    if (x1 <= x0 || y1 <= y0) return nullptr;
    auto out = like(source, x1 - x0, y1 - y0);
    const auto& in = source.GetPixels32();
    auto& px = out->pixels32();
    for (int row = y0; row < y1; ++row) {
        std::copy_n(in.begin() + static_cast<ptrdiff_t>(row) * source.width() + x0, x1 - x0,
                    px.begin() + static_cast<ptrdiff_t>(row - y0) * (x1 - x0));
    }
    out->Apply();
    return out;
}

std::shared_ptr<Texture2D> ImageOps::Copy(const Texture2D& source) {
    auto out = like(source, source.width(), source.height());
    out->pixels32() = source.GetPixels32();
    out->Apply();
    return out;
}

}  // namespace engine
