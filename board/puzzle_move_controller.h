#pragma once
// The piece tray ("park") on the puzzle root: a strip along the bottom edge (portrait) or the
// right edge (landscape) holding loose pieces in one scrolling row. Tray pieces are children of
// the main camera, so they keep their screen place and size while the board pans and zooms.
// The generator attaches it and sets generator, controller, puzzleParent, _camera, parkedSize,
// ejectOffset, the border offsets and ShowBorderCapability.
//
// Lengths are in units of d = lastOrtoSize / 6 (world units per unit at orthographic size 6).
// A piece is on the board (child of puzzleParent, layer "Default", scale 1), in the tray (child
// of the camera, layer "Foreground", scaled, id in controller->parkedPieces) or hidden (border
// mode, renderer disabled).
#include <functional>
#include <vector>

#include "engine/core/vector.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace engine {
class Camera;
}

namespace board {

class PuzzleController;
class PuzzlePiece;
class PuzzleGenerator_Runtime;

enum class ScreenAnchoring { Left = 0, Right = 1, Up = 2, Down = 3 };

class PuzzleMoveController : public engine::Component {
  public:
    // ---- Settings ----
    float MoveTime = 0.5f;
    ScreenAnchoring Anchoring = ScreenAnchoring::Down;
    float OffsetFromPiece = 0;
    float parkedSize = 0;
    float ScrollEndOffset = 0.5f;
    float scrollSpeed = 1;  // kept for the scenes; not read
    float ejectOffset = 2;
    bool ShowBorderCapability = false;

    engine::Ref<PuzzleGenerator_Runtime> generator;
    engine::Ref<PuzzleController> controller;
    engine::Ref<engine::GameObject> puzzleParent;  // the puzzle root
    // The camera controller of the main camera. Its class lives in the gameplay code, above the
    // board, so the tray holds it as a component and switches its panning through a hook.
    engine::Ref<engine::Component> _camera;

    // ---- State ----
    bool BorderAssembled = false;
    float currentOffsetFromBorderX = 1;
    float offsetFromBorderX = 1;
    float currentOffsetFromBorderY = 1;
    float offsetFromBorderY = 1;
    float lastOrtoSize = 0;
    float unblockTime = 0;
    float timer = 0;
    bool currenOrientation = false;  // true while portrait
    int lastPiecesCount = 0;
    bool lastOrientation = false;  // set at start against the screen, so its geometry applies

    float OffsetFromBorderX() const { return offsetFromBorderX; }
    void OffsetFromBorderX(float v) { offsetFromBorderX = currentOffsetFromBorderX = v; }
    float OffsetFromBorderY() const { return offsetFromBorderY; }
    void OffsetFromBorderY(float v) { offsetFromBorderY = currentOffsetFromBorderY = v; }

    // ---- Hooks installed by the gameplay code (the classes behind them sit above the board) ----
    // How the generator finds the camera controller on the main camera's object. While it is
    // empty the tray is made without a camera controller.
    static inline std::function<engine::Component*(engine::GameObject*)> findCameraController;
    // Switches the camera controller's one-finger panning off (true) or on (false).
    static inline std::function<void(engine::Component*, bool)> setCameraPanningDisabled;
    // Reads whether the camera controller's panning is off.
    static inline std::function<bool(engine::Component*)> cameraPanningDisabled;
    // The device type: 0 phone, 1 tablet. Empty: a phone.
    static inline std::function<int()> deviceType;
    // The screen has a cut-out. Empty: the safe area is smaller than the screen.
    static inline std::function<bool()> hasNotch;

    // ---- Lifecycle ----
    void Start() override;
    void Update() override;

    // ---- Operations ----
    void ZoomAdjust();
    void UpdatePark(int id);
    void MovePieces();
    void BorderSet(bool show);
    void Repark(float moveTime = -1);
    void DecomposePuzzle(bool allowForUnassembled, const std::vector<int>& list, float moveTime);
    void SetOffset(bool force);
    void ScrollOffset(float offset, float moveTime);
    float isScrollable(float offset);
    float getReverseScrollLimit();
    void attachObject(int id);
    void detachObject(int id);
    bool isOut(engine::Vector3 worldPosition) const;
    // The world line that isOut compares against, across the strip: the strip lies below it
    // (Down), above it (Up), right of it (Right) or left of it (Left).
    float stripLine() const;
    void MovePiece(int id, engine::Vector3 target, bool localSpace, float time);
    void RandomizeRotation(int id);
    bool isBorderElement(int id) const;
    bool isBorderAssembled(const std::vector<int>& list) const;
    void HideNonBorder(const std::vector<int>& list);
    void ShowNonBorder(const std::vector<int>& list);
    void stopMovesIfPresent();
    std::vector<int> isNothingMoving() const;

    // The loose pieces: the board's ungroupedPieces with groups on, else its movedPieces.
    std::vector<int> loosePieces() const;
    // d, the tray's length unit (lastOrtoSize / 6).
    float unit() const { return lastOrtoSize / 6.f; }
    bool sideStrip() const {
        return Anchoring == ScreenAnchoring::Left || Anchoring == ScreenAnchoring::Right;
    }

  private:
    engine::Camera* mainCamera() const;
    // A screen corner (pixels) in the camera's local space.
    engine::Vector3 cornerLocal(float sx, float sy) const;
    engine::Vector3 cornerWorld(float sx, float sy) const;
    bool isTablet() const;
    void setCameraPanning(bool disabled);
    bool cameraPanningOff() const;
    void setPortraitShortRow(int n);
    void setLandscapeShortRow(int n);
    void setPortraitGeometry();
    void setLandscapeGeometry();
    bool cameraPanningOff_ = false;  // without a camera controller the tray keeps the flag
    // The grid's cell along the row (world units, unscaled); 0 without a generator.
    float cellAlong() const;
    // From a tray piece's pivot to its picture's middle along the row, shown upright.
    float pictureOffsetAlong(const PuzzlePiece& p) const;
    // Where a tray piece's slot is along the row (camera-local): its picture's middle less half
    // a knobless cell, where the tables' pivot would be.
    float slotAlong(const PuzzlePiece& p) const;
    // Across the strip, from a piece's pivot to the near and far ends of its picture, knobs
    // included, upright and unscaled, the widest over every piece of the board: every layout
    // reads the same reach, so the row keeps one line whichever pieces it holds.
    void acrossReach(float& lo, float& hi) const;
    // The depth of the strip across (world units) that a tray piece's picture may fill.
    float acrossRoom() const;
    // Moves the row one frame along its glide.
    void glide(float dt);
    float scrollGlide_ = 0;     // the way the row still glides, in units of d
    float scrollVelocity_ = 0;  // of the finger scrolling the row, d a second
    bool fingerScrolling_ = false;
    std::vector<int> laidOut_;  // the tray's pieces at its last layout
    // acrossReach for one board and one side: the pieces' pictures never change once cut.
    mutable const void* reachBoard_ = nullptr;
    mutable size_t reachPieces_ = 0;
    mutable int reachSide_ = -1;
    mutable float reachLo_ = 0, reachHi_ = 0;
};

}  // namespace board
