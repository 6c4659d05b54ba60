#include "engine/render/cpu_device.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/worker_pool.h"
#include "engine/render/render_texture.h"
#include "engine/render/soft_raster.h"
#include "engine/render/texture2d.h"

namespace engine {

namespace {

// Draws on the CPU, split into bands of rows that threads draw at once: every band walks all
// commands in order, so the result is the same as drawing them one by one.
class CpuDevice final : public RenderDevice {
  public:
    CpuDevice(int w, int h) { resize(w, h); }
    bool cpu() const override { return true; }
    void resize(int w, int h) override {
        discard();
        forgetClip();
        screen_.assign(static_cast<size_t>(w) * h, 0xFF000000u);
        w_ = w;
        h_ = h;
        setTarget(screen_.data(), w, h);
    }
    const uint32_t* pixels() const override { return screen_.data(); }
    bool keepsFrame() const override { return true; }

    // The device keeps no pixels of its own: a draw samples the texture's buffer when it runs.
    // Recorded draws then see the pixels as they are when the frame is drawn, not as they
    // were when recorded; nothing changes a texture between the two (a read or a change of
    // target draws what is recorded first), and the buffer is looked up afresh each time, so a
    // texture resized or given a new buffer is never read through a stale pointer.
    void* upload(void* handle, const Texture2D& t, std::string&) override {
        if (handle) return handle;
        auto owned = std::make_unique<Source>();
        Source* tex = owned.get();
        tex->texture = &t;
        textures_[tex] = std::move(owned);
        return tex;
    }
    void setFilter(void* handle, const Texture2D& t) override {
        auto* tex = static_cast<Source*>(handle);
        const bool bilinear = t.filterMode != FilterMode::Point;
        const bool repeat = t.wrapMode == TextureWrapMode::Repeat;
        if (tex->bilinear == bilinear && tex->repeat == repeat) return;
        execute();  // what is recorded draws with the filter it was recorded with
        tex->bilinear = bilinear;
        tex->repeat = repeat;
    }
    // Textures still alive when the device goes are freed with it (their handles then belong
    // to a dead context and are never used again). A texture going away frees its handle
    // first, so recorded draws never outlive the pixels they read.
    void destroy(void* handle) override {
        execute();
        textures_.erase(static_cast<Source*>(handle));
    }
    bool read(const DeviceRect& r, std::vector<uint32_t>& out) override {
        execute();
        out.resize(static_cast<size_t>(r.w) * r.h);
        for (int y = 0; y < r.h; ++y)
            std::copy_n(target_px_ + static_cast<size_t>(r.y + y) * tw_ + r.x, r.w,
                        out.begin() + static_cast<ptrdiff_t>(y) * r.w);
        return true;
    }
    bool beginTarget(RenderTexture& rt, bool keep) override {
        execute();
        if (keep)
            ToDeviceTexels(*rt.texture(), target_);
        else
            target_.assign(static_cast<size_t>(rt.width()) * rt.height(), 0);
        setTarget(target_.data(), rt.width(), rt.height());
        return true;
    }
    void endTarget() override {
        execute();
        setTarget(screen_.data(), w_, h_);
    }

  private:
    struct Source {
        const Texture2D* texture = nullptr;
        bool bilinear = true;
        bool repeat = false;
        // Empty when the buffer does not hold width x height pixels (changed behind the
        // texture's back): nothing is drawn from it then.
        SoftTexture view() const {
            SoftTexture v;
            const std::vector<Color32>& px = texture->GetPixels32();
            const int w = texture->width(), h = texture->height();
            if (w > 0 && h > 0 && px.size() == static_cast<size_t>(w) * static_cast<size_t>(h)) {
                v.pixels = px.data();
                v.width = w;
                v.height = h;
            }
            v.bilinear = bilinear;
            v.repeat = repeat;
            return v;
        }
    };

    void setTarget(uint32_t* px, int w, int h) {
        target_px_ = px;
        tw_ = w;
        th_ = h;
    }

