#pragma once
// Small builders the game scene's files share for laying out UI objects by hand.
#include <string>

#include "engine/core/vector.h"
#include "engine/scene/game_object.h"
#include "engine/ui/rect_transform.h"

namespace scenes {

// A new object under `parent` (a scene root when there is none).
inline engine::GameObject* Node(const std::string& name, engine::GameObject* parent) {
    return engine::GameObject::Create(name, parent ? parent->transform() : nullptr);
}

// Anchors, pivot, size and position of a UI object in one call.
inline engine::RectTransform* Place(engine::GameObject* go, engine::Vector2 anchorMin,
                                    engine::Vector2 anchorMax, engine::Vector2 pivot,
                                    engine::Vector2 pos, engine::Vector2 size) {
    engine::RectTransform* rt = engine::RectTransform::Of(go);
    rt->setAnchors(anchorMin, anchorMax);
    rt->setPivot(pivot);
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(pos);
    return rt;
}

}  // namespace scenes
