// Object lifecycle bookkeeping: creation, activation, enabling, deferred and immediate destroy.
#include "engine/scene/engine_state.h"

#include <algorithm>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"

namespace engine::internal {

namespace {
// Same value the slot fields of Component start with. A Transform never goes through Attach, so
// its slots keep this value and Unregister leaves both lists alone for it.
constexpr size_t kNoSlot = static_cast<size_t>(-1);
// Tolerance for rounding in the time sums: a destroy due at 2.00000005 still runs when the clock
// reads 2.0.
constexpr double kTimeSlack = 1e-7;

std::string NameOf(const Component* c) {
    return c && c->gameObject() ? c->gameObject()->name() : std::string();
}
}  // namespace

// Never destroyed: components torn down at process exit still unregister themselves here.
State& Engine::S() {
    static State* s = new State;
    return *s;
}

void Engine::LogException(const Component* c, const char* what) {
    std::string text = "Exception in ";
    text += what;
    try {
        // Rethrows the exception in flight to learn its type, so this may only be called from
        // inside a catch block, as Guard does. With no exception in flight, a bare throw ends the
        // process.
        throw;
    } catch (const std::exception& e) {
        text += ": ";
        text += e.what();
    } catch (...) {
    }
    Log::Error(text, NameOf(c));
}

// ---- Scenes an object lands in ---------------------------------------------------------------

Scene* Engine::ActiveSceneOrDefault() {
    State& s = S();
    if (!s.activeScene) {
        // Objects made before any scene load (tests, the demo) go into an unnamed scene.
        auto scene = std::make_unique<Scene>();
        scene->name_ = "Untitled";
        scene->loaded_ = true;
        s.activeScene = scene.get();
        s.scenes.push_back(std::move(scene));
    }
    return s.activeScene;
}

Scene* Engine::CreationScene() {
    State& s = S();
    // A scene being filled by its builder takes precedence, so new objects land there even while
    // another scene is the active one.
    return s.buildingScene ? s.buildingScene : ActiveSceneOrDefault();
}

Scene* Engine::KeptScene() {
    State& s = S();
    if (!s.keptScene) {
        s.keptScene = std::make_unique<Scene>();
        s.keptScene->name_ = "DontDestroyOnLoad";
        s.keptScene->loaded_ = true;
    }
    return s.keptScene.get();
}

void Engine::SetSceneOfTree(GameObject* go, Scene* scene) {
    go->scene_ = scene;
    for (Transform* ch : go->transform_->children_)
        if (ch->gameObject_) SetSceneOfTree(ch->gameObject_, scene);
}

// ---- Creation and activation -----------------------------------------------------------------

GameObject* Engine::NewObject(std::string name, Transform* parent) {
    State& s = S();
    auto owned = std::unique_ptr<GameObject>(new GameObject());
    GameObject* go = owned.get();
    auto t = std::make_unique<Transform>();
    t->gameObject_ = go;
    // The Transform is stored directly instead of through Attach, so it joins neither the update
    // list nor the start list. Setting both flags here records that it has no Awake or Start to
    // wait for.
    t->awoken_ = t->started_ = true;
    go->transform_ = t.get();
    go->components_.push_back(std::move(t));
    go->setName(std::move(name));
    go->scene_ = CreationScene();
    // Must be read before the push_back below, so that it equals the index the object is about to
    // get. DestroyObjectNow uses it to free the object without a search.
    go->slot_ = s.objects.size();
    s.objects.push_back(std::move(owned));
    if (parent) go->transform_->SetParent(parent, false);
    return go;
}

bool Engine::Active(const GameObject* go) {
    for (const Transform* t = go->transform_; t; t = t->parent_)
        if (!t->gameObject_->activeSelf_) return false;
    return true;
}

void Engine::Attach(GameObject* go, std::unique_ptr<Component> c) {
    State& s = S();
    Component* raw = c.get();
    raw->gameObject_ = go;
    raw->setName(go->name());
    go->components_.push_back(std::move(c));
    // Registration comes before any callback, and also happens on inactive objects. The frame
    // loops filter on awoken_ and started_, so an entry that has not woken yet is simply passed
    // over.
    raw->updateSlot_ = s.updateList.size();
    s.updateList.push_back(raw);
    raw->startSlot_ = s.startList.size();
    s.startList.push_back(raw);
    if (go->beingDestroyed_ || !Active(go)) return;  // wakes when the object is first activated
    raw->awoken_ = true;
    Guard(raw, "Awake", [raw] { raw->Awake(); });
    // Awake may have disabled the component or deactivated its object, so everything is read
    // again. It may also have switched the object off and on, in which case the nested
    // ApplyActivation has already run OnEnable and the flag stops a second call.
    if (raw->enabled_ && !raw->onEnableCalled_ && !raw->dying_ && Active(go)) {
        // Set before the call: if OnEnable disables its own component, SetEnabled sees the flag
        // and runs the matching OnDisable.
        raw->onEnableCalled_ = true;
        Guard(raw, "OnEnable", [raw] { raw->OnEnable(); });
    }
}

void Engine::SetActive(GameObject* go, bool on) {
    if (go->activeSelf_ == on) return;
    // Callbacks depend on the effective state, not on the object's own flag. Switching on a child
    // under an inactive parent gives false before and false after, so only the flag changes and
    // the child wakes later with its parent.
    const bool was = Active(go);
    go->activeSelf_ = on;
    const bool now = Active(go);
    if (was != now) ApplyActivation(go, now);
}

void Engine::SetEnabled(Component* c, bool on) {
    if (c->enabled_ == on) return;
    c->enabled_ = on;
    // Before Awake, or while the object is inactive, only the flag is stored; Attach or
    // ApplyActivation reads it when the object wakes.
    if (!c->awoken_ || c->dying_ || !c->gameObject_ || !Active(c->gameObject_)) return;
    if (on && !c->onEnableCalled_) {
        c->onEnableCalled_ = true;
        Guard(c, "OnEnable", [c] { c->OnEnable(); });
    } else if (!on && c->onEnableCalled_) {
        c->onEnableCalled_ = false;
        Guard(c, "OnDisable", [c] { c->OnDisable(); });
    }
}

// Callbacks may change the hierarchy under our feet, so every step re-reads the live state:
// an object only wakes while it is really active, and only sleeps while it is really inactive.
void Engine::ApplyActivation(GameObject* go, bool active) {
    if (go->beingDestroyed_) return;
    auto& comps = go->components_;
    // Walks by index and re-reads the size because a callback may add components. One added to an
    // active object has already been woken by Attach, and its flags make the visit here do
    // nothing.
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c == go->transform_ || c->dying_) continue;
        if (active) {
            if (!Active(go)) break;
            if (!c->awoken_) {
                c->awoken_ = true;
                Guard(c, "Awake", [c] { c->Awake(); });
            }
            if (c->enabled_ && !c->onEnableCalled_ && !c->dying_ && Active(go)) {
                c->onEnableCalled_ = true;
                Guard(c, "OnEnable", [c] { c->OnEnable(); });
            }
        } else {
            if (Active(go)) break;
            if (c->onEnableCalled_) {
                c->onEnableCalled_ = false;
                Guard(c, "OnDisable", [c] { c->OnDisable(); });
            }
        }
    }
    if (!active)  // deactivating ends the routines of every component, enabled or not
        for (size_t i = 0; i < comps.size(); ++i) StopRoutinesOf(comps[i].get());
    auto& children = go->transform_->children_;
    for (size_t i = 0; i < children.size(); ++i) {
        GameObject* ch = children[i]->gameObject_;
        // A child switched off by its own flag was inactive before and stays so, and its whole
        // subtree with it, so the walk stops there.
        if (ch && ch->activeSelf_) ApplyActivation(ch, active);
    }
}

