#pragma once
// The canvas switcher: every canvas marked with CanvasUI is shown or hidden by its object's name
// (the switching itself is NamedSwitcher's, shared with the panel switcher).
//
// CanvasUI also switches its own portrait and landscape variants: once per frame, when both are
// set, portrait (width < height) shows `vertical` and hides `horizontal`, otherwise the reverse.
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "gameplay/named_switcher.h"

namespace gameplay {

class CanvasUI : public engine::Component {
  public:
    engine::Ref<engine::GameObject> vertical;
    engine::Ref<engine::GameObject> horizontal;

    void Update() override;
};

class GenerateUIController : public NamedSwitcher<GenerateUIController, CanvasUI> {
  public:
    static constexpr const char* kObjectName = "GenerateUIController";

    engine::Event<> start;  // raised when it starts

    // Every CanvasUI of the loaded scenes (inactive ones included), gathered on waking.
    static inline std::vector<engine::Ref<CanvasUI>>& canvases = marked;

    void Start() override;

    void ShowCanvas(const std::string& name) { ShowOnly(name); }
    void ShowCanvases(const std::vector<std::string>& names) { ShowOnly(names); }
    void AddShowCanvas(const std::string& name) { SetNamed(name, true); }
    void HideCanvas(const std::string& name) { ShowAllBut(name); }
    void AddHideCanvas(const std::string& name) { SetNamed(name, false); }
    // Moves the object tagged "Puzzle_Main" by +500 (true) or -500 (false) along its local x.
    void SetPuzzle(bool away);
    // Whether a canvas of that name is shown (tests and scenes).
    static bool IsShown(const std::string& name);
};

}  // namespace gameplay
