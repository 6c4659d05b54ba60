#pragma once
// The panel switcher: every panel marked with Panel is shown or hidden by its object's name (the
// switching itself is NamedSwitcher's, shared with the canvas switcher).
//
// Panel also switches its own variants: once per frame, when both are set, portrait (height >=
// width) or a tablet shows `vertical`, a phone in landscape shows `horizontal`.
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"
#include "gameplay/named_switcher.h"

namespace gameplay {

class Panel : public engine::Component {
  public:
    engine::Ref<engine::GameObject> vertical;
    engine::Ref<engine::GameObject> horizontal;

    void Update() override;
};

class PanelsController : public NamedSwitcher<PanelsController, Panel> {
  public:
    static constexpr const char* kObjectName = "PanelsController";

    static inline std::vector<engine::Ref<Panel>>& panels = marked;
    static inline int currentPanelId = -1;

    void Awake() override {
        currentPanelId = -1;
        NamedSwitcher::Awake();
    }

    void ShowPanel(const std::string& name) { ShowOnly(name); }
    void ShowPanels(const std::vector<std::string>& names) { ShowOnly(names); }
    void HidePanel(const std::string& name) { ShowAllBut(name); }
    void HidaOncePanel(const std::string& name) { SetNamed(name, false); }
    void HideAll();
    void SetActivePanel(const std::string& name);
    bool isShow(const std::string& name) const;
    // The panel's object (the last of that name), or null.
    engine::GameObject* panel(const std::string& name) const { return Find(name); }
    void SetPanelInt(int id) { currentPanelId = id; }
};

}  // namespace gameplay
