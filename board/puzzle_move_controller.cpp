#include "board/puzzle_move_controller.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "board/board_random.h"
#include "board/list_shuffle.h"
#include "board/puzzle_controller.h"
#include "board/puzzle_generator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"

namespace board {
namespace {

using engine::Vector3;

template <class T>
bool contains(const std::vector<T>& v, const T& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}
template <class T>
void removeFirst(std::vector<T>& v, const T& x) {
    if (auto it = std::find(v.begin(), v.end(), x); it != v.end()) v.erase(it);
}

bool screenPortrait() {
    return engine::Screen::height > engine::Screen::width;
}
bool screenLandscape() {
    return engine::Screen::width > engine::Screen::height;
}

// How far one notch of the mouse wheel scrolls the row, in units of d.
constexpr float kWheelStep = 1.5f;
// The row glides on after a flick or a wheel notch and slows down by itself: each second the
// way left to go shrinks by e^-kGlideRate, so a flick at v (d a second) carries it v / kGlideRate
// further and a notch is mostly done in half a second.
constexpr float kGlideRate = 6.f;
// Slower flicks (d a second) stop where the finger left the row.
constexpr float kMinFlick = 2.f;

// Columns of the tuning tables: the generator's row counts.
constexpr std::array<int, 8> kRows{2, 4, 5, 6, 8, 10, 12, 14};
int rowColumn(int rows) {
    for (size_t i = 0; i < kRows.size(); ++i)
        if (kRows[i] == rows) return static_cast<int>(i);
    return -1;
}

// Portrait X offset of a short row, by device and tray count (rows 1..4 tablet, 1..3 phone).
constexpr float kTabletShortX[4][8] = {{2.5f, 3.2f, 3.7f, 3.7f, 3.7f, 4, 4, 4},
                                       {1.9f, 2.7f, 2.8f, 2.8f, 2.9f, 3, 3.3f, 3},
                                       {1, 1.6f, 2, 2, 2.3f, 2.5f, 2.3f, 2.5f},
                                       {0.5f, 1, 1.5f, 1.3f, 1.5f, 1.8f, 1.6f, 2}};
constexpr float kPhoneShortX[3][8] = {{1.3f, 1.5f, 1.7f, 1.7f, 1.7f, 2.2f, 2, 2},
                                      {0, 0.9f, 1, 1, 1, 1.5f, 1.3f, 1.5f},
                                      {-0.3f, 0, 0.5f, 0.5f, 0.5f, 0.8f, 0.6f, 1.5f}};

// Portrait row geometry by rows.
constexpr float kPortraitGap[8] = {-1.05f, 0.15f, 0.2f, 0.4f, 0.8f, 0.8f, 1, 1.1f};
constexpr float kPortraitSize[8] = {0.19f, 0.19f, 0.1625f, 0.16f, 0.17f, 0.17f, 0.164f, 0.164f};
constexpr float kPortraitX[8] = {-0.5f, 0, 0.3f, 0.3f, -0.2f, 0.2f, 0.3f, 0.3f};

struct LandscapeRow {
    float gap, size, x, y;
};
// Landscape row geometry by rows (a kKeep gap: that row count keeps the previous values).
constexpr float kKeep = -1000;
constexpr LandscapeRow kTabletLandscape[8] = {{-1, 0.25f, 3.5f, 1.5f},   {0.5f, 0.25f, 3.5f, 2.5f},
                                              {1, 0.24f, 3.5f, 2.5f},    {1.2f, 0.25f, 3.5f, 1.5f},
                                              {1.4f, 0.25f, 3.5f, 1.5f}, {1.5f, 0.25f, 3.5f, 1.5f},
                                              {1.7f, 0.25f, 3.5f, 1.5f}, {1.7f, 0.25f, 3.5f, 1.5f}};
constexpr LandscapeRow kPhoneLandscape[8] = {{0, 0.35f, 2.8f, 1.5f},    {1.4f, 0.35f, 2.8f, 2.5f},
                                             {2.4f, 0.35f, 2.8f, 2.5f}, {2.4f, 0.35f, 2.8f, 1.5f},
                                             {2.4f, 0.35f, 2.8f, 1.5f}, {2, 0.35f, 2.8f, 1.5f},
                                             {kKeep, 0, 0, 0},          {kKeep, 0, 0, 0}};

}  // namespace

// ---- Helpers ----

engine::Camera* PuzzleMoveController::mainCamera() const {
    return engine::Camera::main();
}

Vector3 PuzzleMoveController::cornerWorld(float sx, float sy) const {
    engine::Camera* cam = mainCamera();
    return cam ? cam->ScreenToWorldPoint(Vector3(sx, sy, 0)) : Vector3(sx, sy, 0);
}

Vector3 PuzzleMoveController::cornerLocal(float sx, float sy) const {
    engine::Camera* cam = mainCamera();
    if (!cam) return Vector3(sx, sy, 0);
    return cam->transform()->InverseTransformPoint(cornerWorld(sx, sy));
}

bool PuzzleMoveController::isTablet() const {
    return deviceType && deviceType() == 1;
}

void PuzzleMoveController::setCameraPanning(bool disabled) {
    if (_camera && setCameraPanningDisabled) setCameraPanningDisabled(_camera.get(), disabled);
    cameraPanningOff_ = disabled;
}

bool PuzzleMoveController::cameraPanningOff() const {
    if (_camera && cameraPanningDisabled) return cameraPanningDisabled(_camera.get());
    return cameraPanningOff_;
}

std::vector<int> PuzzleMoveController::loosePieces() const {
    if (!controller) return {};
    return controller->enablePiecesGroups ? controller->ungroupedPieces : controller->movedPieces;
}

float PuzzleMoveController::cellAlong() const {
    if (!controller || !generator || generator->cols <= 0 || generator->rows <= 0) return 0;
    const Vector3 board = controller->puzzleBounds.size();
    return sideStrip() ? board.y / static_cast<float>(generator->rows)
                       : board.x / static_cast<float>(generator->cols);
}

float PuzzleMoveController::pictureOffsetAlong(const PuzzlePiece& p) const {
    engine::Camera* cam = mainCamera();
    if (!cam || !p.transform) return 0;
    const engine::Quaternion turn = p.transform->localRotation();
    p.transform->setLocalRotation(p.startRotation);
    const Vector3 natural =
        cam->transform()->InverseTransformVector(PieceBounds(p).center - p.transform->position());
    p.transform->setLocalRotation(turn);
    return sideStrip() ? natural.y : natural.x;
}

float PuzzleMoveController::slotAlong(const PuzzlePiece& p) const {
    const Vector3 at = p.transform ? p.transform->localPosition() : Vector3();
    const float pivot = sideStrip() ? at.y : at.x;
    const float cell = cellAlong();
    if (cell <= 0) return pivot;
    const float k = p.transform->localScale().x;
    const float knobless = (sideStrip() ? -1.f : 1.f) * k * cell / 2;
    return pivot + pictureOffsetAlong(p) - knobless;
}

// ---- Lifecycle ----

void PuzzleMoveController::Start() {
    if (controller)
        for (const PuzzlePiecePtr& p : controller->pieces)
            if (p && p->renderer) p->renderer->sortingLayerName = "Default";
    currentOffsetFromBorderX = offsetFromBorderX;
    currentOffsetFromBorderY = offsetFromBorderY;
    if (screenPortrait()) {
        currenOrientation = true;
        Anchoring = ScreenAnchoring::Down;
    } else {
        currenOrientation = false;
        Anchoring = ScreenAnchoring::Right;
    }
    // The row geometry of the starting orientation applies at once. (lastOrientation starting
    // false, as landscape, kept a tray that starts in landscape on the generator's values: its
    // pieces, whose pivot is the top-left corner of their cell, hung half off the right edge.)
    lastOrientation = !currenOrientation;
    SetOffset(false);
    ZoomAdjust();
}

void PuzzleMoveController::Update() {
    if (!controller) return;
    PuzzleController& board = *controller;
    timer += engine::Time::deltaTime;

    // Pieces the board flagged for the tray.
    const std::vector<int> parked = board.parkedPieces;
    bool attached = false;
    for (int id : parked) {
        if (id < 0 || id >= static_cast<int>(board.pieces.size())) continue;
        PuzzlePiece& p = *board.pieces[static_cast<size_t>(id)];
        if (p.toPark) {
            p.toPark = false;
            attachObject(id);
            attached = true;
        }
    }
    if (attached) Repark(-1);

    // Pieces dragged out of the strip leave it, once nothing is sliding: a piece in transit may
    // lie outside it for a moment. The piece the player holds leaves at once, even while the row
    // still slides; kept in the tray list until the row settled, it was a tray piece when let go,
    // and the drop's re-layout slid it back into the row.
    bool walkEnded = true;
    bool anyLeft = false;
    bool heldLeft = false;
    auto leave = [&](int id, PuzzlePiece& p) {
        if (p.move.running()) p.move.Stop();
        p.isMoving = false;
        removeFirst(board.parkedPieces, id);
        detachObject(id);
        if (p.isClicked && board.randomizeRotation) RandomizeRotation(id);
        anyLeft = true;
    };
    for (int id : parked) {
        if (id < 0 || id >= static_cast<int>(board.pieces.size())) continue;
        PuzzlePiece& p = *board.pieces[static_cast<size_t>(id)];
        if (!p.isClicked || !p.transform || !isOut(p.transform->position())) continue;
        leave(id, p);
        heldLeft = true;
    }
    for (int id : parked) {
        if (id < 0 || id >= static_cast<int>(board.pieces.size())) continue;
        PuzzlePiece& p = *board.pieces[static_cast<size_t>(id)];
        if (!contains(board.parkedPieces, id)) continue;
        if (p.move.running()) {
            walkEnded = false;
            break;
        }
        if (!p.transform || !isOut(p.transform->position())) continue;
        leave(id, p);
    }
    // Pieces the board took out of the tray (placed by a hint, sent home): the row closes up
    // instead of keeping their empty slots.
    if (walkEnded && !anyLeft && !board.parkedPieces.empty())
        for (int id : laidOut_)
            if (!contains(board.parkedPieces, id)) {
                anyLeft = true;
                break;
            }
    if ((walkEnded || heldLeft) && anyLeft) {
        SetOffset(false);
        Repark(-1);
    }

    // The device turned.
    if (screenPortrait() && !currenOrientation) {
        currenOrientation = true;
        Anchoring = ScreenAnchoring::Down;
        SetOffset(false);
        currentOffsetFromBorderX = offsetFromBorderX;
        currentOffsetFromBorderY = offsetFromBorderY;
        Repark(-1);
    } else if (screenLandscape() && currenOrientation) {
        currenOrientation = false;
        Anchoring = ScreenAnchoring::Right;
        SetOffset(false);
        const bool notch =
            hasNotch
                ? hasNotch()
                : (engine::Screen::safeArea.width < static_cast<float>(engine::Screen::width) ||
                   engine::Screen::safeArea.height < static_cast<float>(engine::Screen::height));
        if (notch) OffsetFromBorderY(offsetFromBorderY + 0.2f);
        currentOffsetFromBorderX = offsetFromBorderX;
        currentOffsetFromBorderY = offsetFromBorderY;
        Repark(-1);
    }

    // The frame of the picture is complete: the hidden pieces come back, once.
    if (ShowBorderCapability && !BorderAssembled && isBorderAssembled(loosePieces())) {
        BorderSet(true);
        BorderAssembled = true;
    }

    engine::Camera* cam = mainCamera();
    auto touchWorld = [&](engine::Vector2 screen) {
        return cam ? cam->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0))
                   : Vector3(screen.x, screen.y, 0);
    };

    const std::vector<engine::Touch>& touches = engine::Input::touches();
    bool in = false;
    for (const engine::Touch& t : touches)
        if (!isOut(touchWorld(t.position))) in = true;
    board.isIn = in;

    const float dt = engine::Time::deltaTime;
    if (touches.empty()) {
        setCameraPanning(false);
        // The finger that scrolled the row has let go: a flick carries the row on.
        if (fingerScrolling_ && std::fabs(scrollVelocity_) > kMinFlick)
            scrollGlide_ = scrollVelocity_ / kGlideRate;
        fingerScrolling_ = false;
        scrollVelocity_ = 0;
        // A mouse makes no touches, so it cannot swipe the row: its wheel over the strip scrolls
        // it instead (down or right reveals the later pieces). While a piece is held the wheel
        // turns that piece.
        const engine::Vector2 wheel = engine::Input::mouseScrollDelta();
        if ((wheel.x != 0 || wheel.y != 0) && !board.GetCurrentPiece()) {
            const Vector3 m = engine::Input::mousePosition();
            if (!isOut(touchWorld(engine::Vector2(m.x, m.y))))
                scrollGlide_ += (wheel.y - wheel.x) * kWheelStep;
        }
        glide(dt);
        return;
    }

    const bool side = sideStrip();
    bool scrolled = false;
    for (const engine::Touch& t : touches) {
        if (!isOut(touchWorld(board.fingerUp))) setCameraPanning(true);
        if (isOut(touchWorld(t.position))) continue;
        // A finger on the strip catches a gliding row.
        if (t.phase == engine::TouchPhase::Began) scrollGlide_ = 0;
        const Direction d = board.checkSwipe(t);
        if (d != (side ? Direction::Vertical : Direction::Horizontal) || !cameraPanningOff())
            continue;
        const float amount = side ? board.vertisalMove() : board.horisontalMove();
        stopMovesIfPresent();
        const float S = cam ? cam->orthographicSize : 6.f;
        if (S > 0) {
            const float step = amount / (S / 6.f);
            ScrollOffset(step, 0);
            // The finger's speed, smoothed over the last few frames, for the flick.
            if (dt > 0) scrollVelocity_ += (step / dt - scrollVelocity_) * 0.5f;
            scrolled = true;
        }
    }
    if (scrolled) {
        fingerScrolling_ = true;
        scrollGlide_ = 0;
    } else {
        scrollVelocity_ *= 0.5f;  // a finger held still lets go without a flick
        glide(dt);
    }
}

