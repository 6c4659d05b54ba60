#pragma once
// The board's record of one piece object: where it belongs, the flags the board, the groups and
// the tray share, and the glide that moves it. A plain record owned (through shared_ptr, so groups
// and routines can refer to it safely) by the PuzzleController's `pieces` array.
#include <memory>

#include "engine/core/bounds.h"
#include "engine/core/quaternion.h"
#include "engine/core/vector.h"
#include "engine/render/material.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"
#include "engine/scene/transform.h"

namespace board {

class PuzzlePiece : public std::enable_shared_from_this<PuzzlePiece> {
  public:
    PuzzlePiece(engine::Transform* _transform, engine::MaterialPtr _materialAssembled);

    engine::Ref<engine::Transform> transform;  // the piece's scene object
    engine::Vector3 startPosition;             // solved local position (under the puzzle root)
    engine::Quaternion startRotation;          // solved local rotation
    engine::Vector3 targetPosition;            // target of the current or last movement
    engine::Ref<engine::SpriteRenderer> renderer;
    engine::Vector3 size;    // world bounds size when the record was made
    engine::Coroutine move;  // the running glide; empty when none
    engine::MaterialPtr materialAssembled;
    engine::MaterialPtr materialDefault;
    bool isClicked = false;  // held by the player
    bool toPark = false;     // belongs in the piece tray
    bool isMoving = false;   // a glide is running

    // Vector from the pivot (the cell's top-left corner) to the visual centre, x and y only.
    engine::Vector2 GetPieceCenterOffset() const;

    // The glide towards a target; the board controller starts it and keeps the handle in `move`.
    engine::Routine Move(engine::Vector3 _targetPosition, bool _inLocalSpace, float _movementTime);

    // Hides the shadow (first child) and shows the assembled material; Disassemble undoes it.
    void Assemble();
    void Disassemble();
};

using PuzzlePiecePtr = std::shared_ptr<PuzzlePiece>;

// World bounds of the piece's renderer (an empty box at the object when it has none).
engine::Bounds PieceBounds(const PuzzlePiece& piece);
// The piece has a renderer and it is enabled (the tray and the border mode hide pieces).
bool RendererEnabled(const PuzzlePiece& piece);
// Overlap of two boxes in the board's plane, boundaries included. Pieces rest at different
// depths and a flat sprite's box has no depth, so joining looks at x and y only.
bool OverlapXY(const engine::Bounds& a, const engine::Bounds& b);

// A square about the piece's pivot that holds its world bounds in x and y however the piece is
// turned, tilted or scaled. It costs one transformed point where the bounds cost four corners,
// so the board's scans over every loose piece rule out the far ones before asking for bounds.
struct PieceReach {
    float x = 0, y = 0;  // the pivot in the world
    float radius = 0;    // half the square's side
};
PieceReach ReachOf(const PuzzlePiece& piece);
bool MayOverlapXY(const PieceReach& r, const engine::Bounds& b);
bool MayContainXY(const PieceReach& r, float x, float y);

}  // namespace board
