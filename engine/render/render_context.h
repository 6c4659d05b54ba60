#pragma once
// The drawing surface of one frame, shared by both backends (they differ only in where the
// pixels end up: a window, or an offscreen surface a test reads).
//
// Coordinates are screen pixels with the origin at the bottom-left and y up, like every
// screen point in the engine. Texture coordinates are normalised with (0, 0) the bottom-left
// of the texture (Texture2D keeps its bottom row first).
//
// Draws are queued and batched: consecutive quads of the same texture (or of no texture) with
// the same clip go to the device as one call (batch_queue.h). A texture is uploaded the first
// time it is drawn and again only after Texture2D::Apply() changed its version. The device
// (render_device.h) is a window's GPU renderer (gpu_device.h) or our own CPU rasteriser
// (cpu_device.h); this class is the same over both.
//
// Extra passes (the UI) register with DrawPasses; each frame, after every camera has drawn its
// sprites, the passes run in (order, registration) order with the frame's RenderContext:
//
//     int id = engine::DrawPasses::Add([](engine::RenderContext& ctx) {
//         engine::Vector2 corners[4] = {{10, 10}, {10, 110}, {110, 110}, {110, 10}};
//         engine::Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
//         ctx.DrawQuad(texture.get(), corners, uvs, engine::Color::white());
//         ctx.DrawRect({0, 0, 50, 20}, {0, 0, 0, 0.5f});
//     }, /*order=*/100);
//     ...
//     engine::DrawPasses::Remove(id);
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"
#include "engine/render/texture2d.h"

namespace engine {

struct DrawStats {
    int geometryCalls = 0;  // batches sent to the device
    int quads = 0;
    int textureUploads = 0;  // textures created or refreshed
};

class BatchQueue;
class RenderDevice;
class RenderTexture;

// A rectangle of device pixels: origin top-left, y down.
struct DeviceRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const DeviceRect&) const = default;
};

class RenderContext {
  public:
    // Draws through device (a window's GPU renderer: CreateGpuDevice) into a target of
    // width x height pixels.
    RenderContext(std::unique_ptr<RenderDevice> device, int width, int height);
    // Draws on the CPU into its own width x height ARGB buffer (headless, software windows).
    RenderContext(int width, int height);
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // corners and uvs in the order bottom-left, top-left, top-right, bottom-right (any convex
    // quad: a tilted sprite's projected corners). texture null: a flat quad of color.
    // color multiplies the texture (alpha blended).
    void DrawQuad(const Texture2D* texture, const Vector2 corners[4], const Vector2 uvs[4],
                  Color color);
    // Axis-aligned: the uvRect part of texture (whole texture: {0, 0, 1, 1}) into rect.
    void DrawTexture(const Texture2D* texture, Rect rect, Rect uvRect, Color color);
    void DrawRect(Rect rect, Color color);
    // Fills rect with color, replacing what was there (no blending).
    void Fill(Rect rect, Color color);
    // Replaces the pixels of rect with image (scaled to fit, no blending).
    void PutPixels(const Texture2D& image, Rect rect);

    // Later draws are cut to rect (screen pixels); nullopt draws everywhere. The clip of a
    // pass is reset before the next pass runs.
    void SetClipRect(std::optional<Rect> rect);
    std::optional<Rect> clipRect() const { return clip_; }

    // Sends the queued batch to the device.
    void Flush();

    // Reads back the drawn pixels of rect (screen pixels, clipped to the target), bottom row
    // first. Flushes first.
    std::vector<Color32> ReadPixels(Rect rect);

    // Later draws go into target (its size becomes this context's size) until EndTarget,
    // which reads the pixels back into it. keepContents starts from what target holds.
    bool BeginTarget(RenderTexture& target, bool keepContents);
    void EndTarget();

    const DrawStats& stats() const { return stats_; }
    void ResetStats() { stats_ = {}; }

    // Backend side.
    bool cpu() const;             // drawing on the CPU
    const uint32_t* cpuPixels();  // CPU: the ARGB frame, top row first (finishes it)
    // Everything queued is drawn (both devices hold draws back until pixels are needed).
    void Finish();
    // One frame of the loop. Its draws are held back until EndFrame, which drops them undrawn
    // when they repeat the frame drawn last exactly (the same calls with the same corners,
    // colours and clips, the same textures at the same versions, the same target size): the
    // target then still holds that picture. force draws it all the same (a window whose
    // contents were lost). True when the frame is new on the target and must be presented.
    void BeginFrame();
    bool EndFrame(bool force = false);
    // The target pixels the last EndFrame changed (device pixels, origin top-left), in a few
    // rectangles that do not overlap: what a window must copy and present. Empty when the frame
    // repeated the one shown; the whole target when it was drawn in full.
    const std::vector<DeviceRect>& frameDamage() const { return damage_; }
    // Ends the frame without drawing it (unless a read part-way drew some of it already); the
    // next frame is then drawn in full.
    void DropFrame();
    void SetTargetSize(int width, int height);  // after a resize
    uint32_t id() const { return id_; }
    void ReleaseHandle(void* handle);  // a texture died

  private:
    void* upload(const Texture2D& texture);  // the device texture, refreshed if needed
    void flushIfNot(void* texture);
    // The frame's fingerprint: every call that can change a pixel adds its arguments.
    void hashIn(uint64_t v);
    void hashIn(const Texture2D* t);
    void hashIn(const DeviceRect& r);
    // One drawing call of the frame on the screen: what it draws and the pixels it can reach.
    void record(uint64_t hash, DeviceRect bounds);
    DeviceRect cut(const DeviceRect& r) const;  // r inside the clip and the target
    // The pixels where this frame can differ from the one shown (see frameDamage).
    bool findDamage();
    static constexpr uint64_t kHashSeed = 0x6A09E667F3BCC908ull;
    static constexpr uint64_t kFillTag = 1ull << 40, kPutTag = 2ull << 40, kClipTag = 3ull << 40,
                              kNoClipTag = 4ull << 40, kTargetTag = 5ull << 40;

    std::unique_ptr<RenderDevice> device_;
    int width_;
    int height_;
    int screenWidth_ = 0, screenHeight_ = 0;  // while drawing into a target
    RenderTexture* target_ = nullptr;
    uint32_t id_;
    bool splitLarge_;  // the device draws only small triangles
    std::optional<Rect> clip_;
    uint64_t frameHash_ = kHashSeed;
    uint64_t shownHash_ = 0;
    bool haveShown_ = false;
    // Every drawing call of the frame and of the frame shown, to tell which pixels changed.
    struct Op {
        uint64_t hash;
        DeviceRect bounds;
    };
    std::vector<Op> ops_, shownOps_;
    bool unbounded_ = false;  // the frame did something whose pixels ops_ cannot bound
    bool inFrame_ = false;    // between BeginFrame and EndFrame or DropFrame
    std::optional<DeviceRect> deviceClip_;
    std::vector<DeviceRect> damage_;
    DrawStats stats_;
    std::unique_ptr<BatchQueue> queue_;
};

// Extra drawing after the cameras (UI canvases, overlays). Lower order draws first.
using DrawPass = std::function<void(RenderContext&)>;

class DrawPasses {
  public:
    static int Add(DrawPass pass, int order = 0);
    static void Remove(int id);
    static void Clear();
    static int count();
    // The frame loop's part: every pass, with the clip reset before each one.
    static void RunAll(RenderContext& ctx);
};

}  // namespace engine