// ---- Destroy ---------------------------------------------------------------------------------

void Engine::RequestDestroy(Object* obj, float delay) {
    if (!obj || !*obj->lifeCell()) return;
    if (auto* t = dynamic_cast<Transform*>(obj)) {
        Log::Error("A Transform cannot be destroyed on its own; destroy its GameObject", NameOf(t));
        return;
    }
    State& s = S();
    const bool isObject = dynamic_cast<GameObject*>(obj) != nullptr;
    // Only an immediate request marks the target now, which takes a component out of Start and
    // Update for the rest of the frame. A delayed one keeps running until ProcessDestroys marks it
    // when due.
    if (delay <= 0) obj->markDestroyRequested();
    // The entry shares the life cell instead of keeping a raw pointer, so a target that dies
    // earlier is noticed. A delay of 1.5 requested at time 10 is due at 11.5; a negative delay
    // counts as 0.
    DestroyEntry e{obj->lifeCell(), Time::time + std::max(0.f, delay)};
    (isObject ? s.destroyObjects : s.destroyComponents).push_back(std::move(e));
}

void Engine::DestroyNow(Object* obj) {
    if (!obj || !*obj->lifeCell()) return;
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        DestroyObjectNow(go);
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("A Transform cannot be destroyed on its own; destroy its GameObject",
                       NameOf(c));
            return;
        }
        DestroyComponentNow(c);
    }
}

