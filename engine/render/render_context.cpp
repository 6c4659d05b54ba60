#include "engine/render/render_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/batch_queue.h"
#include "engine/render/cpu_device.h"
#include "engine/render/render_device.h"
#include "engine/render/render_texture.h"

namespace engine {

namespace {

// Live contexts by id, so a texture that outlives its renderer frees nothing twice. Never
// destroyed: textures held in static pools die after every other static.
std::map<uint32_t, RenderContext*>& liveContexts() {
    static auto* live = new std::map<uint32_t, RenderContext*>();
    return *live;
}

uint32_t nextContextId() {
    static uint32_t next = 0;
    return ++next;
}

void releaseTextureHandle(void* handle, uint32_t owner) {
    auto& live = liveContexts();
    auto it = live.find(owner);
    if (it != live.end()) it->second->ReleaseHandle(handle);
}

// Screen rectangle (origin bottom-left) -> device rectangle (origin top-left), in whole pixels.
DeviceRect toDevice(Rect r, int targetHeight) {
    const int x0 = static_cast<int>(std::lround(r.x));
    const int x1 = static_cast<int>(std::lround(r.x + r.width));
    const int y0 = static_cast<int>(std::lround(targetHeight - (r.y + r.height)));
    const int y1 = static_cast<int>(std::lround(targetHeight - r.y));
    return DeviceRect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// The device pixels a quad can cover: its corners' box, widened to whole pixels and cut to the
// clip and the target. A corner that is not a number can cover anything.
DeviceRect quadBounds(const Vector2 corners[4], int width, int height,
                      const std::optional<DeviceRect>& clip) {
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, corners[i].x);
        maxX = std::max(maxX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    const DeviceRect target{0, 0, width, height};
    const DeviceRect area = clip ? Intersect(*clip, target).value_or(DeviceRect{}) : target;
    bool finite = true;
    for (float v : {minX, maxX, minY, maxY}) finite = finite && std::isfinite(v);
    if (!finite) return area;
    auto edge = [](float v, int lo, int hi) {
        return static_cast<int>(std::clamp(v, static_cast<float>(lo), static_cast<float>(hi)));
    };
    const int x0 = edge(std::floor(minX), area.x, area.x + area.w);
    const int x1 = edge(std::ceil(maxX), area.x, area.x + area.w);
    const int y0 = edge(std::floor(static_cast<float>(height) - maxY), area.y, area.y + area.h);
    const int y1 = edge(std::ceil(static_cast<float>(height) - minY), area.y, area.y + area.h);
    return DeviceRect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

uint64_t mix(uint64_t h, uint64_t v) {
    // One round of a multiply-rotate mix per word: cheap beside drawing, and any change of a
    // corner, a colour or a texture version moves the whole value.
    h ^= v * 0x9E3779B97F4A7C15ull;
    return (h << 27 | h >> 37) * 0xC2B2AE3D27D4EB4Full;
}

uint64_t mix(uint64_t h, float a, float b) {
    uint32_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return mix(h, static_cast<uint64_t>(x) << 32 | y);
}

uint64_t mix(uint64_t h, const DeviceRect& r) {
    h = mix(h,
            static_cast<uint64_t>(static_cast<uint32_t>(r.x)) << 32 | static_cast<uint32_t>(r.y));
    return mix(
        h, static_cast<uint64_t>(static_cast<uint32_t>(r.w)) << 32 | static_cast<uint32_t>(r.h));
}

uint64_t mix(uint64_t h, const Texture2D* t) {
    if (!t) return mix(h, uint64_t{0});
    h = mix(h, t->serial());
    return mix(h, t->version() << 4 | static_cast<uint64_t>(t->filterMode) << 1 |
                      (t->wrapMode == TextureWrapMode::Repeat ? 1u : 0u));
}

int64_t area(const DeviceRect& r) {
    return static_cast<int64_t>(r.w) * r.h;
}

DeviceRect unite(const DeviceRect& a, const DeviceRect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return DeviceRect{x0, y0, x1 - x0, y1 - y0};
}

// Rectangles -> a few that cover them and do not overlap: overlapping (or nearly touching)
// ones merge into their box, which costs a little area and saves a walk of the commands each.
std::vector<DeviceRect> coalesce(std::vector<DeviceRect> rects) {
    constexpr int kNear = 8;      // pixels between two rectangles still worth one walk
    constexpr size_t kMost = 12;  // beyond this the box of them all is drawn
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const DeviceRect grown{rects[i].x - kNear, rects[i].y - kNear,
                                       rects[i].w + 2 * kNear, rects[i].h + 2 * kNear};
                if (!Intersect(grown, rects[j])) continue;
                rects[i] = unite(rects[i], rects[j]);
                rects.erase(rects.begin() + static_cast<ptrdiff_t>(j));
                merged = true;
                break;
            }
        }
    }
    if (rects.size() > kMost) {
        DeviceRect box = rects[0];
        for (const DeviceRect& r : rects) box = unite(box, r);
        rects = {box};
    }
    return rects;
}

}  // namespace