void PuzzleMoveController::glide(float dt) {
    if (scrollGlide_ == 0 || !(dt > 0)) return;
    const float step = std::fabs(scrollGlide_) < 0.01f
                           ? scrollGlide_
                           : scrollGlide_ * (1.f - std::exp(-kGlideRate * dt));
    stopMovesIfPresent();
    const float allowed = isScrollable(step);
    ScrollOffset(step, 0);
    // At either end of the row the glide stops.
    if (std::fabs(allowed) + 1e-5f < std::fabs(step))
        scrollGlide_ = 0;
    else
        scrollGlide_ -= step;
}

// ---- Layout ----

void PuzzleMoveController::ZoomAdjust() {
    engine::Camera* cam = mainCamera();
    if (!cam || cam->orthographicSize == lastOrtoSize) return;
    lastOrtoSize = cam->orthographicSize;
    stopMovesIfPresent();
    Repark(0);
}

void PuzzleMoveController::Repark(float moveTime) {
    if (!controller) return;
    const std::vector<int> list = controller->parkedPieces;
    DecomposePuzzle(true, list, moveTime);
}

void PuzzleMoveController::DecomposePuzzle(bool allowForUnassembled, const std::vector<int>& list,
                                           float moveTime) {
    if (!controller) return;
    PuzzleController& board = *controller;
    board.parkedPieces = std::vector<int>();
    if (!board.IsAssembled() && !allowForUnassembled) return;

    engine::Random::InitState(ClockSeed());

    const int count = static_cast<int>(board.pieces.size());
    if (board.changeOnlyRotation) {
        for (int id : list) {
            if (id < 0 || id >= count) continue;
            if (!contains(board.movedPieces, id)) board.movedPieces.push_back(id);
            PuzzlePiece& p = *board.pieces[static_cast<size_t>(id)];
            if (board.randomizeRotation && p.transform)
                p.transform->setLocalRotation(p.startRotation);
        }
    } else {
        engine::Camera* cam = mainCamera();
        const float d = unit();
        const float w = cam ? static_cast<float>(cam->pixelWidth()) : 0.f;
        const float h = cam ? static_cast<float>(cam->pixelHeight()) : 0.f;
        const Vector3 bl = cornerLocal(0, 0);
        const Vector3 tl = cornerLocal(0, h);
        const Vector3 br = cornerLocal(w, 0);
        const float ownZ =
            cam ? cam->transform()->InverseTransformPoint(transform()->position()).z : 0.f;

        // Along the row, pictures follow each other at the step the tables give for pieces
        // without knobs (d * (cell + OffsetFromPiece) between their middles), plus the knobs at
        // the size they are shown: laid out by the knobs' size in the world instead, the gaps
        // between the pictures grew and shrank with every knob (by more the larger the tray
        // shows its pieces). Without the grid's cell size the row is laid out by the pieces'
        // own sizes.
        const float cell = cellAlong();
        const float sign = sideStrip() ? -1.f : 1.f;  // a knobless picture lies after its pivot
        float reachLo = 0, reachHi = 0;
        acrossReach(reachLo, reachHi);
        const bool reachKnown = reachHi > reachLo;
        bool first = true;
        float previousEnd = 0;  // along the strip, camera-local
        float previousCentre = 0, previousSize = 0;
        for (int id : list) {
            if (id < 0 || id >= count) continue;
            PuzzlePiece& p = *board.pieces[static_cast<size_t>(id)];
            if (!p.transform) continue;
            if (p.renderer && !p.renderer->enabled()) continue;  // hidden by border mode

            attachObject(id);
            const engine::Vector3 s = p.size;
            Vector3 target;
            switch (Anchoring) {
                case ScreenAnchoring::Down:
                case ScreenAnchoring::Up: {
                    const Vector3 E = Anchoring == ScreenAnchoring::Down ? bl : tl;
                    target.y = Anchoring == ScreenAnchoring::Down
                                   ? E.y + d * currentOffsetFromBorderY
                                   : E.y - d * currentOffsetFromBorderY;
                    const float start = first ? E.x + d * currentOffsetFromBorderX
                                              : previousEnd + d * OffsetFromPiece;
                    target.x = start + d * s.x / 2;
                    previousEnd = target.x + d * s.x / 2;
                    break;
                }
                case ScreenAnchoring::Right:
                case ScreenAnchoring::Left: {
                    const Vector3 E = Anchoring == ScreenAnchoring::Right ? br : bl;
                    target.x = Anchoring == ScreenAnchoring::Right
                                   ? E.x - d * currentOffsetFromBorderX
                                   : E.x + d * currentOffsetFromBorderX;
                    const float start = first ? E.y + d * currentOffsetFromBorderY
                                              : previousEnd + d * OffsetFromPiece;
                    target.y = start + d * s.y / 2;
                    previousEnd = target.y + d * s.y / 2;
                    break;
                }
            }
            if (cell > 0) {
                const float k = p.transform->localScale().x;
                const float size = sideStrip() ? s.y : s.x;
                float& along = sideStrip() ? target.y : target.x;
                // The first slot as the tables place it, the others one step on.
                const float centre = first
                                         ? along - d * size / 2 + d * cell / 2 + sign * k * cell / 2
                                         : previousCentre + d * (cell + OffsetFromPiece) +
                                               k * ((previousSize + size) / 2 - cell);
                along = centre - pictureOffsetAlong(p);
                previousCentre = centre;
                previousSize = size;
            }
            // The tables' places were made for pieces about as wide as tall: a wider piece (a
            // wide picture in few pieces, a knob towards the edge) hung over the screen's edge.
            // The row moves in from the edge just as far as its widest reach needs; a row that
            // fits keeps the tables' line.
            if (reachKnown) {
                const float k = p.transform->localScale().x;
                switch (Anchoring) {
                    case ScreenAnchoring::Right:
                        target.x = std::min(target.x, br.x - k * reachHi);
                        break;
                    case ScreenAnchoring::Left:
                        target.x = std::max(target.x, bl.x - k * reachLo);
                        break;
                    case ScreenAnchoring::Down:
                        target.y = std::max(target.y, bl.y - k * reachLo);
                        break;
                    case ScreenAnchoring::Up:
                        target.y = std::min(target.y, tl.y - k * reachHi);
                        break;
                }
            }
            first = false;
            board.parkedPieces.push_back(id);
            target.z = ownZ - 1 - 0.001f * static_cast<float>(id + 1);
            MovePiece(id, target, true, moveTime == -1 ? MoveTime : moveTime);
            if (board.randomizeRotation) p.transform->setLocalRotation(p.startRotation);
        }
    }

    laidOut_ = board.parkedPieces;
    unblockTime = timer + MoveTime + 0.5f;
    if (board.enablePiecesGroups && board.ungroupedPieces.empty())
        board.CreateUngroupedPiecesList();
}

