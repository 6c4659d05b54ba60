#pragma once
// The panel switcher: every panel marked with Panel is shown or hidden by its object's name,
// through a static list gathered when the switcher wakes.
//
// Panel also switches its own variants: once per frame, when both are set, portrait (height >=
// width) or a tablet shows `vertical`, a phone in landscape shows `horizontal`.
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/object.h"

namespace gameplay {

class Panel : public engine::Component {
  public:
    engine::Ref<engine::GameObject> vertical;
    engine::Ref<engine::GameObject> horizontal;

    void Update() override;
};

class PanelsController : public engine::Component {
  public:
    std::string defaultName;  // shown when it wakes

    static inline std::vector<engine::Ref<Panel>> panels;
    static inline int currentPanelId = -1;

    static PanelsController* Instance();

    void Awake() override;
    void OnDestroy() override;

    static void Collect();

    void ShowPanel(const std::string& name);
    void ShowPanels(const std::vector<std::string>& names);
    void HidePanel(const std::string& name);
    void HidaOncePanel(const std::string& name);
    void HideAll();
    void SetActivePanel(const std::string& name);
    bool isShow(const std::string& name) const;
    // The panel's object (the last of that name), or null.
    engine::GameObject* panel(const std::string& name) const;
    void SetPanelInt(int id) { currentPanelId = id; }
};

}  // namespace gameplay
