/*
 * Records drawing commands and replays them later in one go. The recording calls append to one
 * command list, with the geometry of the draws packed into two shared arrays; execute hands the
 * list to the subclass's run and then empties it, while discard empties it undrawn. The clip is
 * tracked alongside, so a new batch starts under the one the last executed batch left. The free
 * functions convert between bottom-first RGBA textures and top-first ARGB rows.
 */
#include "engine/render/render_device.h"

#include <algorithm>

#include "engine/render/texture2d.h"

namespace engine {

std::optional<DeviceRect> Intersect(const DeviceRect& a, const DeviceRect& b) {
    if (a.w <= 0 || a.h <= 0 || b.w <= 0 || b.h <= 0) return std::nullopt;
    const int x0 = std::max(a.x, b.x), x1 = std::min(a.x + a.w, b.x + b.w);
    const int y0 = std::max(a.y, b.y), y1 = std::min(a.y + a.h, b.y + b.h);
    // Edges are half-open: spans 0..10 and 10..20 give x0 = x1 = 10 and do not overlap.
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    return DeviceRect{x0, y0, x1 - x0, y1 - y0};
}

uint32_t ArgbOf(Color32 c) {
    return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}

void ToDeviceTexels(const Texture2D& t, std::vector<uint32_t>& out) {
    const int w = t.width(), h = t.height();
    out.resize(static_cast<size_t>(w) * h);
    const auto& px = t.GetPixels32();
    for (int y = 0; y < h; ++y) {
        // Flips the rows: with h = 4, device row 0 reads texture row 3.
        const Color32* src = &px[static_cast<size_t>(h - 1 - y) * w];
        uint32_t* dst = &out[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) dst[x] = ArgbOf(src[x]);
    }
}

std::vector<Color32> FromDeviceTexels(const uint32_t* rows, int w, int h, int pitch) {
    std::vector<Color32> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = rows + static_cast<size_t>(h - 1 - y) * pitch;
        Color32* dst = &out[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            const uint32_t p = src[x];
            dst[x] = Color32{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
        }
    }
    return out;
}

void RenderDevice::draw(void* handle, const std::vector<SoftVertex>& v,
                        const std::vector<int>& idx) {
    // Must be pushed before the arrays grow, as their current sizes are where this draw's data
    // will start: after a draw of 4 vertices and 6 indices, the next gets v0 = 4 and i0 = 6.
    cmds_.push_back(Cmd{Cmd::Draw,
                        handle,
                        static_cast<int>(verts_.size()),
                        static_cast<int>(v.size()),
                        static_cast<int>(idx_.size()),
                        static_cast<int>(idx.size()),
                        {},
                        0});
    verts_.insert(verts_.end(), v.begin(), v.end());
    idx_.insert(idx_.end(), idx.begin(), idx.end());
}

void RenderDevice::fill(const DeviceRect& r, uint32_t argb) {
    cmds_.push_back(Cmd{Cmd::Fill, nullptr, 0, 0, 0, 0, r, argb});
}

void RenderDevice::put(void* handle, const DeviceRect& r) {
    cmds_.push_back(Cmd{Cmd::Put, handle, 0, 0, 0, 0, r, 0});
}

void RenderDevice::clip(const DeviceRect* r) {
    cmds_.push_back(
        Cmd{r ? Cmd::Clip : Cmd::NoClip, nullptr, 0, 0, 0, 0, r ? *r : DeviceRect{}, 0});
    clipAfter_ = r ? std::optional<DeviceRect>(*r) : std::nullopt;
}

void RenderDevice::execute(const std::vector<DeviceRect>* only) {
    if (cmds_.empty()) return;
    only_ = only;
    run();
    // The list belongs to the caller, so the pointer must not outlive this call.
    only_ = nullptr;
    drew_ = true;
    clear();
    clipBefore_ = clipAfter_;
}

void RenderDevice::discard() {
    clear();
    // The dropped clip changes never took effect, so the tracked clip goes back too.
    clipAfter_ = clipBefore_;
}

void RenderDevice::clear() {
    cmds_.clear();
    verts_.clear();
    idx_.clear();
}

}  // namespace engine
