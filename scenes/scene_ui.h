#pragma once
// Small builders the game scene's files share for laying out UI objects by hand.
#include <string>

#include "engine/core/color.h"
#include "engine/core/vector.h"
#include "engine/scene/game_object.h"
#include "engine/ui/rect_transform.h"

namespace scenes {

// The game scene's palette, one for all its builders so the screens agree.
inline const engine::Color kAccent{0.98f, 0.62f, 0.2f, 1};   // what is chosen or on; titles
inline const engine::Color kInk{0.1f, 0.1f, 0.12f, 1};       // text on a light ground
inline const engine::Color kChoice{0.85f, 0.87f, 0.92f, 1};  // a control's ground while off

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
