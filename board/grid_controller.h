#pragma once
// The outline grid on the puzzle root: the guide picture and a checkerboard of piece outlines at
// the solved places, toggled by the toolbar's grid button. The generator attaches it and sets
// generator, controller, outlineColor, grid, outlineWidth and outlineMaterial.
#include <functional>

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
    // as a piece), so the grid controller owns it, takes it along when it goes and keeps it on
    // the puzzle root's placement when the root moves (the canvas switcher moves it aside).
    engine::Ref<engine::GameObject> grid;
    int outlineWidth = 0;  // kept for the scenes; not read
    engine::MaterialPtr outlineMaterial;
    bool generateGrid = false;  // the outlines exist
    bool click = false;         // the grid is shown

    // Puts the outline component (it lives in the gameplay code) on an outlined piece copy.
    // Empty: the copy is drawn with the outline material alone.
    static inline std::function<void(engine::GameObject*)> addOutliner;

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    void SetGrid();
    void ShowGrid();
    void HideGrid();
    void GridGenerator();
    // The piece at id keeps no outline: the outlined pieces form a checkerboard of the grid.
    bool isOverlapped(int id) const;
};

}  // namespace board
