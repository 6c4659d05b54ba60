/*
 * Implements the CPU render target over a Texture2D, and the process-wide pool that recycles
 * temporary targets. A target moves to the in-use list when taken and back to the free list when
 * released, so the pool shares ownership of it in both states. The methods that write a target's
 * pixels finish with Apply on the texture.
 */
#include "engine/render/render_texture.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

namespace {

struct Pool {
    std::vector<std::shared_ptr<RenderTexture>> free;
    std::vector<std::shared_ptr<RenderTexture>> inUse;
};

Pool& pool() {
    static Pool p;
    return p;
}

// A frame takes a handful of targets; more than this waiting in the pool means sizes keep
// changing (a resizing window), so the oldest go.
constexpr size_t kMaxFree = 16;

}  // namespace

RenderTexture::RenderTexture(int width, int height)
    : color_(std::make_shared<Texture2D>(std::max(width, 1), std::max(height, 1))) {
    color_->setName("RenderTexture");
}

void RenderTexture::Clear(Color c) {
    std::fill(color_->pixels32().begin(), color_->pixels32().end(), c.ToColor32());
    color_->Apply();
}

void RenderTexture::ReadPixels(Texture2D& dst) const {
    if (dst.width() != width() || dst.height() != height()) dst.Resize(width(), height());
    dst.pixels32() = color_->GetPixels32();
    dst.Apply();
}

bool RenderTexture::WritePixels(const Texture2D& src) {
    if (src.width() != width() || src.height() != height()) return false;
    color_->pixels32() = src.GetPixels32();
    color_->Apply();
    return true;
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height) {
    // Clamped as the constructor does, and before the search: a request for 0 x 5 has to find a
    // free 1 x 5 target.
    width = std::max(width, 1);
    height = std::max(height, 1);
    Pool& p = pool();
    auto it = std::find_if(p.free.begin(), p.free.end(), [&](const auto& rt) {
        return rt->width() == width && rt->height() == height;
    });
    std::shared_ptr<RenderTexture> rt;
    if (it != p.free.end()) {
        rt = *it;
        p.free.erase(it);
        // Only the filter is reset. A reused target still holds its last user's pixels, so callers
        // must clear or overwrite it.
        rt->setFilterMode(FilterMode::Bilinear);
    } else {
        rt = std::make_shared<RenderTexture>(width, height);
    }
    p.inUse.push_back(rt);
    return rt;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt) {
    if (!rt) return;
    Pool& p = pool();
    auto it = std::find(p.inUse.begin(), p.inUse.end(), rt);
    // A second release of the same target also ends here; without this check it would sit in the
    // free list twice and could go to two callers at once.
    if (it == p.inUse.end()) {
        Log::Warning("ReleaseTemporary: this render texture was not taken from the pool");
        return;
    }
    p.inUse.erase(it);
    p.free.push_back(rt);
    if (p.free.size() > kMaxFree) p.free.erase(p.free.begin());
}

int RenderTexture::pooledFreeCount() {
    return static_cast<int>(pool().free.size());
}
int RenderTexture::pooledInUseCount() {
    return static_cast<int>(pool().inUse.size());
}
void RenderTexture::ClearPool() {
    // Targets in use stay listed and can still be released afterwards.
    pool().free.clear();
}

}  // namespace engine
