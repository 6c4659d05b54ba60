#include "engine/platform/render_context.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "engine/core/log.h"
#include "engine/platform/soft_raster.h"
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
SDL_Rect toDevice(Rect r, int targetHeight) {
    const int x0 = static_cast<int>(std::lround(r.x));
    const int x1 = static_cast<int>(std::lround(r.x + r.width));
    const int y0 = static_cast<int>(std::lround(targetHeight - (r.y + r.height)));
    const int y1 = static_cast<int>(std::lround(targetHeight - r.y));
    return SDL_Rect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

uint32_t argbOf(Color32 c) {
    return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}

// Bottom row first RGBA -> top row first ARGB, the layout both devices draw from.
void toDeviceTexels(const Texture2D& t, std::vector<uint32_t>& out) {
    const int w = t.width(), h = t.height();
    out.resize(static_cast<size_t>(w) * h);
    const auto& px = t.GetPixels32();
    for (int y = 0; y < h; ++y) {
        const Color32* src = &px[static_cast<size_t>(h - 1 - y) * w];
        uint32_t* dst = &out[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) dst[x] = argbOf(src[x]);
    }
}

// Top row first ARGB rows -> bottom row first RGBA.
std::vector<Color32> fromDevice(const uint32_t* rows, int w, int h, int pitch) {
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

}  // namespace

// ---------------------------------------------------------------------------------------------
// The two devices. Handles are SDL_Texture* or SoftTexture*; rectangles are device pixels.
//
// Both record what they are told to draw and draw it only when the pixels are needed (a read,
// a change of target, a texture about to change, the end of the frame). A frame that turns out
// to repeat the one on screen is then dropped before any of it costs a pixel.

struct RenderContext::Device {
    struct Cmd {
        enum Kind { Draw, Fill, Put, Clip, NoClip } kind;
        void* tex;
        int v0, vcount;  // Draw: vertex range
        int i0, count;   // Draw: index range; indices count from v0
        SDL_Rect rect;   // Fill, Put, Clip
        uint32_t argb;   // Fill
    };

    virtual ~Device() = default;
    virtual bool cpu() const = 0;
    // Makes or refreshes the device texture for t; returns null when it cannot.
    virtual void* upload(void* handle, const Texture2D& t, std::string& error) = 0;
    virtual void setFilter(void* handle, const Texture2D& t) = 0;
    virtual void destroy(void* handle) = 0;
    // Top row first ARGB of r (already inside the target).
    virtual bool read(const SDL_Rect& r, std::vector<uint32_t>& out) = 0;
    virtual bool beginTarget(RenderTexture& rt, bool keep) = 0;
    virtual void endTarget() = 0;
    virtual void resize(int, int) {}
    virtual const uint32_t* pixels() const { return nullptr; }

    void draw(void* handle, const std::vector<SoftVertex>& v, const std::vector<int>& idx) {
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
    void fill(const SDL_Rect& r, uint32_t argb) {
        cmds_.push_back(Cmd{Cmd::Fill, nullptr, 0, 0, 0, 0, r, argb});
    }
    void put(void* handle, const SDL_Rect& r) {
        cmds_.push_back(Cmd{Cmd::Put, handle, 0, 0, 0, 0, r, 0});
    }
    void clip(const SDL_Rect* r) {
        cmds_.push_back(
            Cmd{r ? Cmd::Clip : Cmd::NoClip, nullptr, 0, 0, 0, 0, r ? *r : SDL_Rect{}, 0});
        clipAfter_ = r ? std::optional<SDL_Rect>(*r) : std::nullopt;
    }

    // Draws everything recorded.
    void execute() {
        if (cmds_.empty()) return;
        run();
        drew_ = true;
        clear();
        clipBefore_ = clipAfter_;
    }
    // Forgets everything recorded, undrawn.
    void discard() {
        clear();
        clipAfter_ = clipBefore_;
    }
    // Whether recorded commands were drawn since the last call.
    bool takeDrew() { return std::exchange(drew_, false); }

  protected:
    virtual void run() = 0;  // draws cmds_ in order
    std::vector<Cmd> cmds_;
    std::vector<SoftVertex> verts_;
    std::vector<int> idx_;
    // The clip in force before the first recorded command. Drawing is cut into runs (a read,
    // a texture about to change): a run goes on with the clip the one before it left.
    std::optional<SDL_Rect> clipBefore_;

    void clear() {
        cmds_.clear();
        verts_.clear();
        idx_.clear();
    }
    void forgetClip() { clipBefore_ = clipAfter_ = std::nullopt; }

  private:
    std::optional<SDL_Rect> clipAfter_;  // ... and after the last one
    bool drew_ = false;
};

namespace {

class SdlDevice final : public RenderContext::Device {
  public:
    explicit SdlDevice(SDL_Renderer* r) : r_(r) {
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    }
    ~SdlDevice() override {
        for (auto& [key, e] : targets_) SDL_DestroyTexture(e.texture);
    }
    bool cpu() const override { return false; }

    void* upload(void* handle, const Texture2D& t, std::string& error) override {
        auto* tex = static_cast<SDL_Texture*>(handle);
        if (tex) {
            execute();  // recorded draws must see the old texels
            int tw = 0, th = 0;
            SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
            if (tw != t.width() || th != t.height()) {
                SDL_DestroyTexture(tex);
                tex = nullptr;
            }
        }
        if (!tex) {
            tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                    t.width(), t.height());
            if (!tex) {
                error = SDL_GetError();
                return nullptr;
            }
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        }
        toDeviceTexels(t, scratch_);
        SDL_UpdateTexture(tex, nullptr, scratch_.data(), t.width() * 4);
        return tex;
    }
    void setFilter(void* handle, const Texture2D& t) override {
        auto* tex = static_cast<SDL_Texture*>(handle);
        const SDL_ScaleMode want =
            t.filterMode == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
        SDL_ScaleMode now = SDL_ScaleModeNearest;
        // Set only on a change: a renderer may flush its queued draws on every state call.
        if (SDL_GetTextureScaleMode(tex, &now) != 0 || now != want) {
            execute();
            SDL_SetTextureScaleMode(tex, want);
        }
    }
    void destroy(void* handle) override {
        execute();
        SDL_DestroyTexture(static_cast<SDL_Texture*>(handle));
    }

    bool read(const SDL_Rect& r, std::vector<uint32_t>& out) override {
        execute();
        out.resize(static_cast<size_t>(r.w) * r.h);
        if (SDL_RenderReadPixels(r_, &r, SDL_PIXELFORMAT_ARGB8888, out.data(), r.w * 4) == 0)
            return true;
        Log::Error(std::string("Reading the screen failed: ") + SDL_GetError());
        return false;
    }

    bool beginTarget(RenderTexture& rt, bool keep) override {
        execute();
        for (auto it = targets_.begin(); it != targets_.end();) {
            if (it->second.rt.expired() || it->second.w != it->first->width() ||
                it->second.h != it->first->height()) {
                SDL_DestroyTexture(it->second.texture);
                it = targets_.erase(it);
            } else {
                ++it;
            }
        }
        auto it = targets_.find(&rt);
        SDL_Texture* t = it != targets_.end() ? it->second.texture : nullptr;
        if (!t) {
            t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  rt.width(), rt.height());
            if (!t) return false;
            targets_[&rt] = Target{rt.weak_from_this(), t, rt.width(), rt.height()};
        }
        if (SDL_SetRenderTarget(r_, t) != 0) return false;
        if (keep) {
            std::string error;
            toDeviceTexels(*rt.texture(), scratch_);
            SDL_Texture* old = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STATIC, rt.width(), rt.height());
            if (old) {
                SDL_UpdateTexture(old, nullptr, scratch_.data(), rt.width() * 4);
                SDL_RenderCopy(r_, old, nullptr, nullptr);
                SDL_DestroyTexture(old);
            }
        }
        return true;
    }
    void endTarget() override {
        execute();
        SDL_SetRenderTarget(r_, nullptr);
    }

  private:
    void run() override {
        for (const Cmd& c : cmds_) {
            auto* tex = static_cast<SDL_Texture*>(c.tex);
            switch (c.kind) {
                case Cmd::Draw: {
                    sdlVerts_.resize(static_cast<size_t>(c.vcount));
                    for (int i = 0; i < c.vcount; ++i) {
                        const SoftVertex& v = verts_[static_cast<size_t>(c.v0 + i)];
                        sdlVerts_[static_cast<size_t>(i)] =
                            SDL_Vertex{{v.x, v.y}, {v.r, v.g, v.b, v.a}, {v.u, v.v}};
                    }
                    SDL_RenderGeometry(r_, tex, sdlVerts_.data(), c.vcount, idx_.data() + c.i0,
                                       c.count);
                    break;
                }
                case Cmd::Fill:
                    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
                    SDL_SetRenderDrawColor(r_, uint8_t(c.argb >> 16), uint8_t(c.argb >> 8),
                                           uint8_t(c.argb), uint8_t(c.argb >> 24));
                    SDL_RenderFillRect(r_, &c.rect);
                    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
                    break;
                case Cmd::Put:
                    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
                    SDL_RenderCopy(r_, tex, nullptr, &c.rect);
                    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
                    break;
                case Cmd::Clip:
                    SDL_RenderSetClipRect(r_, &c.rect);
                    break;
                case Cmd::NoClip:
                    SDL_RenderSetClipRect(r_, nullptr);
                    break;
            }
        }
    }

    struct Target {
        std::weak_ptr<RenderTexture> rt;
        SDL_Texture* texture;
        int w, h;
    };
    SDL_Renderer* r_;
    std::vector<uint32_t> scratch_;
    std::vector<SDL_Vertex> sdlVerts_;
    std::map<const RenderTexture*, Target> targets_;
};

