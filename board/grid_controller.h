#pragma once
// The outline grid on the puzzle root. The generator attaches it and sets the fields below; the
// outlines themselves are drawn by the gameplay code, which extends this class.
#include "engine/core/color.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace board {

class PuzzleController;
class PuzzleGenerator_Runtime;

class GridController : public engine::Component {
  public:
    engine::Ref<PuzzleGenerator_Runtime> generator;
    engine::Ref<PuzzleController> controller;
    engine::Color outlineColor = engine::Color::white();
    // Holds the outlines. It is a scene root of its own (a child of the puzzle root would count
    // as a piece), so the grid controller owns it and takes it along when it goes.
    engine::Ref<engine::GameObject> grid;
    int outlineWidth = 0;
    engine::MaterialPtr outlineMaterial;

    void OnDestroy() override {
        if (grid) engine::Destroy(grid.get());
    }
};

}  // namespace board
