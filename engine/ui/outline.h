#pragma once
// Outline: draws the graphic four more times behind itself, offset by effectDistance in each
// diagonal, in effectColor (the input frames' red error border, light/dark text edges).
#include "engine/core/color.h"
#include "engine/core/vector.h"
#include "engine/ui/graphic.h"

namespace engine {

class Outline : public MeshEffect {
  public:
    Color effectColor{0, 0, 0, 0.5f};
    Vector2 effectDistance{1, -1};
    bool useGraphicAlpha = true;
    void ModifyMesh(std::vector<UiQuad>& quads) const override;
};

// One copy, offset once: a drop shadow.
class Shadow : public MeshEffect {
  public:
    Color effectColor{0, 0, 0, 0.5f};
    Vector2 effectDistance{1, -1};
    bool useGraphicAlpha = true;
    void ModifyMesh(std::vector<UiQuad>& quads) const override;
};

}  // namespace engine