// Draws on the CPU, split into bands of rows that threads draw at once: every band walks all
// commands in order, so the result is the same as drawing them one by one.
class CpuDevice final : public RenderContext::Device {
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

    void* upload(void* handle, const Texture2D& t, std::string&) override {
        auto* tex = static_cast<SoftTexture*>(handle);
        if (tex) {
            execute();  // recorded draws must see the old texels
        } else {
            auto owned = std::make_unique<SoftTexture>();
            tex = owned.get();
            textures_[tex] = std::move(owned);
        }
        toDeviceTexels(t, scratch_);
        tex->Assign(scratch_.data(), t.width(), t.height(), t.wrapMode == TextureWrapMode::Repeat);
        return tex;
    }
    void setFilter(void* handle, const Texture2D& t) override {
        auto* tex = static_cast<SoftTexture*>(handle);
        const bool bilinear = t.filterMode != FilterMode::Point;
        const bool repeat = t.wrapMode == TextureWrapMode::Repeat;
        if (tex->bilinear == bilinear && tex->repeat == repeat) return;
        execute();
        tex->bilinear = bilinear;
        tex->SetRepeat(repeat);
    }
    // Textures still alive when the device goes are freed with it (their handles then belong
    // to a dead context and are never used again).
    void destroy(void* handle) override {
        execute();
        textures_.erase(static_cast<SoftTexture*>(handle));
    }
    bool read(const SDL_Rect& r, std::vector<uint32_t>& out) override {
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
            toDeviceTexels(*rt.texture(), target_);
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
    void setTarget(uint32_t* px, int w, int h) {
        target_px_ = px;
        tw_ = w;
        th_ = h;
    }

    // Runs the commands for rows [y0, y1).
    void runBand(int y0, int y1) const {
        SoftRaster r;
        r.SetTarget(target_px_, tw_, th_, tw_);
        SDL_Rect clip = clipBefore_.value_or(SDL_Rect{0, 0, tw_, th_});
        auto applyClip = [&] {
            r.SetClip(clip.x, std::max(clip.y, y0), clip.x + clip.w, std::min(clip.y + clip.h, y1));
        };
        applyClip();
        for (const Cmd& c : cmds_) {
            const auto* tex = static_cast<const SoftTexture*>(c.tex);
            switch (c.kind) {
                case Cmd::Draw:
                    r.DrawTriangles(verts_.data() + c.v0, idx_.data() + c.i0, c.count, tex);
                    break;
                case Cmd::Fill:
                    r.Fill(c.rect.x, c.rect.y, c.rect.x + c.rect.w, c.rect.y + c.rect.h, c.argb);
                    break;
                case Cmd::Put:
                    r.Put(*tex, c.rect.x, c.rect.y, c.rect.x + c.rect.w, c.rect.y + c.rect.h);
                    break;
                case Cmd::Clip:
                    clip = c.rect;
                    applyClip();
                    break;
                case Cmd::NoClip:
                    clip = SDL_Rect{0, 0, tw_, th_};
                    applyClip();
                    break;
            }
        }
    }

    void run() override {
        // Bands of at least 64 rows; small targets and light frames stay on this thread.
        const int hw = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        const int bands = idx_.size() > 600 ? std::clamp(std::min(hw, th_ / 64), 1, 16) : 1;
        if (bands <= 1) {
            runBand(0, th_);
            return;
        }
        std::vector<std::thread> workers;
        workers.reserve(static_cast<size_t>(bands - 1));
        auto rows = [&](int b) { return static_cast<int>(static_cast<int64_t>(th_) * b / bands); };
        for (int b = 1; b < bands; ++b)
            workers.emplace_back([this, y0 = rows(b), y1 = rows(b + 1)] { runBand(y0, y1); });
        runBand(0, rows(1));
        for (auto& w : workers) w.join();
    }

    std::map<SoftTexture*, std::unique_ptr<SoftTexture>> textures_;
    std::vector<uint32_t> scratch_;
    std::vector<uint32_t> screen_;
    std::vector<uint32_t> target_;
    int w_ = 0, h_ = 0;
    uint32_t* target_px_ = nullptr;
    int tw_ = 0, th_ = 0;
};

}  // namespace

