#include "board/puzzle_piece.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/time.h"
#include "engine/render/sprite.h"
#include "engine/scene/game_object.h"

namespace board {

using engine::Vector2;
using engine::Vector3;

PuzzlePiece::PuzzlePiece(engine::Transform* _transform, engine::MaterialPtr _materialAssembled)
    : transform(_transform), materialAssembled(std::move(_materialAssembled)) {
    if (!_transform) return;
    startPosition = _transform->localPosition();
    startRotation = _transform->localRotation();
    targetPosition = startPosition;
    if (auto* r = _transform->gameObject()->GetComponent<engine::SpriteRenderer>()) {
        renderer = r;
        materialDefault = r->material;
        size = r->bounds().size();
    }
}

Vector2 PuzzlePiece::GetPieceCenterOffset() const {
    const engine::Transform* t = transform.get();
    if (!t) return {};
    const Vector3 c = PieceBounds(*this).center;
    const Vector3 p = t->position();
    return {c.x - p.x, c.y - p.y};
}

engine::Routine PuzzlePiece::Move(Vector3 _targetPosition, bool _inLocalSpace,
                                  float _movementTime) {
    // The record may be dropped (the board re-prepared) while the glide runs; holding it keeps
    // `this` valid until the routine ends or its owner stops it.
    std::shared_ptr<PuzzlePiece> keep = weak_from_this().lock();

    isMoving = true;
    targetPosition = _targetPosition;
    const bool local = _inLocalSpace;
    const float smoothTime = _movementTime;
    Vector3 velocity;

    auto read = [&](const engine::Transform& t) {
        return local ? t.localPosition() : t.position();
    };
    auto write = [&](engine::Transform& t, Vector3 p) {
        if (local)
            t.setLocalPosition(p);
        else
            t.setPosition(p);
    };

    for (;;) {
        engine::Transform* t = transform.get();
        if (!t) {  // the piece object is gone
            isMoving = false;
            move = engine::Coroutine();
            co_return;
        }
        const Vector3 current = read(*t);
        if ((current - targetPosition).sqrMagnitude() <= 0.01f) break;
        if (isClicked) {
            // Grabbed while travelling: jump to the target now; the drag carries on from there.
            isMoving = false;
            move = engine::Coroutine();
            break;
        }
        write(*t,
              Vector3::SmoothDamp(current, targetPosition, velocity, smoothTime,
                                  std::numeric_limits<float>::infinity(), engine::Time::deltaTime));
        co_await engine::NextFrame{};
    }

    if (engine::Transform* t = transform.get()) write(*t, targetPosition);
    if (targetPosition == startPosition) Assemble();
    move = engine::Coroutine();
    isMoving = false;
}

void PuzzlePiece::Assemble() {
    engine::Transform* t = transform.get();
    if (!t) return;
    if (t->childCount() > 0) t->GetChild(0)->gameObject()->SetActive(false);
    if (auto* r = renderer.get()) r->material = materialAssembled;
}

void PuzzlePiece::Disassemble() {
    engine::Transform* t = transform.get();
    if (!t) return;
    if (t->childCount() > 0) t->GetChild(0)->gameObject()->SetActive(true);
    if (materialDefault)
        if (auto* r = renderer.get()) r->material = materialDefault;
}

engine::Bounds PieceBounds(const PuzzlePiece& piece) {
    if (const auto* r = piece.renderer.get()) return r->bounds();
    if (const auto* t = piece.transform.get()) return engine::Bounds(t->position(), Vector3());
    return {};
}

bool RendererEnabled(const PuzzlePiece& piece) {
    const auto* r = piece.renderer.get();
    return r && r->enabled();
}

bool OverlapXY(const engine::Bounds& a, const engine::Bounds& b) {
    const Vector3 amin = a.min(), amax = a.max(), bmin = b.min(), bmax = b.max();
    return amin.x <= bmax.x && amax.x >= bmin.x && amin.y <= bmax.y && amax.y >= bmin.y;
}

PieceReach ReachOf(const PuzzlePiece& piece) {
    PieceReach out;
    const engine::Transform* t = piece.transform.get();
    if (!t) return out;
    const Vector3 p = t->position();
    out.x = p.x;
    out.y = p.y;
    const auto* r = piece.renderer.get();
    if (!r || !r->sprite) return out;
    // Farthest corner of the sprite's box from the pivot (flips mirror about the pivot and keep
    // the distances).
    const Vector2 size = r->sprite->size();
    const Vector2 pivot = r->sprite->pivot();
    const float ex = std::max(std::fabs(pivot.x), std::fabs(1 - pivot.x)) * std::fabs(size.x);
    const float ey = std::max(std::fabs(pivot.y), std::fabs(1 - pivot.y)) * std::fabs(size.y);
    // No level of the chain stretches a vector by more than its largest scale factor.
    float stretch = 1;
    for (const engine::Transform* level = t; level; level = level->parent()) {
        const Vector3 s = level->localScale();
        stretch *= std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    }
    // The drag tilt writes a rotation unnormalised. A quaternion of squared length n maps v to
    // (1 - n) v + n R v, R its rotation, so it stretches by at most |1 - n| + n.
    for (const engine::Transform* level = t; level; level = level->parent()) {
        const engine::Quaternion q = level->localRotation();
        const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
        stretch *= std::fabs(1 - n) + n;
    }
    out.radius = std::hypot(ex, ey) * stretch * 1.0001f + 1e-5f;
    return out;
}

bool MayOverlapXY(const PieceReach& r, const engine::Bounds& b) {
    const Vector3 mn = b.min(), mx = b.max();
    return r.x - r.radius <= mx.x && r.x + r.radius >= mn.x && r.y - r.radius <= mx.y &&
           r.y + r.radius >= mn.y;
}

bool MayContainXY(const PieceReach& r, float x, float y) {
    return std::fabs(x - r.x) <= r.radius && std::fabs(y - r.y) <= r.radius;
}

}  // namespace board
