#pragma once
// A page switcher: the pages are the objects marked with PanelDA in the scene, one of them shown
// at a time by name (the account panel turns between sign-in, registration and recovery this
// way). The controller's own object is the panel around the pages: it opens only for a guest.
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace shell {

// Marks an object as a page of the PanelController; the page's name is its object's name.
class PanelDA : public engine::Component {};

class PanelController : public engine::Component {
  public:
    // Every page of the scene, hidden ones too, gathered when a controller wakes.
    static inline std::vector<engine::Ref<PanelDA>> _panels;
    std::string defaultName;

    // Shows the page called `name` and hides the others. A name no page has changes nothing
    // (and is logged): hiding every page would leave the player an empty panel.
    void ShowPanel(const std::string& name);
    void ShowDefault() { ShowPanel(defaultName); }
    // Shows this object, only for a guest ("authToken" missing or "token").
    void OpenPanel();
    void ClosePanels();
    void DestroyPanels();

    void Awake() override;
};

}  // namespace shell