void PuzzleMoveController::attachObject(int id) {
    if (!controller || id < 0 || id >= static_cast<int>(controller->pieces.size())) return;
    PuzzlePiece& p = *controller->pieces[static_cast<size_t>(id)];
    engine::Camera* cam = mainCamera();
    if (!p.transform || !cam) return;
    const float s0 = controller->pieces[0]->size.y;
    float k = s0 > 0 ? cam->orthographicSize * parkedSize / s0 : parkedSize;
    // A piece too wide for the strip's depth (a wide picture in few pieces on a side strip)
    // is shown smaller, all alike, instead of hanging off the screen or past the strip's line.
    float lo = 0, hi = 0;
    acrossReach(lo, hi);
    if (const float room = acrossRoom(); hi > lo && room > 0) k = std::min(k, room / (hi - lo));
    if (p.transform->parent() != cam->transform()) p.transform->SetParent(cam->transform(), true);
    p.transform->setLocalScale(Vector3(k, k, 1));
    if (p.renderer) p.renderer->sortingLayerName = "Foreground";
}

void PuzzleMoveController::detachObject(int id) {
    if (!controller || id < 0 || id >= static_cast<int>(controller->pieces.size())) return;
    PuzzlePiece& p = *controller->pieces[static_cast<size_t>(id)];
    if (!p.transform) return;
    p.transform->setLocalScale(Vector3::one());
    engine::Transform* root = puzzleParent ? puzzleParent->transform() : transform();
    p.transform->SetParent(root, true);
    p.transform->setLocalScale(Vector3::one());
    if (p.renderer) p.renderer->sortingLayerName = "Default";
}