struct RenderContext::Queue {
    void* texture = nullptr;
    std::vector<SoftVertex> vertices;
    std::vector<int> indices;
};

RenderContext::RenderContext(SDL_Renderer* renderer, int width, int height)
    : device_(new SdlDevice(renderer)),
      width_(width),
      height_(height),
      id_(nextContextId()),
      queue_(new Queue) {
    liveContexts()[id_] = this;
    Texture2D::backendRelease = &releaseTextureHandle;
    SDL_RendererInfo info{};
    splitLarge_ = SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE);
}

RenderContext::RenderContext(int width, int height)
    : device_(new CpuDevice(std::max(width, 1), std::max(height, 1))),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      id_(nextContextId()),
      queue_(new Queue) {
    liveContexts()[id_] = this;
    Texture2D::backendRelease = &releaseTextureHandle;
}

RenderContext::~RenderContext() {
    liveContexts().erase(id_);
    delete queue_;
    // Device textures go with the device (SDL's with their renderer, which the backend
    // destroys after this).
    delete device_;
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
    device_->takeDrew();
    frameHash_ = kHashSeed;
    hashIn(static_cast<uint64_t>(width_) << 32 | static_cast<uint32_t>(height_));
}

bool RenderContext::EndFrame(bool force) {
    Flush();
    // A read or a target part-way through has drawn some of the frame already: the rest must
    // follow, but a picture equal to the one shown still needs no presenting.
    const bool drewSome = device_->takeDrew();
    const bool same = haveShown_ && frameHash_ == shownHash_;
    if (same && !force && !drewSome) {
        device_->discard();
        return false;
    }
    device_->execute();
    device_->takeDrew();
    shownHash_ = frameHash_;
    haveShown_ = true;
    return !same || force;
}

