#pragma once
// CanvasGroup: alpha, interactivity and hit-taking for a whole subtree (fades, disabled
// panels). RectMask2D: cuts its subtree's drawing and hits to its own rectangle (scroll views).
#include "engine/scene/component.h"

namespace engine {

class CanvasGroup : public Component {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // Product of this and the enclosing groups' alpha (up to one that ignores its parents).
    static float AlphaAt(const class GameObject* go);
    static bool InteractableAt(const class GameObject* go);
};

class RectMask2D : public Component {};

}  // namespace engine