void PuzzleMoveController::acrossReach(float& lo, float& hi) const {
    lo = hi = 0;
    if (!controller) return;
    const bool side = sideStrip();
    if (reachBoard_ == controller.get() && reachPieces_ == controller->pieces.size() &&
        reachSide_ == static_cast<int>(side)) {
        lo = reachLo_;
        hi = reachHi_;
        return;
    }
    bool any = false;
    for (const PuzzlePiecePtr& p : controller->pieces) {
        const engine::SpriteRenderer* r = p ? p->renderer.get() : nullptr;
        if (!r || !r->sprite) continue;
        const engine::Vector2 size = r->sprite->size();
        const engine::Vector2 pivot = r->sprite->pivot();
        const float from = side ? -pivot.x * size.x : -pivot.y * size.y;
        const float to = side ? (1 - pivot.x) * size.x : (1 - pivot.y) * size.y;
        lo = any ? std::min(lo, from) : from;
        hi = any ? std::max(hi, to) : to;
        any = true;
    }
    reachBoard_ = controller.get();
    reachPieces_ = controller->pieces.size();
    reachSide_ = static_cast<int>(side);
    reachLo_ = lo;
    reachHi_ = hi;
}

float PuzzleMoveController::acrossRoom() const {
    const float d = unit();
    const float depth = sideStrip() ? offsetFromBorderX : offsetFromBorderY;
    return d * (depth + ejectOffset);
}

