#include "engine/render/sprite.h"

#include <algorithm>

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit) {
    auto s = std::make_shared<Sprite>();
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    // A zero or negative density would give an infinite sprite; keep it drawable.
    s->ppu_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100.f;
    return s;
}

}  // namespace engine
