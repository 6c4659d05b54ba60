#pragma once
// Base of everything that lives in a scene, and Ref<T>, the weak handle the game holds across
// frames. A Ref reads empty once its target has been destroyed (at the end of the frame in which
// Destroy was called), which is how the game's "absent" checks work.
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

namespace internal {
struct Engine;  // the scene bookkeeping in engine/scene/*.cpp
}

class Object {
  public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    // Destroy was called; the object still reads present until the end of the frame.
    bool destroyRequested() const { return destroyRequested_; }

    // Shared liveness cell: points at the object while it lives, null afterwards.
    const std::shared_ptr<Object*>& lifeCell() const { return life_; }

  protected:
    Object() : life_(std::make_shared<Object*>(this)) {}
    void markDestroyRequested() { destroyRequested_ = true; }
    void markDead() { *life_ = nullptr; }
    friend class World;
    friend struct internal::Engine;

  private:
    std::shared_ptr<Object*> life_;
    std::string name_;
    bool destroyRequested_ = false;
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT
    Ref(T* target)          // NOLINT: a raw pointer of this frame becomes a handle
        : ptr_(target), life_(target ? static_cast<const Object*>(target)->lifeCell() : nullptr) {}
    template <class U>
    Ref(const Ref<U>& o)  // NOLINT: upcast
        : ptr_(o.rawUnchecked()), life_(o.cell()) {}

    T* get() const { return (life_ && *life_) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    void reset() {
        ptr_ = nullptr;
        life_.reset();
    }

    // For conversions between Ref types only.
    T* rawUnchecked() const { return ptr_; }
    const std::shared_ptr<Object*>& cell() const { return life_; }

  private:
    T* ptr_ = nullptr;
    std::shared_ptr<Object*> life_;
};

template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

class GameObject;
class Component;

// Deferred: the object (with its children and components) or the component goes at the end of
// the frame; with a delay, once that much scaled time has passed.
void Destroy(Object* obj, float delaySeconds = 0);
template <class T>
void Destroy(const Ref<T>& r, float delaySeconds = 0) {
    if (T* p = r.get()) Destroy(static_cast<Object*>(p), delaySeconds);
}
// Immediate destruction, for tools, tests and program start. Inside a frame it is refused with
// an error naming Destroy, so no frame loop ever walks a freed object.
void DestroyImmediate(Object* obj);
// Keeps a root object (and its children) alive across single scene loads.
void DontDestroyOnLoad(GameObject* go);

}  // namespace engine
