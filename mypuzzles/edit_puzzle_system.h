#pragma once
// The edit mode of My puzzles: a selection mark on every entry panel, the edit bar with the
// number selected, and deleting the selected games after the player confirms.
//
// Deleting removes every selected entry from the save file in one rewrite, then the photos of
// the player's own that no saved game uses any more (own_photos.h). When the file cannot be
// written nothing is deleted: the panels and the selection stay and the player is told.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/event.h"
#include "engine/scene/object.h"
#include "gameplay/save_controller.h"
#include "shell/modal_dialog.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace mypuzzles {

class EditPuzzleSystem;

// The two lists, one in view at a time, and the room the edit bar takes above them. A list in a
// canvas is placed by its anchored position (canvas units): x 0 in view, `awayX` out of it, y
// moved by the margin; any other object by its world position.
class ListSwitcher : public engine::Component {
  public:
    engine::Ref<engine::GameObject> Done;    // finished puzzles
    engine::Ref<engine::GameObject> Undone;  // unfinished ones
    // Far enough that the viewport's mask hides the list out of view on every screen.
    float awayX = 100000;
    bool doneInView = true;

    void Start() override { ChangeTab(true); }
    void ChangeTab(bool state);
    void TopMargin(float margin, bool active);
};

// The selection mark of one entry panel.
class MyPuzzleButton : public engine::Component {
  public:
    std::string editName = "edit";
    std::string selectButtonText = "SelectButton";
    engine::Ref<engine::GameObject> editObject, selectButton, selectIcon;
    engine::Ref<EditPuzzleSystem> system;

    void Start() override;
    void Select();
    void SetEdit(bool edit);
    bool selected() const;

  private:
    void Resolve();
    bool resolved_ = false;
};

class EditPuzzleSystem : public engine::Component {
  public:
    // The confirmation: a dialog over the screen while Panel(true) holds it open.
    shell::DialogHandle panel;
    engine::Ref<ListSwitcher> listSwitcher;
    float marginTop = 0;
    engine::Ref<engine::GameObject> countPanel;  // the edit bar; its child "Text" the count
    std::vector<engine::Ref<engine::GameObject>> _panels;
    bool ed = false;
    gameplay::SaveController saveController;
    // Raised after a deletion removed panels, and when edit mode turns on or off (the screen
    // refreshes its empty-list notes and its edit button).
    engine::Event<> changed;

    void Start() override;
    void Edit();
    void AddPanel(engine::GameObject* p);
    void RemovePanel(engine::GameObject* p);
    void SetCount();
    // False when the save file could not be written; nothing was deleted then.
    bool DeletePuzzles();
    // true: asks whether to delete the selection (nothing to ask with none selected);
    // false: closes the question.
    void Panel(bool show);
    int selectedCount() const;
};

}  // namespace mypuzzles
