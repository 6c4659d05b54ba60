#pragma once
// Components: the game's behaviours, attached to a GameObject.
//
// Lifecycle (as the game's code expects):
//   AddComponent on an active object  -> Awake, OnEnable at once
//   before the first Update            -> Start (once)
//   each frame, enabled + active only  -> Update, then (after routines) LateUpdate
//   setEnabled / SetActive             -> OnEnable / OnDisable at once
//   Destroy                            -> OnDisable, OnDestroy at the end of the frame
// A component's routines keep running while it is disabled and stop when its object is
// deactivated or destroyed.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
  public:
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Routines owned by this component.
    Coroutine StartCoroutine(Routine r);
    void StopCoroutine(Coroutine& c) { c.Stop(); }
    void StopAllCoroutines();

    // Delayed calls by name, counted in scaled time. A name can be pending more than once.
    void Invoke(const std::string& name, float delay, std::function<void()> fn);
    void InvokeRepeating(const std::string& name, float delay, float rate,
                         std::function<void()> fn);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

    // Lifecycle hooks.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}

  protected:
    Component() = default;

  private:
    friend class GameObject;
    friend class World;
    friend struct internal::Engine;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;                  // OnEnable ran and OnDisable has not yet
    bool dying_ = false;                           // its destruction has begun
    size_t updateSlot_ = static_cast<size_t>(-1);  // index in the frame's update list
    size_t startSlot_ = static_cast<size_t>(-1);   // index in the not-yet-started list
};

}  // namespace engine
