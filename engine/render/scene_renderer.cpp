/*
 * Turns the scene's sprites into quads and draws them for one camera or all of them. gatherSprites
 * first builds a camera-independent list of items, running material effects through a cache of
 * baked textures; each camera then projects, sorts, culls and draws that list in its own viewport.
 * Post-processing comes last within a camera, since it reads back the pixels just drawn. The items
 * hold bare pointers to renderers and textures, so a list is built anew for each top-level call
 * and not kept.
 */
#include "engine/render/scene_renderer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

namespace engine {

namespace {

// One sprite as gathered, before any camera is applied. Index i of world and uv describes the same
// corner.
struct Item {
    const SpriteRenderer* r;
    const Texture2D* texture;
    Vector3 world[4];
    Vector3 center;
    Vector2 uv[4];
    Color color;
    int bucket, layer, order, queue;
    size_t seq;
};

// Sprite textures passed through their material's effect, kept until the texture, the
// material or its colour change (a frame draws them as often as it likes for free).
struct Baked {
    std::weak_ptr<Material> material;
    std::weak_ptr<Texture2D> texture;
    uint64_t materialVersion, textureVersion;
    Color color;
    std::string shader;
    std::shared_ptr<RenderTexture> result;
};

// Keyed by bare addresses, which a new object may reuse once the old one is gone; the weak
// pointers in the entry reveal that the old owner died.
std::map<std::pair<const Material*, const Texture2D*>, Baked>& bakedCache() {
    static std::map<std::pair<const Material*, const Texture2D*>, Baked> cache;
    return cache;
}

void pruneBaked() {
    std::erase_if(bakedCache(), [](const auto& kv) {
        return kv.second.material.expired() || kv.second.texture.expired();
    });
}

// Returns the texture with the material's effect applied, running the effect only when the entry
// is stale. The cache owns the result, so the pointer must not be kept past the entry's removal or
// a change of size.
const Texture2D* effectTexture(const std::shared_ptr<Material>& m,
                               const std::shared_ptr<Texture2D>& tex) {
    Baked& b = bakedCache()[{m.get(), tex.get()}];
    // A new entry has a null result, which ends the test before its other fields are looked at.
    const bool fresh = b.result && !b.material.expired() && !b.texture.expired() &&
                       b.materialVersion == m->version() && b.textureVersion == tex->version() &&
                       b.color == m->color && b.shader == m->shaderName &&
                       b.result->width() == tex->width() && b.result->height() == tex->height();
    if (!fresh) {
        // A stale result of the right size is drawn over in place, so a colour animated every
        // frame allocates no new target.
        if (!b.result || b.result->width() != tex->width() || b.result->height() != tex->height())
            b.result = std::make_shared<RenderTexture>(tex->width(), tex->height());
        b.result->setFilterMode(tex->filterMode);
        Graphics::Blit(*tex, *b.result, *m);
        b.material = m;
        b.texture = tex;
        b.materialVersion = m->version();
        b.textureVersion = tex->version();
        b.color = m->color;
        b.shader = m->shaderName;
    }
    return b.result->texture().get();
}

std::vector<Item> gatherSprites() {
    pruneBaked();
    std::vector<Item> items;
    const auto renderers = GameObject::FindObjectsOfType<SpriteRenderer>();
    items.reserve(renderers.size());
    for (SpriteRenderer* r : renderers) {
        if (!r->enabled() || r->destroyRequested() || !r->sprite || !r->sprite->texture()) continue;
        const Texture2D* tex = r->sprite->texture().get();
        if (tex->width() == 0 || tex->height() == 0) continue;
        Item it;
        it.r = r;
        it.texture = tex;
        r->GetWorldCorners(it.world);
        // Corners 0 and 2 are diagonal opposites, so their midpoint is the quad's centre.
        it.center = (it.world[0] + it.world[2]) * 0.5f;
        const Rect sr = r->sprite->rect();
        const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
        // Pixels to texture fractions: a sprite spanning x 64 to 128 of a 256 wide texture gets u0
        // = 0.25 and u1 = 0.5.
        const float u0 = sr.xMin() / tw, u1 = sr.xMax() / tw;
        const float v0 = sr.yMin() / th, v1 = sr.yMax() / th;
        it.uv[0] = {u0, v0};
        it.uv[1] = {u0, v1};
        it.uv[2] = {u1, v1};
        it.uv[3] = {u1, v0};
        const Material* m = r->material.get();
        it.color = m ? r->color * m->color : r->color;
        if (m && Shader::Exists(m->shaderName)) {
            // The effect owns the material's colour; the renderer's tint still applies.
            it.texture = effectTexture(r->material, r->sprite->texture());
            it.color = r->color;
            if (!it.texture) continue;
        }
        it.queue = m ? m->renderQueue : 3000;
        // The bucket outranks the layer: a queue 2000 sprite in a high layer is still drawn before
        // a queue 3000 one in a low layer. A sprite without a material counts as 3000.
        it.bucket = it.queue < 2500 ? 0 : 1;
        it.layer = SpriteRenderer::SortingLayerValue(r->sortingLayerName);
        it.order = r->sortingOrder;
        it.seq = items.size();
        items.push_back(it);
    }
    return items;
}

// World -> target pixels for one camera, without per-point transform walks.
struct Projection {
    Quaternion inv;
    Vector3 pos;
    float sx, sy, ox, oy;
    Vector3 local(Vector3 w) const { return inv * (w - pos); }
    Vector2 screen(Vector3 w) const {
        const Vector3 l = local(w);
        return {ox + l.x * sx, oy + l.y * sy};
    }
};

// orthographicSize is half the visible height. With size 5 and a 1920 x 1080 viewport at the
// origin, h is 10 and sy is 108; at aspect 16:9 sx is 108 too, so a point one unit right of the
// camera lands at x = 960 + 108 = 1068.
Projection projectionOf(const Camera& cam, Rect pr) {
    Projection p;
    const Transform* t = cam.transform();
    p.inv = Quaternion::Inverse(t->rotation());
    p.pos = t->position();
    const float h = 2.f * cam.orthographicSize;
    const float w = h * cam.aspect();
    // A zero extent gives scale 0 instead of a division by zero, and all points then fall on the
    // viewport's centre along that axis.
    p.sx = w != 0 ? pr.width / w : 0;
    p.sy = h != 0 ? pr.height / h : 0;
    p.ox = pr.x + pr.width * 0.5f;
    p.oy = pr.y + pr.height * 0.5f;
    return p;
}

void drawSprites(RenderContext& ctx, const Camera& cam, Rect pr, std::vector<Item>& items) {
    const Projection proj = projectionOf(cam, pr);
    std::vector<std::pair<float, Item*>> visible;
    visible.reserve(items.size());
    for (Item& it : items) {
        const float z = proj.local(it.center).z;
        // Sorting pointers leaves items itself in gathered order, so the next camera can use the
        // same list.
        visible.emplace_back(z, &it);
    }
    std::stable_sort(visible.begin(), visible.end(), [](const auto& a, const auto& b) {
        const Item& x = *a.second;
        const Item& y = *b.second;
        if (x.bucket != y.bucket) return x.bucket < y.bucket;
        if (x.layer != y.layer) return x.layer < y.layer;
        if (x.order != y.order) return x.order < y.order;
        if (x.queue != y.queue) return x.queue < y.queue;
        if (a.first != b.first) return a.first > b.first;  // far first
        // seq differs for each item, so equal sprites keep the same order from camera to camera.
        return x.seq < y.seq;
    });
    for (const auto& [z, it] : visible) {
        Vector2 corners[4];
        float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
        for (int i = 0; i < 4; ++i) {
            corners[i] = proj.screen(it->world[i]);
            minX = std::min(minX, corners[i].x);
            maxX = std::max(maxX, corners[i].x);
            minY = std::min(minY, corners[i].y);
            maxY = std::max(maxY, corners[i].y);
        }
        // Tests the bounding box only: a tilted quad may pass while missing the viewport, and the
        // clip rectangle then deals with it.
        if (maxX < pr.xMin() || minX > pr.xMax() || maxY < pr.yMin() || minY > pr.yMax()) continue;
        ctx.DrawQuad(it->texture, corners, it->uv, it->color);
    }
    // Has to come before the caller reads the viewport back or lifts the clip.
    ctx.Flush();
}

void runPostProcess(RenderContext& ctx, Camera& cam, Rect pr) {
    const int w = static_cast<int>(pr.width), h = static_cast<int>(pr.height);
    if (w <= 0 || h <= 0) return;
    auto src = RenderTexture::GetTemporary(w, h);
    auto dst = RenderTexture::GetTemporary(w, h);
    auto px = ctx.ReadPixels(pr);
    // Taken only when the count matches, so the buffer keeps the size of its texture.
    if (px.size() == src->pixels32().size()) src->pixels32() = std::move(px);
    src->texture()->Apply();
    dst->pixels32() = src->GetPixels32();  // a hook that writes nothing leaves the frame as is
    cam.onRenderImage(*src, *dst);
    // Covers both the copy above and whatever the hook wrote.
    dst->texture()->Apply();
    ctx.PutPixels(*dst->texture(), pr);
    RenderTexture::ReleaseTemporary(src);
    RenderTexture::ReleaseTemporary(dst);
}

void drawInto(RenderContext& ctx, Camera& cam, std::vector<Item>& items) {
    const Rect pr = cam.pixelRect();
    // Set before the fill and lifted at the end, so that neither this camera's sprites spill out
    // of its viewport nor its clip limits the next camera.
    ctx.SetClipRect(pr);
    if (cam.clearFlags == CameraClearFlags::SolidColor) ctx.Fill(pr, cam.backgroundColor);
    drawSprites(ctx, cam, pr, items);
    if (cam.onRenderImage) runPostProcess(ctx, cam, pr);
    ctx.SetClipRect(std::nullopt);
}

void drawToTarget(RenderContext& ctx, Camera& cam, std::vector<Item>& items) {
    // A copy of the pointer, so the target outlives the drawing even if the hook gives the camera
    // another one.
    const std::shared_ptr<RenderTexture> rt = cam.targetTexture;
    // A camera that does not clear draws over what the target held.
    if (!ctx.BeginTarget(*rt, cam.clearFlags != CameraClearFlags::SolidColor)) return;
    // Reached only when BeginTarget succeeded, which keeps begin and end paired.
    drawInto(ctx, cam, items);
    ctx.EndTarget();
}

}  // namespace

void SceneRenderer::DrawCameras(RenderContext& ctx) {
    const Rect full(0, 0, static_cast<float>(ctx.width()), static_cast<float>(ctx.height()));
    ctx.SetClipRect(std::nullopt);
    // Done before looking for cameras: with none the screen is black, and a camera that does not
    // clear draws over black or over earlier cameras.
    ctx.Fill(full, Color::black());
    const auto cameras = Camera::allCameras();
    if (cameras.empty()) return;
    std::vector<Item> items = gatherSprites();
    for (Camera* cam : cameras) {
        if (cam->targetTexture)
            drawToTarget(ctx, *cam, items);
        else
            drawInto(ctx, *cam, items);
    }
}

// Neither blackens the screen first nor looks at the camera's targetTexture: it draws into
// whatever target ctx has now.
void SceneRenderer::DrawCamera(RenderContext& ctx, Camera& camera) {
    std::vector<Item> items = gatherSprites();
    drawInto(ctx, camera, items);
}

}  // namespace engine
