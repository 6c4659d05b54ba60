#pragma once
// The canvas switcher: every canvas marked with CanvasUI is shown or hidden by its object's name.
// The marked canvases live in a static list gathered when the switcher wakes, so every scene
// component can switch them through Instance() without holding a reference.
//
// CanvasUI also switches its own portrait and landscape variants: once per frame, when both are
// set, portrait (width < height) shows `vertical` and hides `horizontal`, otherwise the reverse.
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace gameplay {

class CanvasUI : public engine::Component {
  public:
    engine::Ref<engine::GameObject> vertical;
    engine::Ref<engine::GameObject> horizontal;

    void Update() override;
};

class GenerateUIController : public engine::Component {
  public:
    std::string defaultName;  // shown when it wakes; empty shows nothing in particular
    engine::Event<> start;    // raised when it starts

    // Every CanvasUI of the loaded scenes (inactive ones included), gathered on waking.
    static inline std::vector<engine::Ref<CanvasUI>> canvases;

    // The scene's switcher, or a bare one made on first use.
    static GenerateUIController* Instance();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Gathers the marked canvases again (a scene builder calls it after adding canvases).
    static void Collect();

    void ShowCanvas(const std::string& name);
    void ShowCanvases(const std::vector<std::string>& names);
    void AddShowCanvas(const std::string& name);
    void HideCanvas(const std::string& name);
    void AddHideCanvas(const std::string& name);
    // Moves the object tagged "Puzzle_Main" by +500 (true) or -500 (false) along its local x.
    void SetPuzzle(bool away);
    // Whether the named canvas is shown (tests and scenes).
    static bool IsShown(const std::string& name);
};

}  // namespace gameplay
