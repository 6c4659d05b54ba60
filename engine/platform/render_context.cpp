#include "engine/platform/render_context.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/log.h"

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

SDL_Color toSdl(Color c) {
    const Color32 c32 = c.ToColor32();
    return SDL_Color{c32.r, c32.g, c32.b, c32.a};
}

// Device coordinates have y down.
SDL_Rect toSdlRect(Rect r, int targetHeight) {
    const int x0 = static_cast<int>(std::lround(r.x));
    const int x1 = static_cast<int>(std::lround(r.x + r.width));
    const int y0 = static_cast<int>(std::lround(targetHeight - (r.y + r.height)));
    const int y1 = static_cast<int>(std::lround(targetHeight - r.y));
    return SDL_Rect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

}  // namespace

struct RenderContext::Queue {
    SDL_Texture* texture = nullptr;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

RenderContext::RenderContext(SDL_Renderer* renderer, int width, int height)
    : renderer_(renderer), width_(width), height_(height), id_(nextContextId()), queue_(new Queue) {
    liveContexts()[id_] = this;
    Texture2D::backendRelease = &releaseTextureHandle;
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

RenderContext::~RenderContext() {
    liveContexts().erase(id_);
    delete queue_;
    // The device textures go with the renderer, which the backend destroys after this.
}

void RenderContext::SetTargetSize(int width, int height) {
    Flush();
    width_ = width;
    height_ = height;
}

void RenderContext::ReleaseHandle(void* handle) {
    auto* tex = static_cast<SDL_Texture*>(handle);
    if (queue_->texture == tex) Flush();
    SDL_DestroyTexture(tex);
}

SDL_Texture* RenderContext::Upload(const Texture2D& texture) {
    auto& t = const_cast<Texture2D&>(texture);  // the cache fields are the backend's
    const int w = t.width(), h = t.height();
    if (w == 0 || h == 0) return nullptr;
    auto* handle = static_cast<SDL_Texture*>(t.backendOwner == id_ ? t.backendHandle : nullptr);
    if (handle && t.backendVersion == t.version()) return handle;

    if (handle) {
        int tw = 0, th = 0;
        SDL_QueryTexture(handle, nullptr, nullptr, &tw, &th);
        if (tw != w || th != h) {
            ReleaseHandle(handle);
            handle = nullptr;
        }
    }
    if (!handle) {
        handle =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!handle) {
            // Too large for this device, or out of memory: the sprite is not drawn.
            if (t.backendVersion != t.version())
                Log::Error(std::string("Texture upload failed: ") + SDL_GetError(), t.name());
            t.backendVersion = t.version();
            t.backendHandle = nullptr;
            t.backendOwner = 0;
            return nullptr;
        }
        SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
    }
    if (queue_->texture == handle) Flush();  // the queued quads must see the old pixels
    SDL_SetTextureScaleMode(
        handle, t.filterMode == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    // Bottom row first -> top row first, RGBA bytes -> ARGB words (the software target's
    // format, so its blits need no conversion).
    scratch_.resize(static_cast<size_t>(w) * h);
    const auto& px = t.GetPixels32();
    for (int y = 0; y < h; ++y) {
        const Color32* src = &px[static_cast<size_t>(h - 1 - y) * w];
        uint32_t* dst = &scratch_[static_cast<size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            const Color32 c = src[x];
            dst[x] = (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
        }
    }
    SDL_UpdateTexture(handle, nullptr, scratch_.data(), w * 4);
    t.backendHandle = handle;
    t.backendOwner = id_;
    t.backendVersion = t.version();
    ++stats_.textureUploads;
    return handle;
}

void RenderContext::flushIfNot(SDL_Texture* texture) {
    if (queue_->texture != texture) Flush();
    queue_->texture = texture;
}

void RenderContext::pushQuad(const Vector2 corners[4], const Vector2 uvs[4], SDL_Color c) {
    const int base = static_cast<int>(queue_->vertices.size());
    for (int i = 0; i < 4; ++i) {
        SDL_Vertex v;
        v.position = SDL_FPoint{corners[i].x, static_cast<float>(height_) - corners[i].y};
        v.color = c;
        v.tex_coord = SDL_FPoint{uvs[i].x, 1.f - uvs[i].y};
        queue_->vertices.push_back(v);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) queue_->indices.push_back(base + i);
}

void RenderContext::DrawQuad(const Texture2D* texture, const Vector2 corners[4],
                             const Vector2 uvs[4], Color color) {
    SDL_Texture* tex = nullptr;
    if (texture) {
        tex = Upload(*texture);
        if (!tex) return;
    }
    if (color.a <= 0) return;
    flushIfNot(tex);
    const SDL_Color c = toSdl(color);
    ++stats_.quads;

    // SDL 2.26's software rasteriser interpolates texture coordinates in 32-bit integers:
    // 8 x triangle area x texture side overflows past 2^31 and crashes it (a 768-pixel board
    // scaled to a 1080-pixel screen is enough). Such quads are cut into a grid of smaller ones
    // (exact for the parallelograms sprites project to); cells off the target are dropped.
    int n = 1;
    if (tex && software_) {
        const float area =
            0.5f * std::fabs((corners[0].x - corners[2].x) * (corners[1].y - corners[3].y) -
                             (corners[1].x - corners[3].x) * (corners[0].y - corners[2].y));
        const double side = std::max(texture->width(), texture->height());
        const double load = 4.0 * area * side / 1.0e9;  // n^2 cells keep every triangle below 1e9
        if (load > 1) n = static_cast<int>(std::ceil(std::sqrt(load)));
    }
    if (n == 1) {
        pushQuad(corners, uvs, c);
        return;
    }
    // Bilinear in the corners: s runs bottom -> top (corner 0 -> 1), t left -> right (0 -> 3).
    auto at = [&](const Vector2 q[4], float s, float t) {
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
            pushQuad(cc, uu, c);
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
    const SDL_Rect r = toSdlRect(rect, height_);
    const Color32 c = color.ToColor32();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRect(renderer_, &r);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void RenderContext::SetClipRect(std::optional<Rect> rect) {
    Flush();
    clip_ = rect;
    if (rect) {
        const SDL_Rect r = toSdlRect(*rect, height_);
        SDL_RenderSetClipRect(renderer_, &r);
    } else {
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
}

void RenderContext::Flush() {
    if (queue_->indices.empty()) return;
    SDL_RenderGeometry(renderer_, queue_->texture, queue_->vertices.data(),
                       static_cast<int>(queue_->vertices.size()), queue_->indices.data(),
                       static_cast<int>(queue_->indices.size()));
    ++stats_.geometryCalls;
    queue_->vertices.clear();
    queue_->indices.clear();
}

std::vector<Color32> RenderContext::ReadPixels(Rect rect) {
    Flush();
    SDL_Rect r = toSdlRect(rect, height_);
    const SDL_Rect full{0, 0, width_, height_};
    SDL_Rect clipped;
    if (!SDL_IntersectRect(&r, &full, &clipped)) return {};
    std::vector<uint32_t> raw(static_cast<size_t>(clipped.w) * clipped.h);
    if (SDL_RenderReadPixels(renderer_, &clipped, SDL_PIXELFORMAT_ARGB8888, raw.data(),
                             clipped.w * 4) != 0) {
        Log::Error(std::string("Reading the screen failed: ") + SDL_GetError());
        return {};
    }
    std::vector<Color32> out(raw.size());
    for (int y = 0; y < clipped.h; ++y) {
        const uint32_t* src = &raw[static_cast<size_t>(clipped.h - 1 - y) * clipped.w];
        Color32* dst = &out[static_cast<size_t>(y) * clipped.w];
        for (int x = 0; x < clipped.w; ++x) {
            const uint32_t p = src[x];
            dst[x] = Color32{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
        }
    }
    return out;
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