RenderContext::RenderContext(std::unique_ptr<RenderDevice> device, int width, int height)
    : device_(std::move(device)),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      id_(nextContextId()),
      splitLarge_(device_->needsSmallTriangles()),
      queue_(std::make_unique<BatchQueue>()) {
    liveContexts()[id_] = this;
    Texture2D::backendRelease = &releaseTextureHandle;
}

RenderContext::RenderContext(int width, int height)
    : RenderContext(CreateCpuDevice(std::max(width, 1), std::max(height, 1)), width, height) {}

RenderContext::~RenderContext() {
    liveContexts().erase(id_);
    queue_.reset();
    // Device textures go with the device (the GPU's with their renderer, which the backend
    // destroys after this).
    device_.reset();
}

bool RenderContext::cpu() const {
    return device_->cpu();
}
const uint32_t* RenderContext::cpuPixels() {
    Finish();
    return device_->pixels();
}

void RenderContext::Finish() {
    Flush();
    device_->execute();
}

void RenderContext::BeginFrame() {
    Flush();
    device_->execute();  // whatever came before belongs to no frame
    // ... and may have changed the screen behind the frame shown's back.
    if (device_->takeDrew()) haveShown_ = false;
    ops_.clear();
    unbounded_ = false;
    inFrame_ = true;
    frameHash_ = kHashSeed;
    hashIn(static_cast<uint64_t>(width_) << 32 | static_cast<uint32_t>(height_));
}

bool RenderContext::EndFrame(bool force) {
    Flush();
    inFrame_ = false;
    // A read or a target part-way through has drawn some of the frame already: the rest must
    // follow, but a picture equal to the one shown still needs no presenting.
    const bool drewSome = device_->takeDrew();
    const bool same = haveShown_ && frameHash_ == shownHash_;
    damage_.clear();
    if (same && !force && !drewSome) {
        device_->discard();
        return false;
    }
    if (same && !force) {
        device_->execute();
    } else if (!force && !drewSome && findDamage()) {
        device_->execute(&damage_);
    } else {
        device_->execute();
        damage_.assign(1, DeviceRect{0, 0, width_, height_});
    }
    device_->takeDrew();
    shownHash_ = frameHash_;
    haveShown_ = true;
    std::swap(shownOps_, ops_);
    return !same || force;
}

bool RenderContext::findDamage() {
    if (!haveShown_ || unbounded_ || !device_->keepsFrame()) return false;
    // A pixel comes out as it was when the calls that reach it are the same calls in the same
    // order as last frame. Calls in a common subsequence of both frames keep their pixels (a
    // common prefix and suffix, then in-order matches of the rest); the pixels of every other
    // call, old or new, are drawn again.
    const size_t n = ops_.size(), m = shownOps_.size();
    size_t head = 0;
    while (head < n && head < m && ops_[head].hash == shownOps_[head].hash) ++head;
    size_t tail = 0;
    while (tail < n - head && tail < m - head &&
           ops_[n - 1 - tail].hash == shownOps_[m - 1 - tail].hash)
        ++tail;
    std::unordered_map<uint64_t, std::vector<size_t>> where;  // new calls by hash, in order
    for (size_t i = head; i < n - tail; ++i) where[ops_[i].hash].push_back(i);
    std::unordered_map<uint64_t, size_t> used;  // how many of each list are taken or passed
    std::vector<bool> kept(n, false);
    std::vector<DeviceRect> dirty;
    size_t after = head;  // matches must come in order: past the last one
    for (size_t j = head; j < m - tail; ++j) {
        const uint64_t h = shownOps_[j].hash;
        auto it = where.find(h);
        bool matched = false;
        if (it != where.end()) {
            size_t& k = used[h];
            while (k < it->second.size() && it->second[k] < after) ++k;
            if (k < it->second.size()) {
                kept[it->second[k]] = true;
                after = it->second[k] + 1;
                ++k;
                matched = true;
            }
        }
        if (!matched && shownOps_[j].bounds.w > 0 && shownOps_[j].bounds.h > 0)
            dirty.push_back(shownOps_[j].bounds);
    }
    for (size_t i = head; i < n - tail; ++i)
        if (!kept[i] && ops_[i].bounds.w > 0 && ops_[i].bounds.h > 0)
            dirty.push_back(ops_[i].bounds);
    damage_ = coalesce(std::move(dirty));
    int64_t total = 0;
    for (const DeviceRect& r : damage_) total += area(r);
    // Most of the screen: one pass over all of it is as cheap, and draws in parallel bands.
    if (total * 4 > area(DeviceRect{0, 0, width_, height_}) * 3) {
        damage_.clear();
        return false;
    }
    return true;
}

