/*
 * Adds shifted, recoloured copies of a graphic's quads to its mesh: both effects pass their
 * offsets to one helper, which puts the copies ahead of the originals in the list.
 */
#include "engine/ui/outline.h"

namespace engine {

namespace {
void appendCopies(std::vector<UiQuad>& quads, const Vector2* offsets, int count, Color c,
                  bool useAlpha) {
    std::vector<UiQuad> copies;
    copies.reserve(quads.size() * count);
    for (int k = 0; k < count; ++k) {
        for (const UiQuad& q : quads) {
            UiQuad d = q;
            for (auto& p : d.pos) p += offsets[k];
            // With useAlpha, an effect alpha of 0.5 on a quad at alpha 0.5 gives 0.25, so the
            // copies fade together with the graphic.
            d.color = {c.r, c.g, c.b, useAlpha ? c.a * q.color.a : c.a};
            copies.push_back(d);
        }
    }
    // Behind the original: copies first.
    copies.insert(copies.end(), quads.begin(), quads.end());
    quads.swap(copies);
}
}  // namespace

void Outline::ModifyMesh(std::vector<UiQuad>& quads) const {
    Vector2 d = effectDistance;
    Vector2 offs[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    appendCopies(quads, offs, 4, effectColor, useGraphicAlpha);
}

void Shadow::ModifyMesh(std::vector<UiQuad>& quads) const {
    appendCopies(quads, &effectDistance, 1, effectColor, useGraphicAlpha);
}

}  // namespace engine
