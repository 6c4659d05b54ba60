#include "board/puzzle_controller.h"

#include <cmath>

#include "board/id_list.h"
#include "board/puzzle_piece_group.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/screen.h"

namespace board {

using engine::Bounds;
using engine::Vector2;
using engine::Vector3;

void PuzzleController::Prepare() {
    if (invertedRules) enablePiecesGroups = false;

    engine::Transform* root = transform();
    thisTransform = root;
    if (!pieceMaterial_assembled && root->childCount() > 0)
        if (auto* r = root->GetChild(0)->gameObject()->GetComponent<engine::SpriteRenderer>())
            pieceMaterial_assembled = r->material;

    // Old glides refer to the old records; they end with them, and so do the steps to undo.
    for (auto& p : pieces)
        if (p) p->move.Stop();
    pieces.clear();
    undoHistory.Clear();

    int first = 0;
    if (root->childCount() > 0 && root->GetChild(0)->gameObject()->CompareTag("Puzzle_Background"))
        first = 1;
    for (int i = first; i < root->childCount(); ++i) {
        engine::Transform* child = root->GetChild(i);
        if (!child->gameObject()->GetComponent<engine::SpriteRenderer>()) {
            // Only sprites can be pieces; anything else under the root would break every id.
            engine::Log::Warning("PuzzleController: child \"" + child->gameObject()->name() +
                                     "\" has no sprite renderer and is not a piece",
                                 gameObject()->name());
            continue;
        }
        pieces.push_back(std::make_shared<PuzzlePiece>(child, pieceMaterial_assembled));
    }

    if (pieces.empty()) {
        engine::Log::Warning("In some reason the amount of pieces is 0!", gameObject()->name());
        return;
    }

    CalculateBounds();
    const Vector3 firstSize = PieceBounds(*pieces[0]).size();
    if (autoHorizontalAreaOffset) {
        horizontalAreaOffset.x = firstSize.x * 0.5f;
        horizontalAreaOffset.y = 0;
    }
    if (autoVerticalAreaOffset) {
        verticalAreaOffset.x = 0;
        verticalAreaOffset.y = firstSize.y * 0.5f;
    }
    gameObject()->setTag("Puzzle_Main");
}

void PuzzleController::CalculateBounds() {
    if (pieces.empty()) return;
    Bounds b(PieceBounds(*pieces[0]).center, Vector3());
    for (auto& p : pieces) b.Encapsulate(PieceBounds(*p));
    puzzleBounds = b;
}

// Per-frame step. D = drag flag, R = rotation request (degrees).
//
//   held?  active (D || R)   what happens
//   no     yes               pick the pointed loose piece (its group moves with it): DragPiece
//   no     no                nothing: None
//   yes    yes               follow the pointer, maybe turn (RotatePiece), tilt
//   yes    no                release: join neighbours, snap if in place, report the drop
std::pair<PuzzleState, int> PuzzleController::ProcessPuzzle(Vector3 _pointerPosition,
                                                            bool _dragInput,
                                                            float _rotationDirection) {
    if (movedPieces.empty()) return {PuzzleState::PuzzleAssembled, -1};

    Vector3 P = _pointerPosition;
    float R = _rotationDirection;
    const bool active = _dragInput || R != 0;
    state = PuzzleState::None;

    bool pickedUp = false;
    if (active && currentPiece < 0) {
        currentPiece = GetPointedPieceId(Vector3(P.x, P.y, 0), true);
        if (currentPiece == -1 || !RendererEnabled(*pieces[static_cast<size_t>(currentPiece)])) {
            currentPiece = -1;
        } else {
            PuzzlePiece& piece = *pieces[static_cast<size_t>(currentPiece)];
            piece.isClicked = true;
            engine::GameObject* pieceObject = piece.transform->gameObject();
            if (enablePiecesGroups) {
                engine::GameObject* obj = PuzzlePieceGroup::GetGroupObjectIfPossible(pieceObject);
                currentObject = obj;
                currentObjectTransform = obj->transform();
                currentGroup = obj->GetComponent<PuzzlePieceGroup>();
            } else {
                currentObject = pieceObject;
                currentObjectTransform = piece.transform;
            }
            const Vector2 o = currentGroup ? Vector2() : piece.GetPieceCenterOffset();
            pieceCenterOffset = Vector3(o.x, o.y, 0);
            undoHistory.Begin(*this, currentPiece);
            if (!changeOnlyRotation)
                currentObjectTransform->setPosition(
                    Vector3(P.x - o.x, P.y - o.y,
                            -0.001f * static_cast<float>(currentPiece) - 0.001f - dragOffsetZ));
            state = PuzzleState::DragPiece;
            pickedUp = true;
        }
    }

    if (!currentObject) return {PuzzleState::None, -1};
    if (currentPiece < 0 || currentPiece >= static_cast<int>(pieces.size()) ||
        !currentObjectTransform) {
        // The held object outlived its piece (a reset or a rebuild while holding): let go.
        currentObject.reset();
        currentObjectTransform.reset();
        currentPiece = -1;
        undoHistory.Cancel();
        return {PuzzleState::None, -1};
    }

    PuzzlePiece& held = *pieces[static_cast<size_t>(currentPiece)];
    engine::Transform& heldObject = *currentObjectTransform;

    if (engine::Input::touchCount() > 0)
        P.y += PieceBounds(held).size().y * mobileDragOffsetY;
    else if (changeOnlyRotation)
        R = 1;

    {
        const Vector2 o = currentGroup ? Vector2() : held.GetPieceCenterOffset();
        pieceCenterOffset = Vector3(o.x, o.y, 0);
        if (!changeOnlyRotation) {
            const Vector3 cur = heldObject.position();
            heldObject.setPosition(Vector3(P.x - o.x, P.y - o.y, cur.z));
        }
    }

    if (R != 0 && randomizeRotation &&
        (!gradualRotation || engine::Time::time > static_cast<double>(timeToRotate)) &&
        RendererEnabled(held)) {
        heldObject.RotateAround(PieceBounds(held).center, Vector3(0, 0, 1), R);
        timeToRotate = static_cast<float>(engine::Time::time) + 0.25f;
        if (!currentGroup) {
            const Vector2 o = held.GetPieceCenterOffset();
            pieceCenterOffset = Vector3(o.x, o.y, 0);
        }
        state = PuzzleState::RotatePiece;
    }

    if (dragTiltSpeed > 0) {
        // The tilt follows the held object's motion: the way from the last drop to this grab is
        // none of it (measured from there, every grab would start steeply tilted).
        if (pickedUp) oldPointerPosition = Vector2(P.x, P.y);
        engine::Quaternion q = heldObject.localRotation();
        const float dt = engine::Time::deltaTime;
        q.x = engine::math::Lerp(q.x, (oldPointerPosition.y - P.y) * dragTiltSpeed, dt);
        q.y = engine::math::Lerp(q.y, (oldPointerPosition.x - P.x) * dragTiltSpeed, dt);
        heldObject.setLocalRotationRaw(q);
        oldPointerPosition = Vector2(P.x, P.y);
    }

    const int id = currentPiece;
    if (active) return {state, id};

    release(id);
    return {state, id};
}

void PuzzleController::release(int id) {
    PuzzlePiecePtr held = pieces[static_cast<size_t>(id)];
    engine::Transform& heldObject = *currentObjectTransform;

    const engine::Quaternion q = heldObject.localRotation();
    heldObject.setLocalRotation(engine::Quaternion(0, 0, q.z, q.w));

    if (!changeOnlyRotation) {
        Vector3 p = heldObject.position();
        p.z = -0.001f * static_cast<float>(id) - 0.001f - (Contains(parkedPieces, id) ? 1.f : 0.f);
        heldObject.setPosition(p);
    }

    bool merged = false;
    if (enablePiecesGroups) {
        PuzzlePieceGroup* group = currentGroup.get();
        std::vector<Bounds> memberBounds;
        Bounds heldBounds;  // the held piece, or the box around every member of the held group
        if (group) {
            memberBounds.reserve(group->puzzlePieces.size());
            for (auto& m : group->puzzlePieces) memberBounds.push_back(PieceBounds(*m));
            if (!memberBounds.empty()) heldBounds = memberBounds[0];
            for (const Bounds& mb : memberBounds) heldBounds.Encapsulate(mb);
        } else {
            heldBounds = PieceBounds(*held);
        }
        const engine::Transform* groupTransform = group ? group->transform() : nullptr;
        for (int j : movedPieces) {
            if (j == id || j < 0 || j >= static_cast<int>(pieces.size())) continue;
            const PuzzlePiecePtr& pj = pieces[static_cast<size_t>(j)];
            if (!pj->transform) continue;
            if (group && pj->transform->parent() == groupTransform) continue;
            // Most loose pieces lie far away; their bounds are not worth computing.
            if (!MayOverlapXY(ReachOf(*pj), heldBounds)) continue;
            const Bounds bj = PieceBounds(*pj);
            if (group) {
                for (const Bounds& mb : memberBounds)
                    if (OverlapXY(mb, bj)) overlappedPieces.push_back(pj);
            } else if (OverlapXY(heldBounds, bj)) {
                overlappedPieces.push_back(pj);
            }
        }
        for (const PuzzlePiecePtr& candidate : overlappedPieces)
            if (PuzzlePieceGroup::MergeGroupsOrPieces(held, candidate, this)) merged = true;
        overlappedPieces.clear();
        if (merged) {
            UpdateUngroupedPiecesList();
            state = PuzzleState::PuzzleGrouped;
        }
    }

    // A piece released alone that has just joined a group is judged, and placed, with that
    // group: returning it alone would put it at its solved spot inside the group's frame.
    PuzzlePieceGroup* group = currentGroup.get();
    if (!group && merged)
        if (engine::Transform* parent = held->transform->parent())
            group = parent->gameObject()->GetComponent<PuzzlePieceGroup>();

    if (group) {
        const bool placed = invertedRules || (!group->puzzlePieces.empty() &&
                                              IsPieceInPlace(*group->puzzlePieces[0],
                                                             allowedDistance, allowedRotation));
        if (placed) {
            placeGroup(*group, movementTime);
            state = PuzzleState::ReturnPiece;
        } else {
            state = merged ? PuzzleState::PuzzleGrouped : PuzzleState::DropPiece;
        }
    } else {
        const bool placed = invertedRules || IsPieceInPlace(id, allowedDistance, allowedRotation);
        if (placed) {
            if (invertedRules)
                RemoveFirst(movedPieces, id);
            else
                ReturnPiece(id, movementTime);
            state = PuzzleState::ReturnPiece;
        } else {
            state = merged ? PuzzleState::PuzzleGrouped : PuzzleState::DropPiece;
        }
    }

    currentObject.reset();
    held->isClicked = false;
    currentPiece = -1;
    undoHistory.Commit(*this);
}

void PuzzleController::placeGroup(PuzzlePieceGroup& group, float time) {
    engine::Transform* root = thisTransform.get() ? thisTransform.get() : transform();
    const std::vector<PuzzlePiecePtr> members = group.puzzlePieces;
    for (const PuzzlePiecePtr& m : members) {
        if (!m->transform) continue;
        m->transform->SetParent(root, true);
        const int mid = GetPieceId(m.get());
        if (invertedRules)
            RemoveFirst(movedPieces, mid);
        else
            ReturnPiece(mid, time);
    }
    group.puzzlePieces.clear();
    engine::Destroy(group.gameObject());
}

int PuzzleController::GetPointedPieceId(Vector3 _pointerPosition, bool _onlyMoved) {
    const bool portrait = engine::Screen::width < engine::Screen::height;
    for (const engine::Touch& touch : engine::Input::touches()) {
        const Direction d = checkSwipe(touch);
        engine::Log::Info(ToString(d));
        // Over the tray a touch picks only by swiping across it (along it, it scrolls the tray).
        if (isIn && d != (portrait ? Direction::Vertical : Direction::Horizontal)) return -1;
    }

    auto hit = [&](int id) {
        const PuzzlePiece& p = *pieces[static_cast<size_t>(id)];
        if (!RendererEnabled(p)) return false;
        if (!MayContainXY(ReachOf(p), _pointerPosition.x, _pointerPosition.y)) return false;
        const Bounds b = PieceBounds(p);
        return b.Contains(Vector3(_pointerPosition.x, _pointerPosition.y, b.center.z));
    };

    if (_onlyMoved) {
        for (auto it = movedPieces.rbegin(); it != movedPieces.rend(); ++it)
            if (*it >= 0 && *it < static_cast<int>(pieces.size()) && hit(*it)) return *it;
    } else {
        for (int id = static_cast<int>(pieces.size()) - 1; id >= 0; --id)
            if (hit(id)) return id;
    }
    return -1;
}

bool PuzzleController::IsPieceInPlace(int _id, float _allowedDistance,
                                      float _allowedRotation) const {
    if (_id < 0 || _id >= static_cast<int>(pieces.size())) return false;
    return IsPieceInPlace(*pieces[static_cast<size_t>(_id)], _allowedDistance, _allowedRotation);
}

bool PuzzleController::IsPieceInPlace(const PuzzlePiece& _piece, float _allowedDistance,
                                      float _allowedRotation) const {
    const engine::Transform* t = _piece.transform.get();
    const engine::Transform* root = thisTransform.get() ? thisTransform.get() : transform();
    if (!t) return false;
    // The picture's centre against the centre it has in its place, not the pivots: the pivot is
    // a corner of the cell, so a piece turned upside down with its corner on its place (and its
    // picture a cell and more away) counted as in place.
    const Vector3 pos = PieceBounds(_piece).center;
    const Vector3 localCentre = t->InverseTransformPoint(pos);
    const Vector3 target =
        root->TransformPoint(_piece.startPosition + _piece.startRotation * localCentre);
    bool near;
    if (!fullyIn3D) {
        const float dx = pos.x - target.x, dy = pos.y - target.y;
        near = std::sqrt(dx * dx + dy * dy) < _allowedDistance;
    } else {
        near = (pos - target).sqrMagnitude() < _allowedDistance * _allowedDistance;
    }
    if (!near) return false;
    if (!randomizeRotation) return true;
    // The turn against the board, not the piece's own: a member of a group has none of its own
    // (the group object carries it), and judged by that a group upside down snapped home.
    const engine::Quaternion turn = engine::Quaternion::Inverse(root->rotation()) * t->rotation();
    return std::fabs(turn.z - _piece.startRotation.z) * 57.29578f < _allowedRotation;
}

int PuzzleController::GetPieceId(const PuzzlePiece* _piece) const {
    for (size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].get() == _piece) return static_cast<int>(i);
    return -1;
}

PuzzlePiecePtr PuzzleController::GetCurrentPiece() const {
    if (currentPiece < 0 || currentPiece >= static_cast<int>(pieces.size())) return nullptr;
    return pieces[static_cast<size_t>(currentPiece)];
}

bool PuzzleController::IsAssembled() const {
    return movedPieces.empty();
}

void PuzzleController::SetPiecesActive(bool isActive) {
    if (pieces.empty() || !pieces[0]->transform) return;
    if (pieces[0]->transform->gameObject()->activeSelf() == isActive) return;
    for (auto& p : pieces)
        if (p->transform) p->transform->gameObject()->SetActive(isActive);
}

bool PuzzleController::isUngroupedParent(const PuzzlePiece& p,
                                         const engine::Transform* cameraTransform) const {
    const engine::Transform* t = p.transform.get();
    if (!t) return false;
    const engine::Transform* parent = t->parent();
    const engine::Transform* root = thisTransform.get() ? thisTransform.get() : transform();
    return parent == root || (cameraTransform && parent == cameraTransform);
}

}  // namespace board