DeviceRect RenderContext::cut(const DeviceRect& r) const {
    const DeviceRect target{0, 0, width_, height_};
    const auto in =
        Intersect(r, deviceClip_ ? Intersect(*deviceClip_, target).value_or(DeviceRect{}) : target);
    return in.value_or(DeviceRect{});
}

void RenderContext::record(uint64_t hash, DeviceRect bounds) {
    hashIn(hash);
    // A target's pixels are not the screen's; draws outside a frame belong to none (BeginFrame
    // then draws the next one in full).
    if (!target_ && inFrame_) ops_.push_back(Op{hash, bounds});
}

void RenderContext::DropFrame() {
    Flush();
    inFrame_ = false;
    if (device_->takeDrew())
        device_->execute();  // half a frame must not stay on the target
    else
        device_->discard();
    device_->takeDrew();
    haveShown_ = false;
}

void RenderContext::hashIn(uint64_t v) {
    frameHash_ = mix(frameHash_, v);
}

void RenderContext::hashIn(const Texture2D* t) {
    frameHash_ = mix(frameHash_, t);
}

void RenderContext::hashIn(const DeviceRect& r) {
    frameHash_ = mix(frameHash_, r);
}

void RenderContext::SetTargetSize(int width, int height) {
    Flush();
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    device_->resize(width_, height_);
    haveShown_ = false;  // the new target holds nothing yet
    clip_.reset();
    deviceClip_.reset();
    device_->clip(nullptr);
}

void RenderContext::ReleaseHandle(void* handle) {
    if (queue_->texture() == handle) Flush();
    device_->destroy(handle);
}

void* RenderContext::upload(const Texture2D& texture) {
    auto& t = const_cast<Texture2D&>(texture);  // the cache fields are the backend's
    if (t.width() == 0 || t.height() == 0) return nullptr;
    void* handle = t.backendOwner == id_ ? t.backendHandle : nullptr;
    if (handle && t.backendVersion == t.version()) {
        device_->setFilter(handle, t);
        return handle;
    }
    if (!handle && t.backendOwner == id_ && t.backendVersion == t.version())
        return nullptr;  // failed before at this version; said so then
    if (handle && queue_->texture() == handle) Flush();  // queued quads must see the old pixels
    std::string error;
    void* fresh = device_->upload(handle, t, error);
    if (!fresh) {
        // Too large for this device, or out of memory: it is not drawn.
        Log::Error("Texture upload failed: " + error, t.name());
        t.backendHandle = nullptr;
        t.backendOwner = id_;
        t.backendVersion = t.version();
        return nullptr;
    }
    device_->setFilter(fresh, t);
    t.backendHandle = fresh;
    t.backendOwner = id_;
    t.backendVersion = t.version();
    ++stats_.textureUploads;
    return fresh;
}

void RenderContext::flushIfNot(void* texture) {
    if (queue_->texture() != texture) Flush();
    queue_->setTexture(texture);
}

void RenderContext::DrawQuad(const Texture2D* texture, const Vector2 corners[4],
                             const Vector2 uvs[4], Color color) {
    void* tex = nullptr;
    if (texture) {
        tex = upload(*texture);
        if (!tex) return;
    }
    if (color.a <= 0) return;
    flushIfNot(tex);
    const Color32 c32 = color.ToColor32();
    const uint32_t rgba =
        (uint32_t(c32.r) << 24) | (uint32_t(c32.g) << 16) | (uint32_t(c32.b) << 8) | c32.a;
    ++stats_.quads;
    uint64_t h = mix(mix(kHashSeed, texture), rgba);
    for (int i = 0; i < 4; ++i) h = mix(mix(h, corners[i].x, corners[i].y), uvs[i].x, uvs[i].y);
    const DeviceRect bounds = quadBounds(corners, width_, height_, deviceClip_);
    record(mix(h, bounds), bounds);

    // Our own CPU rasteriser has no limit on a triangle's size; SDL's software renderer has
    // (RenderDevice::needsSmallTriangles), so there large textured quads go as a grid of cells.
    const int cells = tex && splitLarge_
                          ? BatchQueue::CellsForSmallTriangles(
                                corners, std::max(texture->width(), texture->height()))
                          : 1;
    queue_->Push(corners, uvs, rgba, cells, width_, height_);
}

void RenderContext::DrawTexture(const Texture2D* texture, Rect rect, Rect uvRect, Color color) {
    const Vector2 corners[4] = {{rect.xMin(), rect.yMin()},
                                {rect.xMin(), rect.yMax()},
                                {rect.xMax(), rect.yMax()},
                                {rect.xMax(), rect.yMin()}};
    const Vector2 uvs[4] = {{uvRect.xMin(), uvRect.yMin()},
                            {uvRect.xMin(), uvRect.yMax()},
                            {uvRect.xMax(), uvRect.yMax()},
                            {uvRect.xMax(), uvRect.yMin()}};
    DrawQuad(texture, corners, uvs, color);
}

