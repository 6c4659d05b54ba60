#pragma once
// Scene objects. A GameObject owns its Transform and its components; the World owns the objects.
// Finds by name and tag see active objects only.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace engine {

class Scene;

namespace internal {
// The component searches run many times a frame (UI walks, systems finding their parts), and
// dynamic_cast on this toolchain compares type names with strcmp at every step of the class
// tree. A component's concrete type never changes, so whether it is a T is learned once per
// concrete type and then read back with a pointer compare. Per thread: a worker may search too.
template <class T>
T* ComponentAs(Component* c) {
    struct Seen {
        const std::type_info* type;
        bool isT;
    };
    thread_local std::vector<Seen> seen;
    const std::type_info* type = &typeid(*c);
    for (const Seen& s : seen) {
        if (s.type != type) continue;
        if (!s.isT) return nullptr;
        if constexpr (std::is_base_of_v<Component, T>)
            return static_cast<T*>(c);
        else
            return dynamic_cast<T*>(c);
    }
    T* t = dynamic_cast<T*>(c);
    seen.push_back({type, t != nullptr});
    return t;
}
}  // namespace internal

class GameObject final : public Object {
  public:
    // Created in the active scene (or under parent, and then in the parent's scene), active.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    ~GameObject() override;

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    // Renames the object and its components: a component's name is its object's name.
    void setName(std::string n);

    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer = 0;

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool on);

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = internal::ComponentAs<T>(c.get()); t && !c->destroyRequested()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = internal::ComponentAs<T>(c.get()); t && !c->destroyRequested())
                out.push_back(t);
        return out;
    }
    // Depth first, this object first, children in order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* ch : transform_->children())
            if (T* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collect<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (Transform* t = transform_; t; t = t->parent())
            if (T* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Active objects only. Find accepts a path "a/b" from a root object.
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
    // Every live object of every loaded scene, in creation order.
    static std::vector<GameObject*> AllObjects();
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false) {
        for (GameObject* go : AllObjects())
            if (includeInactive || go->activeInHierarchy())
                if (T* t = go->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
        std::vector<T*> out;
        for (GameObject* go : AllObjects())
            if (includeInactive || go->activeInHierarchy())
                for (T* t : go->GetComponents<T>()) out.push_back(t);
        return out;
    }

  private:
    friend class World;
    friend class Transform;
    friend struct internal::Engine;
    GameObject() = default;
    void attach(std::unique_ptr<Component> c);
    template <class T>
    void collect(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (T* t : GetComponents<T>()) out.push_back(t);
        for (Transform* ch : transform_->children())
            ch->gameObject()->collect<T>(out, includeInactive);
    }

    Transform* transform_ = nullptr;  // also components_[0]
    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    Scene* scene_ = nullptr;
    size_t slot_ = 0;              // index in the world's object list
    bool beingDestroyed_ = false;  // its destruction has begun
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace engine
