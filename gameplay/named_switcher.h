#pragma once
// What the canvas switcher and the panel switcher share: every object marked with `Marker` is
// shown or hidden by its object's name. The marked objects live in a static list gathered when
// the switcher wakes, so every scene component can switch them through Instance() without holding
// a reference; the list and the shared instance are per switcher kind.
//
// `Self` is the switcher itself (GenerateUIController, PanelsController); it names the object a
// bare instance is made on through `Self::kObjectName`.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace gameplay {

template <class Self, class Marker>
class NamedSwitcher : public engine::Component {
  public:
    std::string defaultName;  // shown when it wakes; empty shows nothing in particular

    // Every marked object of the loaded scenes (inactive ones included), gathered on waking.
    static inline std::vector<engine::Ref<Marker>> marked;

    // The scene's switcher, or a bare one made on first use. The bare one is kept across scenes,
    // like the static list it works on.
    static Self* Instance() {
        if (Self* s = instance_.get()) return s;
        if (auto* found = engine::GameObject::FindObjectOfType<Self>(true)) {
            instance_ = found;
            return found;
        }
        engine::GameObject* go = engine::GameObject::Create(Self::kObjectName);
        engine::DontDestroyOnLoad(go);
        auto* c = go->template AddComponent<Self>();
        instance_ = c;
        return c;
    }

    // Gathers the marked objects again (a scene builder calls it after adding some).
    static void Collect() {
        marked.clear();
        for (Marker* m : engine::GameObject::FindObjectsOfType<Marker>(true)) marked.push_back(m);
    }

    void Awake() override {
        instance_ = static_cast<Self*>(this);
        Collect();
        if (!defaultName.empty()) ShowOnly(defaultName);
    }

    void OnDestroy() override {
        if (instance_.get() == this) instance_.reset();
    }

  protected:
    // Each marked object active exactly when its name is `name`.
    void ShowOnly(const std::string& name) {
        ForEach([&](engine::GameObject& go) { go.SetActive(go.name() == name); });
    }
    // Hides all, then shows those named.
    void ShowOnly(const std::vector<std::string>& names) {
        ForEach([&](engine::GameObject& go) {
            go.SetActive(std::find(names.begin(), names.end(), go.name()) != names.end());
        });
    }
    // Each marked object active exactly when its name is not `name`.
    void ShowAllBut(const std::string& name) {
        ForEach([&](engine::GameObject& go) { go.SetActive(go.name() != name); });
    }
    // The named ones take `active`; the others stay as they are.
    void SetNamed(const std::string& name, bool active) {
        ForEach([&](engine::GameObject& go) {
            if (go.name() == name) go.SetActive(active);
        });
    }
    // The last marked object of that name, or null.
    static engine::GameObject* Find(const std::string& name) {
        engine::GameObject* last = nullptr;
        ForEach([&](engine::GameObject& go) {
            if (go.name() == name) last = &go;
        });
        return last;
    }

    template <class F>
    static void ForEach(F&& fn) {
        // A switcher that outlived its scene finds the marked objects of the new one.
        bool live = false;
        for (const auto& m : marked) live = live || static_cast<bool>(m);
        if (!live) Collect();
        for (const engine::Ref<Marker>& m : marked)
            if (Marker* marker = m.get()) fn(*marker->gameObject());
    }

  private:
    static inline engine::Ref<Self> instance_;
};

}  // namespace gameplay
