#pragma once
// Placement in the hierarchy: x right, y up, smaller z nearer the viewer, angles in degrees about
// +z counter-clockwise. Children keep their order (later UI siblings draw on top).
#include <string_view>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/vector.h"
#include "engine/scene/component.h"

namespace engine {

class Transform final : public Component {
  public:
    Transform() = default;

    Vector3 position() const;
    void setPosition(Vector3 p);
    Vector3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vector3 p) { localPosition_ = p; }

    Quaternion rotation() const;
    void setRotation(Quaternion q);  // normalised on assignment
    Quaternion localRotation() const { return localRotation_; }
    void setLocalRotation(Quaternion q);  // normalised on assignment
    // Writes the components as given, without normalising (the drag tilt does this).
    void setLocalRotationRaw(Quaternion q) { localRotation_ = q; }

    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vector3 e) { setRotation(Quaternion::Euler(e)); }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vector3 e) { setLocalRotation(Quaternion::Euler(e)); }

    Vector3 localScale() const { return localScale_; }
    void setLocalScale(Vector3 s) { localScale_ = s; }
    Vector3 lossyScale() const;  // product of the scales up the chain

    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 forward() const { return rotation() * Vector3::forward(); }

    Transform* parent() const { return parent_; }
    // worldPositionStays keeps the world placement (position, rotation, scale) under the new
    // parent.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform* root();
    bool IsChildOf(const Transform* other) const;  // true for itself too

    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const { return children_.at(static_cast<size_t>(index)); }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // "a/b/c": looks through children level by level, inactive ones included.
    Transform* Find(std::string_view path) const;

    void Translate(Vector3 worldDelta) { setPosition(position() + worldDelta); }
    void Rotate(Vector3 eulerDegrees);  // about the local axes
    void RotateAround(Vector3 point, Vector3 axis, float angleDegrees);

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const;  // rotation only
    Vector3 InverseTransformDirection(Vector3 world) const;
    Vector3 TransformVector(Vector3 local) const;  // rotation and scale
    Vector3 InverseTransformVector(Vector3 world) const;

  private:
    friend class GameObject;
    friend class World;
    friend struct internal::Engine;
    void detachFromParent();

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace engine
