#pragma once
// Draws a sprite at its transform. Drawing order: sorting layer ("Default" below "Foreground"),
// then sortingOrder, then far to near z.
#include <memory>
#include <string>

#include "engine/core/bounds.h"
#include "engine/core/color.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"
#include "engine/scene/component.h"

namespace engine {

class SpriteRenderer : public Component {
  public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
    std::shared_ptr<Material> material;  // null: the default sprite material
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    bool flipX = false, flipY = false;

    // Axis-aligned box of the four transformed corners of the sprite's local box (a tilted
    // sprite's box has depth). Empty box at the position when there is no sprite.
    Bounds bounds() const;
    // The four transformed corners in the order bottom-left, top-left, top-right, bottom-right
    // of the sprite's local box (flips mirror them about the pivot). What the backend draws.
    void GetWorldCorners(Vector3 out[4]) const;
    static int SortingLayerValue(const std::string& layerName);  // "Default" 0, "Foreground" 1
};

}  // namespace engine
