#pragma once
// The board controller on the puzzle root. It owns the piece records and the lists of loose,
// ungrouped and parked pieces, turns the game controller's per-frame pointer into picks, drags,
// turns, drops, joins and snaps, scatters and returns pieces, frames the board, and writes the
// board's state into the two saved strings and back.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/board_types.h"
#include "board/puzzle_piece.h"
#include "board/undo_history.h"
#include "engine/core/bounds.h"
#include "engine/core/rect.h"
#include "engine/core/vector.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/texture2d.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"

namespace board {

class PuzzlePieceGroup;

class PuzzleController : public engine::Component {
  public:
    // ---- Settings (defaults in force unless a caller changes them) ----
    bool enablePositionSaving = true;
    bool enablePiecesGroups = true;
    bool randomizeRotation = false;  // the generator overwrites it
    bool changeOnlyRotation = false;
    bool fullyIn3D = false;
    PuzzleAnchor anchoring = PuzzleAnchor::TopLeft;  // copied from the generator

    bool decomposeToLeft = true;
    bool decomposeToRight = true;
    bool decomposeToTop = false;
    bool decomposeToBottom = false;
    engine::Vector3 horizontalAreasSize{5, 5, 5};
    bool autoHorizontalAreaOffset = true;
    engine::Vector3 horizontalAreaOffset{1, 0, 1};
    engine::Vector3 verticalAreasSize{5, 5, 5};
    bool autoVerticalAreaOffset = true;
    engine::Vector3 verticalAreaOffset{0, 1, 1};

    float SWIPE_THRESHOLD_HOR = 10;   // screen pixels
    float SWIPE_THRESHOLD_VERT = 25;  // screen pixels

    float movementTime = 0.1f;
    float rotationSpeed = 90;  // kept for the scenes; not read
    bool gradualRotation = false;
    float dragOffsetZ = 2;
    float dragTiltSpeed = 2;
    float mobileDragOffsetY = 0;
    float allowedDistance = 0.5f;  // the generator overwrites it
    float allowedRotation = 10;    // the generator overwrites it
    bool invertedRules = false;
    // Scattering puts the pieces in the free parts of the main camera's view around the board
    // (not on the tray's strip, not under the UI) rather than in the fixed areas beside it,
    // which the game's framing leaves off the screen. Without a main camera the areas apply.
    bool scatterInView = true;

    // ---- State ----
    std::vector<PuzzlePiecePtr> pieces;  // indexed by piece id
    engine::Bounds puzzleBounds;
    engine::MaterialPtr pieceMaterial_assembled;
    engine::Ref<engine::Transform> thisTransform;
    PuzzleState state = PuzzleState::None;
    std::vector<int> movedPieces;                  // loose ids, in the order they became loose
    std::vector<PuzzlePiecePtr> overlappedPieces;  // merge candidates; empty between calls
    std::vector<int> ungroupedPieces;              // loose ids in no group
    std::vector<int> parkedPieces;                 // ids in the piece tray
    bool isIn = false;                             // set by the tray: some touch is over it
    engine::Vector2 fingerUp, fingerDown, fingerCurrent;  // swipe tracking, screen pixels
    engine::Vector3 pieceCenterOffset;
    engine::Vector2 oldPointerPosition;
    int currentPiece = -1;
    engine::Ref<engine::Transform> currentObjectTransform;
    engine::Ref<PuzzlePieceGroup> currentGroup;
    engine::Ref<engine::GameObject> currentObject;
    float timeToRotate = 0;
    UndoHistory undoHistory;  // the player's moves and the hints' placements, newest last

    // ---- Board controller ----
    void Prepare();
    void CalculateBounds();
    std::pair<PuzzleState, int> ProcessPuzzle(engine::Vector3 _pointerPosition, bool _dragInput,
                                              float _rotationDirection);
    int GetPointedPieceId(engine::Vector3 _pointerPosition, bool _onlyMoved);
    bool IsPieceInPlace(int _id, float _allowedDistance, float _allowedRotation) const;
    bool IsPieceInPlace(const PuzzlePiece& _piece, float _allowedDistance,
                        float _allowedRotation) const;
    int GetPieceId(const PuzzlePiece* _piece) const;
    PuzzlePiecePtr GetCurrentPiece() const;
    bool IsAssembled() const;
    void SetPiecesActive(bool isActive);
    // Takes back the last move, join, snap or hint placement (UndoHistory::Undo).
    bool Undo() { return undoHistory.Undo(*this); }