// A branch already being destroyed (by an outer call whose callback destroyed this object) stays
// with that call, which frees it.
void Engine::CollectTree(GameObject* go, std::vector<GameObject*>& out) {
    // Adding the object ahead of its children puts parents first; DestroyObjectNow walks the
    // result backwards to free children first.
    out.push_back(go);
    for (Transform* ch : go->transform()->children()) {
        GameObject* c = ch->gameObject();
        if (c && !c->beingDestroyed_) CollectTree(c, out);
    }
}

void Engine::DestroyObjectNow(GameObject* go) {
    if (go->beingDestroyed_) return;
    State& s = S();
    std::vector<GameObject*> tree;
    CollectTree(go, tree);
    // The whole tree is flagged before the first callback runs. From then on a nested destroy of
    // any of these objects or their components returns at once, and SetEnabled no longer triggers
    // callbacks on them.
    for (GameObject* o : tree) {
        o->beingDestroyed_ = true;
        o->markDestroyRequested();
        for (auto& c : o->components_) {
            c->dying_ = true;
            c->markDestroyRequested();
        }
    }
    // OnDisable for what was enabled, then OnDestroy for what was awake, parents first.
    for (GameObject* o : tree)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->onEnableCalled_) {
                c->onEnableCalled_ = false;
                Guard(c, "OnDisable", [c] { c->OnDisable(); });
            }
        }
    for (GameObject* o : tree)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->awoken_ && c != o->transform_) Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
        }
    // Children before parents, so every parent link still points at a live object.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* o = *it;
        for (auto& c : o->components_) Unregister(c.get());
        o->transform_->detachFromParent();
        // Children from this tree have already detached themselves. Whatever is left was not
        // collected, such as an object parented here by a callback, and must not keep a link to a
        // freed parent.
        for (Transform* ch : o->transform_->children_) ch->parent_ = nullptr;
        o->transform_->children_.clear();
        o->markDead();
        const size_t slot = o->slot_;
        // Freeing the object leaves a null in the list rather than closing the gap, so the slot_
        // of every other object stays correct until Compact renumbers them.
        if (slot < s.objects.size() && s.objects[slot].get() == o) {
            s.objects[slot].reset();
            ++s.objectHoles;
        }
    }
}

void Engine::DestroyComponentNow(Component* c) {
    GameObject* go = c->gameObject_;
    // On an object already being destroyed, DestroyObjectNow runs the callbacks and frees the
    // component with its owner.
    if (c->dying_ || !go || go->beingDestroyed_) return;
    c->dying_ = true;
    c->markDestroyRequested();
    if (c->onEnableCalled_) {
        c->onEnableCalled_ = false;
        Guard(c, "OnDisable", [c] { c->OnDisable(); });
    }
    if (c->awoken_) Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
    Unregister(c);
    auto& comps = go->components_;
    // The position is looked up only now, since OnDisable and OnDestroy may have added or removed
    // components.
    for (size_t i = 0; i < comps.size(); ++i)
        if (comps[i].get() == c) {
            // Taken out of the vector first, so the component's destructor runs when the list is
            // already whole again.
            auto keep = std::move(comps[i]);
            comps.erase(comps.begin() + static_cast<std::ptrdiff_t>(i));
            keep.reset();
            break;
        }
}

void Engine::Unregister(Component* c) {
    State& s = S();
    c->markDead();
    if (c->updateSlot_ != kNoSlot) {
        if (c->updateSlot_ < s.updateList.size() && s.updateList[c->updateSlot_] == c) {
            // Nulled, not erased: RunUpdates or Broadcast may be walking this list by index, and a
            // shift would make it skip a component. Resetting the slot afterwards keeps a second
            // call, from the destructor, from counting the hole twice.
            s.updateList[c->updateSlot_] = nullptr;
            ++s.updateHoles;
        }
        c->updateSlot_ = kNoSlot;
    }
    if (c->startSlot_ != kNoSlot) {
        if (c->startSlot_ < s.startList.size() && s.startList[c->startSlot_] == c)
            s.startList[c->startSlot_] = nullptr;
        c->startSlot_ = kNoSlot;
    }
    StopRoutinesOf(c);
    CancelInvokesOf(c);
}

