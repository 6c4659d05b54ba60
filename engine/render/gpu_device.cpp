/*
 * Replays recorded draw commands on an SDL renderer and manages the SDL textures they use.
 * Commands collect in cmds_ and reach SDL when run walks them in order. A method that changes what
 * those commands would see, be it texels, a filter or the render target, calls execute first, and
 * read does so to include them in its pixels. Uploaded textures leave as untyped handles, while
 * render target textures stay in a cache here.
 */
#include "engine/render/gpu_device.h"

#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/render_texture.h"
#include "engine/render/texture2d.h"

namespace engine {

namespace {

SDL_Rect toSdl(const DeviceRect& r) {
    return SDL_Rect{r.x, r.y, r.w, r.h};
}

class SdlDevice final : public RenderDevice {
  public:
    explicit SdlDevice(SDL_Renderer* r) : r_(r) {
        // Triangles drawn without a texture take the renderer's own blend mode, so it has to be
        // set here and put back after every Fill.
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
        SDL_RendererInfo info{};
        // A renderer that cannot be queried counts as software, which costs smaller triangles at
        // worst.
        software_ = SDL_GetRendererInfo(r_, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE);
    }
    ~SdlDevice() override {
        // Only the cached target textures go here; handles given out by upload are freed through
        // destroy.
        for (auto& [key, e] : targets_) SDL_DestroyTexture(e.texture);
    }
    bool cpu() const override { return false; }
    // SDL 2.26's software rasteriser interpolates texture coordinates in 32-bit integers:
    // 8 x triangle area x texture side overflows past 2^31 and crashes it (a 768-pixel board
    // scaled to a 1080-pixel screen is enough).
    bool needsSmallTriangles() const override { return software_; }

    // The returned handle may differ from the one passed in, so the caller must keep the result. A
    // texture that grew from 256x256 to 512x512 has its old SDL texture freed and gets a new one;
    // with an unchanged size the same handle is refilled. On null, error holds SDL's text, and a
    // handle of another size is already gone.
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
        ToDeviceTexels(t, scratch_);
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

    bool read(const DeviceRect& r, std::vector<uint32_t>& out) override {
        execute();
        // Rows are packed without padding: a 100x50 rectangle gives 5000 pixels at a pitch of 400
        // bytes. SDL reads from the current render target, so between beginTarget and endTarget
        // this is the target, not the window.
        out.resize(static_cast<size_t>(r.w) * r.h);
        const SDL_Rect rect = toSdl(r);
        if (SDL_RenderReadPixels(r_, &rect, SDL_PIXELFORMAT_ARGB8888, out.data(), r.w * 4) == 0)
            return true;
        Log::Error(std::string("Reading the screen failed: ") + SDL_GetError());
        return false;
    }

    bool beginTarget(RenderTexture& rt, bool keep) override {
        // Has to come before the target switch, since the recorded commands belong to the target
        // still set.
        execute();
        for (auto it = targets_.begin(); it != targets_.end();) {
            // The key is a raw pointer, so expired is tested first and a dead render texture is
            // never dereferenced. Sweeping before the lookup also keeps a new render texture that
            // reuses a dead one's address from finding its entry.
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
            // The weak reference is live only if a shared_ptr owns rt; otherwise the entry counts
            // as expired and is dropped at the next sweep.
            targets_[&rt] = Target{rt.weak_from_this(), t, rt.width(), rt.height()};
        }
        if (SDL_SetRenderTarget(r_, t) != 0) return false;
        // The current pixels of rt are drawn over the whole target through a short-lived static
        // texture, because they live in CPU memory. If that texture cannot be created, the target
        // is still set and true is returned.
        if (keep) {
            std::string error;
            ToDeviceTexels(*rt.texture(), scratch_);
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
            const SDL_Rect rect = toSdl(c.rect);
            switch (c.kind) {
                case Cmd::Draw: {
                    // SDL wants its own vertex layout, so just this draw's vertices are converted.
                    // Its indices count from v0, not from the start of verts_, which is why they
                    // pass unchanged.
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
                    // Blending is off so that the fill replaces the pixels, alpha included. SDL
                    // takes red, green, blue, alpha: 0xFF204060 is passed as 32, 64, 96, 255.
                    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
                    SDL_SetRenderDrawColor(r_, uint8_t(c.argb >> 16), uint8_t(c.argb >> 8),
                                           uint8_t(c.argb), uint8_t(c.argb >> 24));
                    SDL_RenderFillRect(r_, &rect);
                    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
                    break;
                case Cmd::Put:
                    // The copy replaces what is under it; the texture must return to blending
                    // because later draws may share it.
                    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
                    SDL_RenderCopy(r_, tex, nullptr, &rect);
                    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
                    break;
                case Cmd::Clip:
                    SDL_RenderSetClipRect(r_, &rect);
                    break;
                case Cmd::NoClip:
                    SDL_RenderSetClipRect(r_, nullptr);
                    break;
            }
        }
    }

    struct Target {
        // Weak, so that the cache does not keep a render texture alive.
        std::weak_ptr<RenderTexture> rt;
        SDL_Texture* texture;
        // Size at creation; a mismatch with the render texture's present size makes beginTarget
        // discard the entry.
        int w, h;
    };
    SDL_Renderer* r_;
    bool software_ = false;
    // Texels on their way to SDL, shared by upload and beginTarget and overwritten by each use.
    std::vector<uint32_t> scratch_;
    std::vector<SDL_Vertex> sdlVerts_;
    std::map<const RenderTexture*, Target> targets_;
};

}  // namespace

// The cast is unchecked: the pointer must really be an SDL_Renderer.
std::unique_ptr<RenderDevice> CreateGpuDevice(void* sdlRenderer) {
    return std::make_unique<SdlDevice>(static_cast<SDL_Renderer*>(sdlRenderer));
}

}  // namespace engine
