#pragma once
// What RenderContext draws through: a window's GPU renderer (gpu_device.h) or our own CPU
// rasteriser (cpu_device.h). Handles are the device's own textures; rectangles and vertices are
// device pixels, origin top-left, y down.
//
// A device records what it is told to draw and draws it only when the pixels are needed (a read,
// a change of target, a texture about to change, the end of the frame). A frame that turns out
// to repeat the one on screen is then dropped before any of it costs a pixel.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/render_context.h"
#include "engine/render/soft_raster.h"

namespace engine {

class RenderTexture;
class Texture2D;

// The overlap of a and b; nullopt when either is empty or they do not overlap.
std::optional<DeviceRect> Intersect(const DeviceRect& a, const DeviceRect& b);

// Bottom row first RGBA -> top row first ARGB, the layout both devices draw from.
void ToDeviceTexels(const Texture2D& t, std::vector<uint32_t>& out);
// Top row first ARGB rows (pitch in pixels) -> bottom row first RGBA.
std::vector<Color32> FromDeviceTexels(const uint32_t* rows, int w, int h, int pitch);
uint32_t ArgbOf(Color32 c);

class RenderDevice {
  public:
    struct Cmd {
        enum Kind { Draw, Fill, Put, Clip, NoClip } kind;
        void* tex;
        int v0, vcount;   // Draw: vertex range
        int i0, count;    // Draw: index range; indices count from v0
        DeviceRect rect;  // Fill, Put, Clip
        uint32_t argb;    // Fill
    };

    virtual ~RenderDevice() = default;
    virtual bool cpu() const = 0;
    // SDL's own software renderer overflows on large textured triangles: the caller cuts them.
    virtual bool needsSmallTriangles() const { return false; }
    // Makes or refreshes the device texture for t; returns null (and says why) when it cannot.
    virtual void* upload(void* handle, const Texture2D& t, std::string& error) = 0;
    virtual void setFilter(void* handle, const Texture2D& t) = 0;
    virtual void destroy(void* handle) = 0;
    // Top row first ARGB of r (already inside the target).
    virtual bool read(const DeviceRect& r, std::vector<uint32_t>& out) = 0;
    virtual bool beginTarget(RenderTexture& rt, bool keep) = 0;
    virtual void endTarget() = 0;
    virtual void resize(int, int) {}
    virtual const uint32_t* pixels() const { return nullptr; }
    // Whether the screen still holds the last frame when the next one starts, so a frame may
    // redraw only the pixels that changed (a window's GPU back buffer is gone after presenting).
    virtual bool keepsFrame() const { return false; }

    void draw(void* handle, const std::vector<SoftVertex>& v, const std::vector<int>& idx);
    void fill(const DeviceRect& r, uint32_t argb);
    void put(void* handle, const DeviceRect& r);
    void clip(const DeviceRect* r);

    // Draws everything recorded; with only, just the pixels inside those rectangles (the rest
    // of the screen already holds what the commands would draw there).
    void execute(const std::vector<DeviceRect>* only = nullptr);
    // Forgets everything recorded, undrawn.
    void discard();
    // Whether recorded commands were drawn since the last call.
    bool takeDrew() { return std::exchange(drew_, false); }

  protected:
    // Draws cmds_ in order, inside only_ when it is set.
    virtual void run() = 0;
    const std::vector<DeviceRect>* only_ = nullptr;
    std::vector<Cmd> cmds_;
    std::vector<SoftVertex> verts_;
    std::vector<int> idx_;
    // The clip in force before the first recorded command. Drawing is cut into runs (a read,
    // a texture about to change): a run goes on with the clip the one before it left.
    std::optional<DeviceRect> clipBefore_;

    void clear();
    void forgetClip() { clipBefore_ = clipAfter_ = std::nullopt; }

  private:
    std::optional<DeviceRect> clipAfter_;  // ... and after the last one
    bool drew_ = false;
};

}  // namespace engine
