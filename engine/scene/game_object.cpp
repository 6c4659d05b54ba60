/*
 * Hands creation, activation and attaching over to the private Engine, and answers searches by
 * walking Engine's single object list in creation order. Destroyed objects leave nulls in that
 * list, so each walk tests the pointer first. Searches by name and tag accept only objects active
 * in the hierarchy and not marked for destruction; AllObjects and GetRootGameObjects return
 * inactive ones too. Returned pointers stay owned by the list.
 */
#include "engine/scene/game_object.h"

#include "engine/scene/engine_state.h"
#include "engine/scene/scene_manager.h"

namespace engine {

using internal::Engine;

GameObject* GameObject::Create(std::string name, Transform* parent) {
    return Engine::NewObject(std::move(name), parent);
}

GameObject::~GameObject() {
    // Components go first and last-added first, while the object's own fields are still whole.
    while (!components_.empty()) components_.pop_back();
    transform_ = nullptr;
}

void GameObject::setName(std::string n) {
    // Components get copies before the string is moved into the object; the other order would
    // leave them an emptied name.
    for (auto& c : components_) c->setName(n);
    Object::setName(std::move(n));
}

bool GameObject::activeInHierarchy() const {
    return Engine::Active(this);
}

void GameObject::SetActive(bool on) {
    Engine::SetActive(this, on);
}

void GameObject::attach(std::unique_ptr<Component> c) {
    Engine::Attach(this, std::move(c));
}

namespace {

bool Findable(const GameObject* go) {
    return go && !go->destroyRequested() && go->activeInHierarchy();
}

}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    auto& objects = Engine::S().objects;
    const size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        for (auto& go : objects)
            if (Findable(go.get()) && go->name() == nameOrPath) return go.get();
        return nullptr;
    }
    // "a/b/c": a is an object (a root one when the path starts with '/'), then children by name.
    bool rootOnly = false;
    if (slash == 0) {
        rootOnly = true;
        nameOrPath.remove_prefix(1);
    }
    // For "/a/b" the slash is gone by now, giving "a" and "b". For "/a" there is no further slash,
    // so rest is empty and the root object itself is the result.
    const size_t cut = nameOrPath.find('/');
    const std::string_view first = nameOrPath.substr(0, cut);
    const std::string_view rest =
        cut == std::string_view::npos ? std::string_view{} : nameOrPath.substr(cut + 1);
    for (auto& go : objects) {
        if (!Findable(go.get()) || go->name() != first) continue;
        if (rootOnly && go->transform()->parent()) continue;
        if (rest.empty()) return go.get();
        // A miss does not end the search: another object with the same first name may hold the
        // path.
        Transform* t = go->transform()->Find(rest);
        if (t && Findable(t->gameObject())) return t->gameObject();
    }
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (auto& go : Engine::S().objects)
        if (Findable(go.get()) && go->tag_ == tag) return go.get();
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (auto& go : Engine::S().objects)
        if (Findable(go.get()) && go->tag_ == tag) out.push_back(go.get());
    return out;
}

std::vector<GameObject*> GameObject::AllObjects() {
    std::vector<GameObject*> out;
    auto& objects = Engine::S().objects;
    out.reserve(objects.size());
    // Objects with a pending destroy are still listed until their destruction begins.
    for (auto& go : objects)
        if (go && !go->beingDestroyed_) out.push_back(go.get());
    return out;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    for (auto& go : Engine::S().objects)
        if (go && !go->destroyRequested() && go->scene() == this && !go->transform()->parent())
            out.push_back(go.get());
    return out;
}

}  // namespace engine