// Objects first, then components, each in request order. Destroys requested by OnDestroy run
// in the same step when they are due.
void Engine::ProcessDestroys() {
    State& s = S();
    // Another round is needed because a component's OnDestroy can request the destruction of an
    // object after the object queue has been walked.
    bool again = true;
    while (again) {
        again = false;
        for (auto* queue : {&s.destroyObjects, &s.destroyComponents}) {
            for (size_t i = 0; i < queue->size(); ++i) {
                if (!(*queue)[i].cell) continue;
                if ((*queue)[i].due > Time::time + kTimeSlack) continue;
                // Moving the cell out marks the entry as handled, so it cannot run twice. It also
                // avoids holding a reference into the queue, which may reallocate when a callback
                // requests another destroy.
                std::shared_ptr<Object*> cell = std::move((*queue)[i].cell);
                if (Object* obj = *cell) {
                    obj->markDestroyRequested();
                    DestroyNow(obj);
                    again = true;
                }
            }
            // Drops handled entries and also those whose target died some other way, even if their
            // due time is still ahead.
            std::erase_if(*queue, [](const DestroyEntry& e) { return !e.cell || !*e.cell; });
        }
    }
}

// ---- Frame phases ----------------------------------------------------------------------------

namespace {
bool Runs(const Component* c) {
    return c && c->enabled() && !c->destroyRequested() && c->gameObject()->activeInHierarchy();
}
}  // namespace

// Components made during a Start are started in the same pass; the ones that cannot start yet
// (disabled, or on an inactive object) stay listed.
void Engine::RunStarts() {
    State& s = S();
    for (size_t i = 0; i < s.startList.size(); ++i) {
        Component* c = s.startList[i];
        if (!c || !c->awoken_ || c->started_ || !Runs(c)) continue;
        // Marked and unlisted before the call, so a Start that throws is not run again. The null
        // keeps the indices of this loop steady.
        c->started_ = true;
        s.startList[i] = nullptr;
        c->startSlot_ = kNoSlot;
        Guard(c, "Start", [c] { c->Start(); });
    }
    std::erase(s.startList, nullptr);
    // Erasing shifts the entries, so slots are renumbered: after [A, null, B] becomes [A, B], the
    // slot of B goes from 2 to 1. Unregister depends on this to find its entry.
    for (size_t i = 0; i < s.startList.size(); ++i) s.startList[i]->startSlot_ = i;
}

// Applies the same test as RunStarts, so a component waiting on a disabled flag or an inactive
// object does not count as pending.
bool Engine::StartPending() {
    for (const Component* c : S().startList)
        if (c && c->awoken_ && !c->started_ && Runs(c)) return true;
    return false;
}

// Components added during the loop have not started and wait for the next frame.
void Engine::RunUpdates(bool late) {
    State& s = S();
    for (size_t i = 0; i < s.updateList.size(); ++i) {
        Component* c = s.updateList[i];
        // Checked right before each call, so a component destroyed, disabled or deactivated by an
        // earlier callback in this pass is skipped.
        if (!c || !c->started_ || !Runs(c)) continue;
        if (late)
            Guard(c, "LateUpdate", [c] { c->LateUpdate(); });
        else
            Guard(c, "Update", [c] { c->Update(); });
    }
}

void Engine::Broadcast(const char* what, const std::function<void(Component*)>& f) {
    State& s = S();
    for (size_t i = 0; i < s.updateList.size(); ++i) {
        Component* c = s.updateList[i];
        if (!c || !c->awoken_ || c->dying_ || !c->gameObject()->activeInHierarchy()) continue;
        Guard(c, what, [&] { f(c); });
    }
}

// Moves entries and rewrites their slots, so it must not run while a loop is walking either list.
// Erasing keeps the order, and with it the update order.
void Engine::Compact() {
    State& s = S();
    // Packs only once a quarter of the list is holes, to spread the cost: with 100 slots, 25 holes
    // trigger it and 24 do not.
    if (s.objectHoles > 0 && s.objectHoles * 4 >= s.objects.size()) {
        std::erase_if(s.objects, [](const auto& p) { return !p; });
        for (size_t i = 0; i < s.objects.size(); ++i) s.objects[i]->slot_ = i;
        s.objectHoles = 0;
    }
    if (s.updateHoles > 0 && s.updateHoles * 4 >= s.updateList.size()) {
        std::erase(s.updateList, nullptr);
        for (size_t i = 0; i < s.updateList.size(); ++i) s.updateList[i]->updateSlot_ = i;
        s.updateHoles = 0;
    }
}

}  // namespace engine::internal
