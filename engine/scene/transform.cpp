/*
 * Keeps each object's position, rotation and scale relative to its parent, and derives world
 * values by walking the parent links. The world setters convert back through the parent's inverse,
 * so only local values are stored. parent_ and children_ are two sides of one link: SetParent and
 * detachFromParent change both together, then scene membership and activation follow the new place
 * in the tree. Sibling order is the order of children_, while roots take theirs from the engine's
 * object list.
 */
#include "engine/scene/transform.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/engine_state.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {

// A zero scale flattens an axis and cannot be undone, so that axis comes back as 0 instead of
// infinity or NaN.
float SafeDiv(float a, float b) {
    return b != 0.f ? a / b : 0.f;
}

Vector3 InverseScale(Vector3 v, Vector3 s) {
    return {SafeDiv(v.x, s.x), SafeDiv(v.y, s.y), SafeDiv(v.z, s.z)};
}

}  // namespace

Vector3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(Vector3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
}

Quaternion Transform::rotation() const {
    Quaternion q = localRotation_;
    for (const Transform* t = parent_; t; t = t->parent_) q = t->localRotation_ * q;
    return q;
}

// World rotation is parent * local, so the local part is inverse(parent) * q. Normalizing again
// keeps rounding from building up.
void Transform::setRotation(Quaternion q) {
    q = q.normalized();
    localRotation_ = parent_ ? (Quaternion::Inverse(parent_->rotation()) * q).normalized() : q;
}

void Transform::setLocalRotation(Quaternion q) {
    localRotation_ = q.normalized();
}

// Multiplies scales axis by axis and ignores rotations between levels, so under a rotated,
// unevenly scaled parent it is only an approximation.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(s, t->localScale_);
    return s;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_ || newParent == this) return;
    // A cycle would make every walk up parent_ endless.
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("SetParent refused: the new parent is inside this object's own hierarchy",
                   gameObject() ? gameObject()->name() : std::string());
        return;
    }
    GameObject* go = gameObject();
    const bool wasActive = go && go->activeInHierarchy();
    // World values depend on the old parent chain, so they must be read before detaching.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();

    detachFromParent();
    parent_ = newParent;
    if (newParent) newParent->children_.push_back(this);

    // Without this the local values stay and the object moves with its new parent. With world
    // scale 6 under a parent of scale 2, the local scale becomes 3.
    if (worldPositionStays) {
        setPosition(worldPos);
        setRotation(worldRot);
        localScale_ = newParent ? InverseScale(worldScale, newParent->lossyScale()) : worldScale;
    }
    if (!go) return;
    // A child lives in its parent's scene (so DontDestroyOnLoad and scene unloads follow roots).
    if (newParent && newParent->gameObject() && newParent->gameObject()->scene() != go->scene())
        internal::Engine::SetSceneOfTree(go, newParent->gameObject()->scene());
    // The new ancestors may change the effective active state; callbacks are due only when it
    // really flips.
    const bool nowActive = go->activeInHierarchy();
    if (wasActive != nowActive) internal::Engine::ApplyActivation(go, nowActive);
}

void Transform::detachFromParent() {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    parent_ = nullptr;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        const auto& sib = parent_->children_;
        return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
    }
    // Roots are ordered by creation within their scene.
    int index = 0;
    const GameObject* self = gameObject();
    if (!self) return 0;
    // Counts the roots of the same scene that come earlier in the list.
    for (auto& go : internal::Engine::S().objects) {
        if (!go || go->transform()->parent_ || go->scene() != self->scene()) continue;
        if (go.get() == self) return index;
        ++index;
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;  // root order is creation order
    auto& sib = parent_->children_;
    auto it = std::find(sib.begin(), sib.end(), this);
    if (it == sib.end()) return;
    sib.erase(it);
    // Clamped after the erase, so the size is the last valid slot: among three children, index 5
    // becomes 2.
    const int clamped = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + clamped, this);
}

void Transform::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

// Descends one name per path part through direct children; the first sibling with a matching name
// wins, without backtracking.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        const size_t cut = path.find('/');
        const std::string_view part = path.substr(0, cut);
        path = cut == std::string_view::npos ? std::string_view{} : path.substr(cut + 1);
        if (part.empty()) continue;  // "a//b" and a trailing '/' read as "a/b"
        const Transform* next = nullptr;
        for (const Transform* ch : t->children_)
            if (ch->gameObject() && ch->gameObject()->name() == part) {
                next = ch;
                break;
            }
        if (!next) return nullptr;
        t = next;
    }
    // An empty path, or one made only of slashes, finds nothing.
    return t == this ? nullptr : const_cast<Transform*>(t);
}

// Multiplying on the right turns about the object's own axes.
void Transform::Rotate(Vector3 eulerDegrees) {
    localRotation_ = (localRotation_ * Quaternion::Euler(eulerDegrees)).normalized();
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angleDegrees) {
    const Quaternion q = Quaternion::AngleAxis(angleDegrees, axis);
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

// Each level scales, rotates, then translates, from this transform up to the root. Unrotated, with
// scale 2 and position x = 1, local x = 3 gives 7.
Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 p = local;
    for (const Transform* t = this; t; t = t->parent_)
        p = t->localRotation_ * Vector3::Scale(t->localScale_, p) + t->localPosition_;
    return p;
}

// Undoes the outermost level first by recursing to the root, then reverses the steps here: (7 - 1)
// / 2 = 3.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    return InverseScale(Quaternion::Inverse(localRotation_) * (p - localPosition_), localScale_);
}

// Rotation only: scale and position have no effect, unlike TransformVector, which applies scale
// too.
Vector3 Transform::TransformDirection(Vector3 local) const {
    return rotation() * local;
}

Vector3 Transform::InverseTransformDirection(Vector3 world) const {
    return Quaternion::Inverse(rotation()) * world;
}

Vector3 Transform::TransformVector(Vector3 local) const {
    Vector3 v = local;
    for (const Transform* t = this; t; t = t->parent_)
        v = t->localRotation_ * Vector3::Scale(t->localScale_, v);
    return v;
}

Vector3 Transform::InverseTransformVector(Vector3 world) const {
    const Vector3 v = parent_ ? parent_->InverseTransformVector(world) : world;
    return InverseScale(Quaternion::Inverse(localRotation_) * v, localScale_);
}

}  // namespace engine
