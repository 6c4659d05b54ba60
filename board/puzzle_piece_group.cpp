#include "board/puzzle_piece_group.h"

#include <cmath>

#include "board/puzzle_controller.h"
#include "engine/core/quaternion.h"

namespace board {

using engine::Quaternion;
using engine::Vector3;

void PuzzlePieceGroup::Awake() {
    thisTransform = transform();
    puzzlePieces.clear();
}

engine::GameObject* PuzzlePieceGroup::GetGroupObjectIfPossible(
    engine::GameObject* _pieceOrGroupObject) {
    if (!_pieceOrGroupObject) return nullptr;
    if (_pieceOrGroupObject->GetComponent<PuzzlePieceGroup>()) return _pieceOrGroupObject;
    if (engine::Transform* parent = _pieceOrGroupObject->transform()->parent())
        if (parent->gameObject()->GetComponent<PuzzlePieceGroup>()) return parent->gameObject();
    return _pieceOrGroupObject;
}

namespace {
// A restored group's members carry one rotation, written to 7 digits.
constexpr float kContactTurnDegrees = 1.f;
// Pivots within this share of the solved cell offset count as in contact. Saved numbers carry 7
// significant digits, far finer than this on any board near the camera; a random landing that
// close to contact is rare even in a crowded scatter (one pair in dozens of restores of 1225
// pieces). A group saved while held and tilted by the drag may fall outside and comes back
// as loose pieces where it lay.
constexpr float kContactShare = 0.01f;
}  // namespace

bool SolvedNeighbours(const PuzzlePiece& a, const PuzzlePiece& b, float allowedDistance) {
    const float dx = a.startPosition.x - b.startPosition.x;
    const float dy = a.startPosition.y - b.startPosition.y;
    if (std::fabs(dx) > 1.1f * (a.size.x + b.size.x) / 2) return false;
    if (!(std::fabs(dx) <= allowedDistance || std::fabs(dy) <= allowedDistance)) return false;
    return std::fabs(dy) <= 1.1f * (a.size.y + b.size.y) / 2;
}

// p1's side (its group, or p1 alone) is the one that moves.
bool PuzzlePieceGroup::TryClampPieces(const PuzzlePiecePtr& _puzzlePiece1,
                                      const PuzzlePiecePtr& _puzzlePiece2,
                                      PuzzleController* _puzzleController, JoinRule rule) {
    PuzzlePiece& p1 = *_puzzlePiece1;
    PuzzlePiece& p2 = *_puzzlePiece2;
    PuzzleController& c = *_puzzleController;
    engine::Transform* pt1 = p1.transform.get();
    engine::Transform* pt2 = p2.transform.get();
    if (!pt1 || !pt2) return false;

    // Only pieces side by side in the solved picture (same row or same column) can join. Tested
    // before the turn, which gives the same answer: both tests only read.
    if (!SolvedNeighbours(p1, p2, c.allowedDistance)) return false;

    const float turnTolerance = rule == JoinRule::Snap ? c.allowedRotation : kContactTurnDegrees;
    const float relative = (pt1->rotation() * Quaternion::Inverse(pt2->rotation())).eulerAngles().z;
    if (std::fabs(engine::math::DeltaAngle(relative, 0)) > turnTolerance) return false;

    // The tray list is short next to the pieces: look for the two records in it directly.
    for (int id : c.parkedPieces)
        if (id >= 0 && id < static_cast<int>(c.pieces.size())) {
            const PuzzlePiece* parked = c.pieces[static_cast<size_t>(id)].get();
            if (parked == &p1 || parked == &p2) return false;
        }

    const float dx = p1.startPosition.x - p2.startPosition.x;
    const float dy = p1.startPosition.y - p2.startPosition.y;
    const Vector3 c1 = PieceBounds(p1).center;
    const Vector3 c2 = PieceBounds(p2).center;

    engine::Transform* t1 = GetGroupObjectIfPossible(pt1->gameObject())->transform();
    engine::Transform* t2 = GetGroupObjectIfPossible(pt2->gameObject())->transform();
    const Quaternion remembered = t1->localRotation();
    t1->setLocalRotation(t2->localRotation());

    // The solved offset between the two pivots, turned as p1's side now is.
    const float theta = pt1->rotation().eulerAngles().z * 0.017453292f;
    const Vector3 v(dx * std::cos(theta) - dy * std::sin(theta),
                    dx * std::sin(theta) + dy * std::cos(theta), 0);

    // Snap: the visual centres lie about as in the picture. Saved contact: the pivots lie there.
    const Vector3 apart = rule == JoinRule::Snap ? c1 - c2 : pt1->position() - pt2->position();
    const float tolerance =
        rule == JoinRule::Snap ? c.allowedDistance : kContactShare * std::hypot(dx, dy);
    const Vector3 off = apart - v;
    if (std::sqrt(off.x * off.x + off.y * off.y) > tolerance) {
        t1->setLocalRotation(remembered);
        return false;
    }

    const Vector3 w = pt1->position() - pt2->position();
    const Vector3 lp = t1->localPosition();
    t1->setLocalPosition(Vector3(lp.x + (v.x - w.x), lp.y + (v.y - w.y), lp.z));
    return true;
}

bool PuzzlePieceGroup::MergeGroupsOrPieces(const PuzzlePiecePtr& _puzzlePiece1,
                                           const PuzzlePiecePtr& _puzzlePiece2,
                                           PuzzleController* _puzzleController, JoinRule rule) {
    if (!RendererEnabled(*_puzzlePiece1) || !RendererEnabled(*_puzzlePiece2)) return false;
    if (!_puzzlePiece1->transform || !_puzzlePiece2->transform) return false;

    engine::GameObject* o1 = GetGroupObjectIfPossible(_puzzlePiece1->transform->gameObject());
    engine::GameObject* o2 = GetGroupObjectIfPossible(_puzzlePiece2->transform->gameObject());
    if (o1 == o2) return false;
    PuzzlePieceGroup* g1 = o1->GetComponent<PuzzlePieceGroup>();
    PuzzlePieceGroup* g2 = o2->GetComponent<PuzzlePieceGroup>();

    if (!g1 && !g2) {
        if (!TryClampPieces(_puzzlePiece1, _puzzlePiece2, _puzzleController, rule)) return false;
        // Made at the world origin, then hung under the root keeping that placement.
        engine::GameObject* obj = engine::GameObject::Create("_PieceGroup");
        obj->transform()->SetParent(_puzzleController->transform(), true);
        auto* group = obj->AddComponent<PuzzlePieceGroup>();
        group->AddNewPiece(_puzzlePiece1);
        group->AddNewPiece(_puzzlePiece2);
        group->RecalculateCenterAndTransformGroup();
        return true;
    }

    if (g1 && g2) {
        const std::vector<PuzzlePiecePtr> first = g1->puzzlePieces;
        const std::vector<PuzzlePiecePtr> second = g2->puzzlePieces;
        for (const PuzzlePiecePtr& a : first)
            for (const PuzzlePiecePtr& b : second)
                if (TryClampPieces(a, b, _puzzleController, rule)) {
                    for (const PuzzlePiecePtr& m : second) g1->AddNewPiece(m);
                    g1->RecalculateCenterAndTransformGroup();
                    g2->puzzlePieces.clear();
                    engine::Destroy(o2);
                    return true;
                }
        return false;
    }

    PuzzlePieceGroup* group = g1 ? g1 : g2;
    const PuzzlePiecePtr& single = g1 ? _puzzlePiece2 : _puzzlePiece1;
    const std::vector<PuzzlePiecePtr> members = group->puzzlePieces;
    for (const PuzzlePiecePtr& m : members)
        if (TryClampPieces(single, m, _puzzleController, rule)) {
            group->AddNewPiece(single);
            group->RecalculateCenterAndTransformGroup();
            return true;
        }
    return false;
}

void PuzzlePieceGroup::AddNewPiece(const PuzzlePiecePtr& puzzlePiece) {
    engine::Transform* self = thisTransform.get() ? thisTransform.get() : transform();
    engine::Transform* t = puzzlePiece->transform.get();
    if (!t) return;
    if (puzzlePieces.empty()) self->setLocalRotation(t->localRotation());
    if (auto* r = puzzlePiece->renderer.get()) r->sortingLayerName = "Default";
    puzzlePieces.push_back(puzzlePiece);
    const Vector3 lp = self->localPosition();
    if (t->localPosition().z != lp.z)
        self->setLocalPosition(Vector3(lp.x, lp.y, t->localPosition().z));
}

void PuzzlePieceGroup::RecalculateCenterAndTransformGroup() {
    engine::Transform* self = thisTransform.get() ? thisTransform.get() : transform();
    if (puzzlePieces.empty()) return;
    Vector3 sum;
    for (const PuzzlePiecePtr& m : puzzlePieces) {
        sum += PieceBounds(*m).center;
        if (m->transform) m->transform->SetParent(nullptr, true);
    }
    self->setPosition(sum / static_cast<float>(puzzlePieces.size()));
    for (const PuzzlePiecePtr& m : puzzlePieces) {
        engine::Transform* t = m->transform.get();
        if (!t) continue;
        // A member still gliding (a piece joined while a scatter or a shuffle was moving it)
        // would glide on inside the group, away from the others, and trail behind every drag.
        if (m->move.running()) m->move.Stop();
        m->isMoving = false;
        t->SetParent(self, true);
        t->setLocalRotation(Quaternion::identity());
        const Vector3 lp = t->localPosition();
        t->setLocalPosition(Vector3(lp.x, lp.y, -0.0001f));
    }
}

}  // namespace board