float PuzzleMoveController::stripLine() const {
    engine::Camera* cam = mainCamera();
    const float w = cam ? static_cast<float>(cam->pixelWidth()) : 0.f;
    const float h = cam ? static_cast<float>(cam->pixelHeight()) : 0.f;
    const float d = unit();
    switch (Anchoring) {
        case ScreenAnchoring::Left:
            return cornerWorld(0, 0).x + d * (offsetFromBorderX + ejectOffset);
        case ScreenAnchoring::Right:
            return cornerWorld(w, 0).x - d * (offsetFromBorderX + ejectOffset);
        case ScreenAnchoring::Up:
            return cornerWorld(0, h).y - d * (offsetFromBorderY + ejectOffset);
        case ScreenAnchoring::Down:
            return cornerWorld(0, 0).y + d * (offsetFromBorderY + ejectOffset);
    }
    return 0;
}

bool PuzzleMoveController::isOut(Vector3 p) const {
    const float line = stripLine();
    switch (Anchoring) {
        case ScreenAnchoring::Left:
            return p.x > line;
        case ScreenAnchoring::Right:
            return p.x < line;
        case ScreenAnchoring::Up:
            return p.y < line;
        case ScreenAnchoring::Down:
            return p.y > line;
    }
    return true;
}

void PuzzleMoveController::MovePiece(int id, Vector3 target, bool localSpace, float time) {
    if (!controller || id < 0 || id >= static_cast<int>(controller->pieces.size())) {
        engine::Log::Warning(
            "<color=red>WARNING</color>: No suitable piece for returning (all in place or "
            "grouped)",
            gameObject()->name());
        return;
    }
    PuzzleController& board = *controller;
    PuzzlePiece& p = *board.pieces[static_cast<size_t>(id)];
    if (!p.transform) return;
    if (time != 0) {
        if (time < 0) time = board.movementTime;
        if (p.move.running()) p.move.Stop();
        p.isMoving = false;
        p.move = StartCoroutine(p.Move(target, localSpace, time));
    } else {
        if (p.move.running()) p.move.Stop();
        p.isMoving = false;
        if (localSpace)
            p.transform->setLocalPosition(target);
        else
            p.transform->setPosition(target);
    }
    if (target == p.startPosition) {
        p.Assemble();
        removeFirst(board.movedPieces, id);
        removeFirst(board.ungroupedPieces, id);
    } else if (!contains(board.movedPieces, id)) {
        board.movedPieces.push_back(id);
    }
}

