#pragma once
// The piece tray ("park") on the puzzle root. The generator attaches it and sets the fields
// below; the tray's layout and scrolling behaviour belong to the gameplay code, which extends
// this class.
#include <functional>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace board {

class PuzzleController;
class PuzzleGenerator_Runtime;

class PuzzleMoveController : public engine::Component {
  public:
    float parkedSize = 0;
    float ejectOffset = 2;
    bool ShowBorderCapability = false;
    float currentOffsetFromBorderX = 1;
    float offsetFromBorderX = 1;
    float currentOffsetFromBorderY = 1;
    float offsetFromBorderY = 1;

    engine::Ref<PuzzleGenerator_Runtime> generator;
    engine::Ref<PuzzleController> controller;
    engine::Ref<engine::GameObject> puzzleParent;  // the puzzle root
    // The camera controller of the main camera. Its class lives in the gameplay code, above the
    // board, so the tray holds it as a component and the gameplay code casts it back.
    engine::Ref<engine::Component> _camera;

    // How the generator finds the camera controller on the main camera's object. The gameplay
    // code installs it; while it is empty the tray is made without a camera controller.
    static inline std::function<engine::Component*(engine::GameObject*)> findCameraController;
};

}  // namespace board