    // ---- Scattering and returning ----
    // _filterList null: every piece.
    void DecomposePuzzle(bool _allowForUnassembled, const std::vector<int>* _filterList = nullptr);
    // The seed the game's first scatter drew from (later shuffles do not change it); a puzzle
    // code carries it so that a friend's board starts scattered the same way.
    int scatterSeed() const { return scatterSeed_; }
    // The next scatter draws from `seed` instead of a new clock seed; once, so a later shuffle
    // still moves the pieces somewhere new. Before the first scatter it is also the seed
    // reported, so a resumed game, which is not scattered again, keeps its code.
    void ScatterNextWithSeed(int seed) {
        nextScatterSeed_ = seed;
        if (!scattered_) scatterSeed_ = seed;
    }
    void ShufflePuzzle();
    void NonrandomPuzzle();
    void Detach(int i);
    void MovePiece(int _id, engine::Vector3 _targetPosition, bool _useLocalSpace,
                   float _movementTime);
    void ReturnPiece(int _id, float _movementTime);
    // Places one loose piece for a hint: a random loose piece in no group, or, when every loose
    // piece is in a group, a random grouped piece together with its whole group. The piece in
    // the player's hand (and its group) is never taken. The id chosen, or -1 when nothing could
    // be placed (a hint that places nothing must cost nothing).
    int ReturnHintPiece(float _movementTime);
    void ReturnCurrentPiece(float _movementTime);
    void ReturnAll(float _movementTime);
    void FillParkPieces();
    void CreateUngroupedPiecesList();
    void UpdateUngroupedPiecesList();

    // ---- Progress strings ----
    std::string SaveProgress() const;
    std::string SavePositions() const;
    void LoadProgress(const std::string& game_state);
    void LoadPositions(const std::string& positions);
    void TryToClampAllGroups();
    // Scales where the loose pieces lie about the board's origin by k (their depth and the tray
    // stay): a saved game laid out for a board k times smaller than this one's comes back as the
    // player left it. Called after LoadPositions, before the groups are rebuilt.
    void ScaleLoosePieces(float k);
    void ResetProgress(const std::string& _saveKey);

    // ---- Framing ----
    engine::SpriteRenderer* GenerateBackground(const std::shared_ptr<engine::Texture2D>& _image,
                                               bool _adjustToPuzzle, bool _centerAnchoring);
    PuzzleAnchor SetAnchor(PuzzleAnchor _anchor);
    void AlignWithCameraCenter(engine::Camera* _camera, bool _centerAnchoring,
                               bool changeCameraSize, float _cameraSizeTuner);
    void FitToScreen(engine::Camera* _camera, ScreenAnchor _anchor);

    // ---- Swipe detection ----
    Direction checkSwipe(const engine::Touch& touch);
    float verticalMove() const;
    float horizontalValMove() const;
    float vertisalMove();
    float horisontalMove();
    Direction OnSwipeUp() const { return Direction::Vertical; }
    Direction OnSwipeDown() const { return Direction::Vertical; }
    Direction OnSwipeLeft() const { return Direction::Horizontal; }
    Direction OnSwipeRight() const { return Direction::Horizontal; }

  private:
    int scatterSeed_ = 0;
    bool scattered_ = false;
    std::optional<int> nextScatterSeed_;
    // True when the piece hangs directly under the root or under the camera (the tray).
    bool isUngroupedParent(const PuzzlePiece& p, const engine::Transform* cameraTransform) const;
    void release(int id);
    // The part of the main camera's view that scattered pieces may use (the tray's strip cut
    // off), in world units; false when there is no main camera.
    bool scatterView(engine::Rect& view);
    // The centre of a free spot in the view for a piece whose footprint is `half` on each side
    // of its centre: beside the board when there is room, off the UI and off `taken` when a few
    // draws find such a spot. `ui` is the UI's draw order, collected once for all the pieces.
    engine::Vector2 inViewSpot(const engine::Rect& view, engine::Vector2 half,
                               std::vector<engine::Rect>& taken,
                               const std::vector<engine::Canvas::Item>& ui);
    // Sends every member of the group to its place (or, with invertedRules, counts it as taken
    // apart where it lies) and removes the group.
    void placeGroup(PuzzlePieceGroup& group, float time);
    // Hands the tray the single loose pieces a restored game left lying on its strip.
    void parkPiecesLeftOnStrip();
};

}  // namespace board
