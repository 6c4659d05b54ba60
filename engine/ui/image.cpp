/*
 * Turns sprites and raw textures into quads that fit the element's rectangle. Image::PopulateMesh
 * has three ways out: up to nine quads for a sliced sprite with borders, at most one trimmed quad
 * for a filled image, and otherwise a single quad, narrowed if the aspect is kept. Positions are
 * local units, while texture coordinates are fractions of the texture.
 */
#include "engine/ui/image.h"

#include <algorithm>

#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
// Converts the sprite's pixel rectangle to fractions: {128, 0, 64, 32} in a 256x256 texture gives
// {0.5, 0, 0.25, 0.125}.
Rect spriteUv(const Sprite& s) {
    const auto& t = s.texture();
    if (!t || t->width() <= 0 || t->height() <= 0) return {0, 0, 1, 1};
    Rect r = s.rect();
    float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
    return {r.x / w, r.y / h, r.width / w, r.height / h};
}
}  // namespace

float Image::preferredWidth() const {
    return sprite ? sprite->rect().width : 0;
}
float Image::preferredHeight() const {
    return sprite ? sprite->rect().height : 0;
}

void Image::SetNativeSize() {
    if (!sprite) return;
    rectTransform()->setSizeDelta({sprite->rect().width, sprite->rect().height});
}

void Image::PopulateMesh(std::vector<UiQuad>& out) const {
    Rect r = rectTransform()->rect();
    std::shared_ptr<Texture2D> tex = sprite ? sprite->texture() : nullptr;
    Rect uv = sprite ? spriteUv(*sprite) : Rect{0, 0, 1, 1};

    // A sliced image with no border falls through to the single quad at the end.
    if (type == Type::Sliced && sprite &&
        (border.left > 0 || border.right > 0 || border.top > 0 || border.bottom > 0)) {
        Rect sr = sprite->rect();
        float ppu = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1;
        float bl = border.left / ppu, br = border.right / ppu;
        float bb = border.bottom / ppu, bt = border.top / ppu;
        // A rectangle smaller than its borders shrinks them in proportion instead of folding.
        if (bl + br > r.width && bl + br > 0) {
            // With borders of 20 and 20 in a width of 30, k is 0.75: both become 15 and the middle
            // column has no width left.
            float k = r.width / (bl + br);
            bl *= k;
            br *= k;
        }
        if (bb + bt > r.height && bb + bt > 0) {
            float k = r.height / (bb + bt);
            bb *= k;
            bt *= k;
        }
        float xs[4] = {r.xMin(), r.xMin() + bl, r.xMax() - br, r.xMax()};
        float ys[4] = {r.yMin(), r.yMin() + bb, r.yMax() - bt, r.yMax()};
        float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
        // Uses the unscaled borders, so a shrunken border still shows all its texels.
        float us[4] = {uv.xMin(), (sr.x + border.left) / tw, (sr.xMax() - border.right) / tw,
                       uv.xMax()};
        float vs[4] = {uv.yMin(), (sr.y + border.bottom) / th, (sr.yMax() - border.top) / th,
                       uv.yMax()};
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                if (x == 1 && y == 1 && !fillCenter) continue;
                if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
                out.push_back(UiQuad::FromRect({xs[x], ys[y], xs[x + 1] - xs[x], ys[y + 1] - ys[y]},
                                               {us[x], vs[y], us[x + 1] - us[x], vs[y + 1] - vs[y]},
                                               color, tex));
            }
        }
        return;
    }

    if (type == Type::Filled) {
        float f = std::clamp(fillAmount, 0.f, 1.f);
        if (f <= 0) return;
        // Position and texture are cut by the same share, so the picture is uncovered, not
        // squeezed. At a fill of 0.25, a width of 200 becomes 50, and with fillOrigin it starts
        // 150 in.
        Rect pr = r, puv = uv;
        if (fillMethod == FillMethod::Horizontal) {
            pr.width *= f;
            puv.width *= f;
            if (fillOrigin) {
                pr.x = r.xMax() - pr.width;
                puv.x = uv.xMax() - puv.width;
            }
        } else {
            pr.height *= f;
            puv.height *= f;
            if (fillOrigin) {
                pr.y = r.yMax() - pr.height;
                puv.y = uv.yMax() - puv.height;
            }
        }
        out.push_back(UiQuad::FromRect(pr, puv, color, tex));
        return;
    }

    if (preserveAspect && sprite && sprite->rect().height > 0 && r.height > 0) {
        // A 200x100 sprite in a 100x100 rectangle has sa 2 against ra 1, so the height becomes 50.
        // The spare 50 is split by the pivot: at 0.5, y moves up 25.
        float sa = sprite->rect().width / sprite->rect().height;
        float ra = r.width / r.height;
        if (sa > ra) {
            float h = r.width / sa;
            r.y += (r.height - h) * rectTransform()->pivot().y;
            r.height = h;
        } else {
            float w = r.height * sa;
            r.x += (r.width - w) * rectTransform()->pivot().x;
            r.width = w;
        }
    }
    out.push_back(UiQuad::FromRect(r, uv, color, tex));
}

void RawImage::SetNativeSize() {
    if (!texture) return;
    // Counts only the part shown: a 256-pixel width with a uvRect width of 0.5 gives 128.
    rectTransform()->setSizeDelta(
        {texture->width() * uvRect.width, texture->height() * uvRect.height});
}

void RawImage::PopulateMesh(std::vector<UiQuad>& out) const {
    out.push_back(UiQuad::FromRect(rectTransform()->rect(), uvRect, color, texture));
}

}  // namespace engine