void PuzzleMoveController::RandomizeRotation(int id) {
    if (!controller || id < 0 || id >= static_cast<int>(controller->pieces.size())) return;
    PuzzlePiece& p = *controller->pieces[static_cast<size_t>(id)];
    if (!p.transform) return;
    const int k = engine::Random::Range(0, 3);
    p.transform->RotateAround(PieceBounds(p).center, Vector3(0, 0, 1),
                              90.f * static_cast<float>(k));
}

// ---- Scrolling ----

void PuzzleMoveController::ScrollOffset(float offset, float moveTime) {
    const float allowed = isScrollable(offset);
    if (sideStrip())
        currentOffsetFromBorderY += allowed;
    else
        currentOffsetFromBorderX += allowed;
    Repark(moveTime);
}

// Scroll requests and the limits are in units of d; the positions they come from are camera-
// local world units, so they are divided by d (at the reference size 6 the two agree).
float PuzzleMoveController::isScrollable(float offset) {
    if (!controller || controller->parkedPieces.empty()) return 0;
    if (offset <= 0) {
        const float L = getReverseScrollLimit();
        if (L > 0) return 0;
        return std::max(offset, L);
    }
    const int firstId = controller->parkedPieces.front();
    if (firstId < 0 || firstId >= static_cast<int>(controller->pieces.size())) return 0;
    const PuzzlePiece& first = *controller->pieces[static_cast<size_t>(firstId)];
    if (!first.transform) return 0;
    const float d = unit();
    if (d <= 0) return 0;
    Vector3 P = first.transform->localPosition();
    (sideStrip() ? P.y : P.x) = slotAlong(first);
    // The first slot's home: half a knobless cell past the row's start (half the piece without
    // the grid's cell size).
    const float cell = cellAlong();
    const float firstHalf = cell > 0 ? cell / 2 : (sideStrip() ? first.size.y : first.size.x) / 2;
    float A;
    if (sideStrip()) {
        engine::Camera* cam = mainCamera();
        const float w = cam ? static_cast<float>(cam->pixelWidth()) : 0.f;
        const Vector3 E =
            Anchoring == ScreenAnchoring::Right ? cornerLocal(w, 0) : cornerLocal(0, 0);
        A = (E.y + d * offsetFromBorderY + d * firstHalf) - P.y;
    } else {
        engine::Camera* cam = mainCamera();
        const float h = cam ? static_cast<float>(cam->pixelHeight()) : 0.f;
        const Vector3 E =
            Anchoring == ScreenAnchoring::Down ? cornerLocal(0, 0) : cornerLocal(0, h);
        A = (E.x + d * offsetFromBorderX + d * firstHalf) - P.x;
    }
    A /= d;
    if (A < 0) return 0;
    return std::min(A, offset);
}