void RenderContext::DropFrame() {
    Flush();
    if (device_->takeDrew())
        device_->execute();  // half a frame must not stay on the target
    else
        device_->discard();
    device_->takeDrew();
    haveShown_ = false;
}

void RenderContext::hashIn(uint64_t v) {
    // One round of a multiply-rotate mix per word: cheap beside drawing, and any change of a
    // corner, a colour or a texture version moves the whole value.
    frameHash_ ^= v * 0x9E3779B97F4A7C15ull;
    frameHash_ = (frameHash_ << 27 | frameHash_ >> 37) * 0xC2B2AE3D27D4EB4Full;
}

void RenderContext::hashIn(float a, float b) {
    uint32_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    hashIn(static_cast<uint64_t>(x) << 32 | y);
}

void RenderContext::hashIn(const Texture2D* t) {
    if (!t) {
        hashIn(uint64_t{0});
        return;
    }
    hashIn(t->serial());
    hashIn(t->version() << 4 | static_cast<uint64_t>(t->filterMode) << 1 |
           (t->wrapMode == TextureWrapMode::Repeat ? 1u : 0u));
}

void RenderContext::hashIn(const SDL_Rect& r) {
    hashIn(static_cast<uint64_t>(static_cast<uint32_t>(r.x)) << 32 | static_cast<uint32_t>(r.y));
    hashIn(static_cast<uint64_t>(static_cast<uint32_t>(r.w)) << 32 | static_cast<uint32_t>(r.h));
}

void RenderContext::SetTargetSize(int width, int height) {
    Flush();
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    device_->resize(width_, height_);
    haveShown_ = false;  // the new target holds nothing yet
    clip_.reset();
    device_->clip(nullptr);
}

void RenderContext::ReleaseHandle(void* handle) {
    if (queue_->texture == handle) Flush();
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
    if (handle && queue_->texture == handle) Flush();  // queued quads must see the old pixels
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
    if (queue_->texture != texture) Flush();
    queue_->texture = texture;
}

