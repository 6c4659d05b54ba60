#include "gameplay/grid_preview_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace gameplay {
namespace {

// Knobs alternate from seam to seam, the way a cut usually looks; +1 points to the right or
// down (into the higher column or row), -1 the other way. Seams across a column take the
// opposite pattern to seams across a row, so no cell gets four knobs.
int knobSide(int row, int col) {
    return (row + col) % 2 == 0 ? 1 : -1;
}

class Owners {
  public:
    Owners(int cols, int rows, float w, float h, float margin, const GridPreviewLook& look)
        : cols_(cols),
          rows_(rows),
          margin_(margin),
          cw_((w - 2 * margin) / cols),
          ch_((h - 2 * margin) / rows),
          tab_(look.tab) {
        if (tab_) {
            tw_ = tab_->width();
            th_ = tab_->height();
            // The generator keeps its mask cell between two and four knob widths.
            base_ = static_cast<float>(std::clamp(look.baseSize, 2 * tw_, 4 * tw_));
        }
    }

    // The cell that owns the point (image space, y down), -1 outside the board.
    int at(float x, float y) const {
        x -= margin_;
        y -= margin_;
        if (x < 0 || y < 0) return -1;
        const int col = static_cast<int>(x / cw_);
        const int row = static_cast<int>(y / ch_);
        if (col >= cols_ || row >= rows_) return -1;
        const int self = row * cols_ + col;
        if (!tab_) return self;
        const float along_v = y - (static_cast<float>(row) + 0.5f) * ch_;
        const float along_h = x - (static_cast<float>(col) + 0.5f) * cw_;
        const float left = x - static_cast<float>(col) * cw_;
        const float right = static_cast<float>(col + 1) * cw_ - x;
        const float top = y - static_cast<float>(row) * ch_;
        const float bottom = static_cast<float>(row + 1) * ch_ - y;
        // A neighbour's knob reaching into this cell takes the point.
        if (col > 0 && knobSide(row, col - 1) > 0 && inKnob(along_v, left, ch_, cw_))
            return self - 1;
        if (col < cols_ - 1 && knobSide(row, col) < 0 && inKnob(along_v, right, ch_, cw_))
            return self + 1;
        if (row > 0 && -knobSide(row - 1, col) > 0 && inKnob(along_h, top, cw_, ch_))
            return self - cols_;
        if (row < rows_ - 1 && -knobSide(row, col) < 0 && inKnob(along_h, bottom, cw_, ch_))
            return self + cols_;
        return self;
    }

  private:
    // along: offset from the seam's middle; depth: distance from the seam into the cell; the
    // knob is stretched with the cell, as the generator's masks are.
    bool inKnob(float along, float depth, float edgeLength, float cellDepth) const {
        const float u = along * base_ / edgeLength + static_cast<float>(tw_) / 2;
        const float v = depth * base_ / cellDepth;
        const int px = static_cast<int>(std::floor(u));
        const int py = static_cast<int>(std::floor(v));
        if (px < 0 || py < 0 || px >= tw_ || py >= th_) return false;
        const auto& p = tab_->GetPixels32();
        return p[static_cast<size_t>(py) * static_cast<size_t>(tw_) + static_cast<size_t>(px)].a >=
               128;
    }

    int cols_, rows_;
    float margin_, cw_, ch_;
    const engine::Texture2D* tab_;
    int tw_ = 0, th_ = 0;
    float base_ = 1;
};

}  // namespace

std::shared_ptr<engine::Texture2D> DrawGridPreview(int cols, int rows,
                                                   const GridPreviewLook& look) {
    const int w = look.width, h = look.height;
    if (cols <= 0 || rows <= 0 || w <= 4 || h <= 4) return nullptr;
    // Seams are found on a twice finer grid and averaged down, which smooths the knobs' curves.
    constexpr int k = 2;
    const int W = w * k, H = h * k;
    const float margin = std::ceil(look.line + 2) * k;
    const Owners owners(cols, rows, static_cast<float>(W), static_cast<float>(H), margin, look);
    std::vector<int> owner(static_cast<size_t>(W) * static_cast<size_t>(H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            owner[static_cast<size_t>(y) * W + x] =
                owners.at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    auto seam = [&](int x, int y) {
        const int o = owner[static_cast<size_t>(y) * W + x];
        if (x + 1 < W && owner[static_cast<size_t>(y) * W + x + 1] != o) return true;
        if (y + 1 < H && owner[static_cast<size_t>(y + 1) * W + x] != o) return true;
        return false;
    };
    // Distance (in fine pixels, capped) from each fine pixel to the nearest seam: two passes of
    // a chamfer transform are plenty for lines a few pixels wide.
    const float cap = 1e6f;
    std::vector<float> dist(owner.size(), cap);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (seam(x, y)) dist[static_cast<size_t>(y) * W + x] = 0;
    const float d1 = 1, d2 = 1.4142f;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float& d = dist[static_cast<size_t>(y) * W + x];
            if (x > 0) d = std::min(d, dist[static_cast<size_t>(y) * W + x - 1] + d1);
            if (y > 0) {
                d = std::min(d, dist[static_cast<size_t>(y - 1) * W + x] + d1);
                if (x > 0) d = std::min(d, dist[static_cast<size_t>(y - 1) * W + x - 1] + d2);
                if (x + 1 < W) d = std::min(d, dist[static_cast<size_t>(y - 1) * W + x + 1] + d2);
            }
        }
    for (int y = H - 1; y >= 0; --y)
        for (int x = W - 1; x >= 0; --x) {
            float& d = dist[static_cast<size_t>(y) * W + x];
            if (x + 1 < W) d = std::min(d, dist[static_cast<size_t>(y) * W + x + 1] + d1);
            if (y + 1 < H) {
                d = std::min(d, dist[static_cast<size_t>(y + 1) * W + x] + d1);
                if (x + 1 < W) d = std::min(d, dist[static_cast<size_t>(y + 1) * W + x + 1] + d2);
                if (x > 0) d = std::min(d, dist[static_cast<size_t>(y + 1) * W + x - 1] + d2);
            }
        }

    const float half = look.line * k / 2;
    const float halo = half + 1.5f * k;
    std::vector<engine::Color32> px(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float ink = 0, dark = 0;
            for (int sy = 0; sy < k; ++sy)
                for (int sx = 0; sx < k; ++sx) {
                    const float d = dist[static_cast<size_t>(y * k + sy) * W + x * k + sx];
                    ink += std::clamp(half + 0.5f - d, 0.f, 1.f);
                    dark += std::clamp(halo + 0.5f - d, 0.f, 1.f);
                }
            ink /= k * k;
            dark = dark / (k * k) * 0.45f;
            const float a = ink + dark * (1 - ink);
            const float lum = a > 0 ? ink / a : 0;
            const auto c = static_cast<uint8_t>(std::lround(lum * 250));
            // The texture's rows run bottom first; the drawing was made top first.
            px[static_cast<size_t>(h - 1 - y) * w + x] = {
                c, c, c, static_cast<uint8_t>(std::lround(a * 255))};
        }
    auto tex = std::make_shared<engine::Texture2D>(w, h);
    tex->SetPixels32(std::move(px));
    tex->Apply();
    return tex;
}

}  // namespace gameplay