float PuzzleMoveController::getReverseScrollLimit() {
    if (!controller || controller->parkedPieces.empty()) return 0;
    const int lastId = controller->parkedPieces.back();
    const int count = static_cast<int>(controller->pieces.size());
    if (lastId < 0 || lastId >= count) return 0;
    const PuzzlePiece& last = *controller->pieces[static_cast<size_t>(lastId)];
    if (!last.transform) return 0;
    const float d = unit();
    if (d <= 0) return 0;
    engine::Camera* cam = mainCamera();
    const float w = cam ? static_cast<float>(cam->pixelWidth()) : 0.f;
    const float h = cam ? static_cast<float>(cam->pixelHeight()) : 0.f;
    const float s0y = controller->pieces[0]->size.y;
    const engine::Vector3 s = last.size;
    Vector3 P = last.transform->localPosition();
    (sideStrip() ? P.y : P.x) = slotAlong(last);
    float limit = 0;
    switch (Anchoring) {
        case ScreenAnchoring::Down:
            limit = cornerLocal(w, 0).x - d * ScrollEndOffset * s0y - d * s.x / 2 * s0y - P.x;
            break;
        case ScreenAnchoring::Up:
            limit = cornerLocal(w, h).x - d * ScrollEndOffset - d * s.x / 2 - P.x;
            break;
        case ScreenAnchoring::Right:
            limit = cornerLocal(w, h).y - d * ScrollEndOffset - d * s.y / 2 - P.y;
            break;
        case ScreenAnchoring::Left:
            limit = cornerLocal(0, h).y - d * ScrollEndOffset - d * s.y / 2 - P.y;
            break;
    }
    return limit / d;
}

// ---- Tuning ----

void PuzzleMoveController::setPortraitShortRow(int n) {
    const int c = rowColumn(generator ? generator->rows : 0);
    if (c < 0) return;
    if (isTablet()) {
        if (n >= 1 && n <= 4) OffsetFromBorderX(kTabletShortX[n - 1][c]);
    } else if (n >= 1 && n <= 3) {
        OffsetFromBorderX(kPhoneShortX[n - 1][c]);
    }
}

void PuzzleMoveController::setLandscapeShortRow(int n) {
    const bool tablet = isTablet();
    switch (n) {
        case 1:
            OffsetFromBorderY(6);
            break;
        case 2:
            OffsetFromBorderY(4);
            break;
        case 3:
            OffsetFromBorderY(tablet ? 3.15f : 3.3f);
            break;
        case 4:
            if (tablet) OffsetFromBorderY(3.3f);
            break;
        default:
            break;
    }
}

void PuzzleMoveController::setPortraitGeometry() {
    ejectOffset = 0.8f;
    const int c = rowColumn(generator ? generator->rows : 0);
    if (c >= 0) {
        OffsetFromPiece = kPortraitGap[c];
        parkedSize = kPortraitSize[c];
        OffsetFromBorderX(kPortraitX[c]);
    }
    OffsetFromBorderY(1.5f);
}

void PuzzleMoveController::setLandscapeGeometry() {
    const bool tablet = isTablet();
    const int c = rowColumn(generator ? generator->rows : 0);
    if (c >= 0) {
        const LandscapeRow& r = tablet ? kTabletLandscape[c] : kPhoneLandscape[c];
        if (r.gap != kKeep) {
            ejectOffset = 2;
            OffsetFromPiece = r.gap;
            parkedSize = r.size;
            OffsetFromBorderX(r.x);
            OffsetFromBorderY(r.y);
        }
    }
    if (tablet) OffsetFromBorderX(1.9f);
}