    // Runs the commands inside area (a band of rows, a changed rectangle): the raster computes
    // every pixel the same whatever the clip, so pieces drawn apart join seamlessly.
    void runArea(const DeviceRect& area) const {
        SoftRaster r;
        r.SetTarget(target_px_, tw_, th_, tw_);
        DeviceRect clip = clipBefore_.value_or(DeviceRect{0, 0, tw_, th_});
        auto applyClip = [&] {
            const DeviceRect c = Intersect(clip, area).value_or(DeviceRect{});
            r.SetClip(c.x, c.y, c.x + c.w, c.y + c.h);
        };
        applyClip();
        for (const Cmd& c : cmds_) {
            SoftTexture tex;
            if (c.tex) tex = static_cast<const Source*>(c.tex)->view();
            switch (c.kind) {
                case Cmd::Draw:
                    if (c.tex && !tex.pixels) break;
                    r.DrawTriangles(verts_.data() + c.v0, idx_.data() + c.i0, c.count,
                                    c.tex ? &tex : nullptr);
                    break;
                case Cmd::Fill:
                    r.Fill(c.rect.x, c.rect.y, c.rect.x + c.rect.w, c.rect.y + c.rect.h, c.argb);
                    break;
                case Cmd::Put:
                    if (tex.pixels)
                        r.Put(tex, c.rect.x, c.rect.y, c.rect.x + c.rect.w, c.rect.y + c.rect.h);
                    break;
                case Cmd::Clip:
                    clip = c.rect;
                    applyClip();
                    break;
                case Cmd::NoClip:
                    clip = DeviceRect{0, 0, tw_, th_};
                    applyClip();
                    break;
            }
        }
    }

    void run() override {
        const DeviceRect whole{0, 0, tw_, th_};
        std::vector<DeviceRect> areas;
        if (only_) {
            for (const DeviceRect& r : *only_)
                if (auto in = Intersect(r, whole)) areas.push_back(*in);
        } else {
            areas.push_back(whole);
        }
        // Work split by pixels, not by calls: a frame of a few large quads (a tray full of
        // pieces over the board) costs as much per pixel as one of many small ones. Bands of at
        // least kBandPixels and 16 rows; a small area (a dragged piece) stays on this thread.
        constexpr int64_t kBandPixels = 256 * 1024;
        const int64_t hw = WorkerPool::Shared().concurrency();
        std::vector<DeviceRect> bands;
        for (const DeviceRect& a : areas) {
            const int64_t px = static_cast<int64_t>(a.w) * a.h;
            const int n = static_cast<int>(
                std::max<int64_t>(1, std::min<int64_t>({hw, a.h / 16, px / kBandPixels, 16})));
            for (int b = 0; b < n; ++b) {
                const int y0 = a.y + static_cast<int>(static_cast<int64_t>(a.h) * b / n);
                const int y1 = a.y + static_cast<int>(static_cast<int64_t>(a.h) * (b + 1) / n);
                bands.push_back(DeviceRect{a.x, y0, a.w, y1 - y0});
            }
        }
        if (bands.size() <= 1) {
            for (const DeviceRect& b : bands) runArea(b);
        } else {
            // The process's pool, started once: a band a range, this thread drawing bands too.
            WorkerPool::Shared().ParallelFor(bands.size(), 1, [&](size_t begin, size_t end) {
                for (size_t b = begin; b < end; ++b) runArea(bands[b]);
            });
        }
    }

    std::map<Source*, std::unique_ptr<Source>> textures_;
    std::vector<uint32_t> screen_;
    std::vector<uint32_t> target_;
    int w_ = 0, h_ = 0;
    uint32_t* target_px_ = nullptr;
    int tw_ = 0, th_ = 0;
};

}  // namespace

std::unique_ptr<RenderDevice> CreateCpuDevice(int width, int height) {
    return std::make_unique<CpuDevice>(width, height);
}

}  // namespace engine