void RenderContext::DrawRect(Rect rect, Color color) {
    DrawTexture(nullptr, rect, Rect(0, 0, 1, 1), color);
}

void RenderContext::Fill(Rect rect, Color color) {
    Flush();
    const DeviceRect r = toDevice(rect, height_);
    const uint32_t argb = ArgbOf(color.ToColor32());
    const DeviceRect bounds = cut(r);
    record(mix(mix(mix(kHashSeed, kFillTag ^ argb), r), bounds), bounds);
    device_->fill(r, argb);
}

void RenderContext::PutPixels(const Texture2D& image, Rect rect) {
    void* tex = upload(image);
    if (!tex) return;
    Flush();
    const DeviceRect r = toDevice(rect, height_);
    const DeviceRect bounds = cut(r);
    record(mix(mix(mix(mix(kHashSeed, kPutTag), &image), r), bounds), bounds);
    device_->put(tex, r);
}

void RenderContext::SetClipRect(std::optional<Rect> rect) {
    Flush();
    clip_ = rect;
    if (rect) {
        const DeviceRect r = toDevice(*rect, height_);
        hashIn(kClipTag);
        hashIn(r);
        deviceClip_ = r;
        device_->clip(&r);
    } else {
        hashIn(kNoClipTag);
        deviceClip_.reset();
        device_->clip(nullptr);
    }
}

void RenderContext::Flush() {
    if (queue_->empty()) return;
    device_->draw(queue_->texture(), queue_->vertices(), queue_->indices());
    ++stats_.geometryCalls;
    queue_->Clear();
}

std::vector<Color32> RenderContext::ReadPixels(Rect rect) {
    Flush();
    const std::optional<DeviceRect> clipped =
        Intersect(toDevice(rect, height_), DeviceRect{0, 0, width_, height_});
    if (!clipped) return {};
    std::vector<uint32_t> raw;
    if (!device_->read(*clipped, raw)) return {};
    return FromDeviceTexels(raw.data(), clipped->w, clipped->h, clipped->w);
}

bool RenderContext::BeginTarget(RenderTexture& target, bool keepContents) {
    if (target_) return false;  // one target at a time
    Flush();
    if (!device_->beginTarget(target, keepContents)) return false;
    target_ = &target;
    hashIn(kTargetTag);
    hashIn(target.texture().get());
    unbounded_ = true;  // its pixels come back to the screen through reads and uploads
    screenWidth_ = width_;
    screenHeight_ = height_;
    width_ = target.width();
    height_ = target.height();
    clip_.reset();
    deviceClip_.reset();
    device_->clip(nullptr);
    return true;
}

void RenderContext::EndTarget() {
    if (!target_) return;
    auto px = ReadPixels(Rect(0, 0, static_cast<float>(width_), static_cast<float>(height_)));
    if (px.size() == target_->pixels32().size()) target_->pixels32() = std::move(px);
    target_->texture()->Apply();
    hashIn(kTargetTag);
    device_->endTarget();
    target_ = nullptr;
    width_ = screenWidth_;
    height_ = screenHeight_;
    clip_.reset();
    deviceClip_.reset();
    device_->clip(nullptr);
}

// ---------------------------------------------------------------------------------------------

namespace {

struct PassEntry {
    int id;
    int order;
    DrawPass fn;
};

std::vector<PassEntry>& passes() {
    static std::vector<PassEntry> list;
    return list;
}

}  // namespace

int DrawPasses::Add(DrawPass pass, int order) {
    static int nextId = 0;
    auto& list = passes();
    PassEntry e{++nextId, order, std::move(pass)};
    // Stable: equal orders keep their registration order.
    auto at = std::upper_bound(list.begin(), list.end(), order,
                               [](int o, const PassEntry& p) { return o < p.order; });
    list.insert(at, std::move(e));
    return nextId;
}

void DrawPasses::Remove(int id) {
    std::erase_if(passes(), [id](const PassEntry& p) { return p.id == id; });
}

void DrawPasses::Clear() {
    passes().clear();
}

int DrawPasses::count() {
    return static_cast<int>(passes().size());
}

void DrawPasses::RunAll(RenderContext& ctx) {
    // A pass may add or remove passes; they take effect from the next frame.
    const std::vector<PassEntry> snapshot = passes();
    for (const PassEntry& p : snapshot) {
        ctx.SetClipRect(std::nullopt);
        if (p.fn) p.fn(ctx);
        ctx.Flush();
    }
    ctx.SetClipRect(std::nullopt);
}

}  // namespace engine