void PuzzleMoveController::SetOffset(bool force) {
    if (!controller) return;
    const int n = static_cast<int>(controller->parkedPieces.size());
    if (n != lastPiecesCount) {
        lastPiecesCount = n;
        const int shortMax = isTablet() ? 4 : 3;
        if (n >= 1 && n <= shortMax) {
            if (currenOrientation)
                setPortraitShortRow(n);
            else
                setLandscapeShortRow(n);
        } else if (n > 0) {
            const float L = getReverseScrollLimit();
            if (L > 0) ScrollOffset(L, -1);
        }
    }
    if (currenOrientation != lastOrientation || force) {
        lastOrientation = currenOrientation;
        if (currenOrientation)
            setPortraitGeometry();
        else
            setLandscapeGeometry();
    }
}

// ---- Gathering and border mode ----

void PuzzleMoveController::UpdatePark(int id) {
    if (!controller) return;
    PuzzleController& board = *controller;
    if (id >= 0 && id < static_cast<int>(board.pieces.size())) {
        const PuzzlePiece& p = *board.pieces[static_cast<size_t>(id)];
        const std::vector<int> loose = loosePieces();
        // Judged by where the picture is, as the player sees it: the pivot is the top-left
        // corner of the cell, up to a whole piece away from the picture's middle.
        if (p.transform && !isOut(PieceBounds(p).center) && !contains(board.parkedPieces, id) &&
            contains(loose, id))
            board.parkedPieces.push_back(id);
    }
    Repark(-1);
}

void PuzzleMoveController::MovePieces() {
    if (!controller || unblockTime > timer) return;
    std::vector<int> list = loosePieces();
    IListExtensions::Shuffle(list);
    DecomposePuzzle(true, list, -1);
}

bool PuzzleMoveController::isBorderElement(int id) const {
    const int cols = generator ? generator->cols : 0;
    const int rows = generator ? generator->rows : 0;
    if (cols <= 0) return false;
    const int c = id % cols;
    return c == 0 || c == cols - 1 || id < cols || id >= cols * rows - cols;
}

bool PuzzleMoveController::isBorderAssembled(const std::vector<int>& list) const {
    if (list.empty()) return false;
    for (int id : list)
        if (isBorderElement(id)) return false;
    return true;
}

void PuzzleMoveController::BorderSet(bool show) {
    const std::vector<int> loose = loosePieces();
    if (show)
        ShowNonBorder(loose);
    else
        HideNonBorder(loose);
}

void PuzzleMoveController::HideNonBorder(const std::vector<int>& list) {
    if (!ShowBorderCapability || !controller) return;
    PuzzleController& board = *controller;
    for (int id : list) {
        if (id < 0 || id >= static_cast<int>(board.pieces.size()) || isBorderElement(id)) continue;
        PuzzlePiece& p = *board.pieces[static_cast<size_t>(id)];
        if (p.renderer) p.renderer->setEnabled(false);
        removeFirst(board.parkedPieces, id);
    }
    Repark(-1);
}

void PuzzleMoveController::ShowNonBorder(const std::vector<int>& list) {
    if (!ShowBorderCapability || !controller) return;
    PuzzleController& board = *controller;
    std::vector<int> back;
    for (int id : list) {
        if (id < 0 || id >= static_cast<int>(board.pieces.size()) || isBorderElement(id)) continue;
        PuzzlePiece& p = *board.pieces[static_cast<size_t>(id)];
        if (p.renderer) p.renderer->setEnabled(true);
        if (!contains(board.parkedPieces, id)) back.push_back(id);
    }
    IListExtensions::Shuffle(back);
    board.parkedPieces.insert(board.parkedPieces.end(), back.begin(), back.end());
    Repark(-1);
}

void PuzzleMoveController::stopMovesIfPresent() {
    if (!controller) return;
    for (int id : controller->parkedPieces) {
        if (id < 0 || id >= static_cast<int>(controller->pieces.size())) continue;
        PuzzlePiece& p = *controller->pieces[static_cast<size_t>(id)];
        if (p.move.running()) p.move.Stop();
        p.isMoving = false;
    }
}

std::vector<int> PuzzleMoveController::isNothingMoving() const {
    std::vector<int> moving;
    if (!controller) return moving;
    for (int id : controller->parkedPieces) {
        if (id < 0 || id >= static_cast<int>(controller->pieces.size())) continue;
        if (controller->pieces[static_cast<size_t>(id)]->move.running()) moving.push_back(id);
    }
    return moving;
}

}  // namespace board