void RenderContext::pushQuad(const Vector2 corners[4], const Vector2 uvs[4], uint32_t rgba) {
    const int base = static_cast<int>(queue_->vertices.size());
    for (int i = 0; i < 4; ++i) {
        queue_->vertices.push_back(SoftVertex{
            corners[i].x, static_cast<float>(height_) - corners[i].y, uvs[i].x, 1.f - uvs[i].y,
            uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)});
    }
    for (int i : {0, 1, 2, 0, 2, 3}) queue_->indices.push_back(base + i);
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
    hashIn(texture);
    hashIn(rgba);
    for (int i = 0; i < 4; ++i) {
        hashIn(corners[i].x, corners[i].y);
        hashIn(uvs[i].x, uvs[i].y);
    }

    // SDL 2.26's software rasteriser interpolates texture coordinates in 32-bit integers:
    // 8 x triangle area x texture side overflows past 2^31 and crashes it (a 768-pixel board
    // scaled to a 1080-pixel screen is enough). On that renderer such quads are cut into a grid
    // of smaller ones (exact for the parallelograms sprites project to); cells off the target
    // are dropped. Our own CPU rasteriser has no such limit.
    int n = 1;
    if (tex && splitLarge_) {
        const float area =
            0.5f * std::fabs((corners[0].x - corners[2].x) * (corners[1].y - corners[3].y) -
                             (corners[1].x - corners[3].x) * (corners[0].y - corners[2].y));
        const double side = std::max(texture->width(), texture->height());
        const double load = 4.0 * area * side / 1.0e9;  // n^2 cells keep each triangle below 1e9
        // At most 1024 x 1024 cells: a quad zoomed (or gone infinite) past that stays a
        // bounded loop and a defined conversion.
        if (load > 1) n = static_cast<int>(std::ceil(std::sqrt(std::min(load, 1048576.0))));
    }
    if (n == 1) {
        pushQuad(corners, uvs, rgba);
        return;
    }
    // Bilinear in the corners: s runs bottom -> top (corner 0 -> 1), t left -> right (0 -> 3).
    auto at = [](const Vector2 q[4], float s, float t) {
        const Vector2 left = q[0] + (q[1] - q[0]) * s;
        const Vector2 right = q[3] + (q[2] - q[3]) * s;
        return left + (right - left) * t;
    };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const float s0 = float(i) / n, s1 = float(i + 1) / n;
            const float t0 = float(j) / n, t1 = float(j + 1) / n;
            const Vector2 cc[4] = {at(corners, s0, t0), at(corners, s1, t0), at(corners, s1, t1),
                                   at(corners, s0, t1)};
            float minX = cc[0].x, maxX = cc[0].x, minY = cc[0].y, maxY = cc[0].y;
            for (const Vector2& p : cc) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
            if (maxX < 0 || maxY < 0 || minX > width_ || minY > height_) continue;
            const Vector2 uu[4] = {at(uvs, s0, t0), at(uvs, s1, t0), at(uvs, s1, t1),
                                   at(uvs, s0, t1)};
            pushQuad(cc, uu, rgba);
        }
    }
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
    const SDL_Rect r = toDevice(rect, height_);
    const uint32_t argb = argbOf(color.ToColor32());
    hashIn(kFillTag ^ argb);
    hashIn(r);
    device_->fill(r, argb);
}

void RenderContext::PutPixels(const Texture2D& image, Rect rect) {
    void* tex = upload(image);
    if (!tex) return;
    Flush();
    const SDL_Rect r = toDevice(rect, height_);
    hashIn(kPutTag);
    hashIn(&image);
    hashIn(r);
    device_->put(tex, r);
}

void RenderContext::SetClipRect(std::optional<Rect> rect) {
    Flush();
    clip_ = rect;
    if (rect) {
        const SDL_Rect r = toDevice(*rect, height_);
        hashIn(kClipTag);
        hashIn(r);
        device_->clip(&r);
    } else {
        hashIn(kNoClipTag);
        device_->clip(nullptr);
    }
}

void RenderContext::Flush() {
    if (queue_->indices.empty()) return;
    device_->draw(queue_->texture, queue_->vertices, queue_->indices);
    ++stats_.geometryCalls;
    queue_->vertices.clear();
    queue_->indices.clear();
}

std::vector<Color32> RenderContext::ReadPixels(Rect rect) {
    Flush();
    const SDL_Rect r = toDevice(rect, height_);
    const SDL_Rect full{0, 0, width_, height_};
    SDL_Rect clipped;
    if (!SDL_IntersectRect(&r, &full, &clipped)) return {};
    std::vector<uint32_t> raw;
    if (!device_->read(clipped, raw)) return {};
    return fromDevice(raw.data(), clipped.w, clipped.h, clipped.w);
}

bool RenderContext::BeginTarget(RenderTexture& target, bool keepContents) {
    if (target_) return false;  // one target at a time
    Flush();
    if (!device_->beginTarget(target, keepContents)) return false;
    target_ = &target;
    hashIn(kTargetTag);
    hashIn(target.texture().get());
    screenWidth_ = width_;
    screenHeight_ = height_;
    width_ = target.width();
    height_ = target.height();
    clip_.reset();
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
