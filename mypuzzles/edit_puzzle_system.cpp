/*
 * Runs the edit mode over the panels of saved games, from marking to deletion. Edit flips the mode
 * and passes it to the MyPuzzleButton objects it finds; a press on a mark goes through Select to
 * AddPanel or RemovePanel, which keep the selection in _panels and refresh the number on the bar.
 * Panel(true) asks the question, and its delete button leads to DeletePuzzles. Panels and save
 * entries are matched by name alone, so a panel's object name must stay the name of its saved
 * game.
 */
#include "mypuzzles/edit_puzzle_system.h"

#include <algorithm>
#include <set>
#include <utility>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "gameplay/generate_ui_controller.h"
#include "mypuzzles/own_photos.h"
#include "shell/language_parser.h"

namespace mypuzzles {
namespace {

constexpr const char* kDefaultCanvas = "Default";
constexpr const char* kDeleteCanvas = "DeleteCanvas";

// A list inside a canvas moves in canvas units, so the margin matches the edit bar it makes room
// for on every screen; any other object moves in world units.
void Move(engine::GameObject* go, const float* x, float dy) {
    // A null x keeps the horizontal place, while dy is added to the current height, so shifts add
    // up until the opposite one is applied.
    if (!go) return;
    if (auto* rt = go->GetComponent<engine::RectTransform>()) {
        engine::Vector2 p = rt->anchoredPosition();
        if (x) p.x = *x;
        p.y += dy;
        rt->setAnchoredPosition(p);
        return;
    }
    engine::Vector3 p = go->transform()->position();
    if (x) p.x = *x;
    p.y += dy;
    go->transform()->setPosition(p);
}

void Tell(const char* title, const char* message) {
    shell::DialogDef d;
    d.title = shell::DialogText::Key(title);
    d.message = shell::DialogText::Key(message);
    shell::ShowDialog(std::move(d));
}

}  // namespace

// ---- ListSwitcher ----

void ListSwitcher::ChangeTab(bool state) {
    // The horizontal place is set outright and the vertical shift is 0, so switching lists keeps
    // whatever margin the edit bar has added.
    doneInView = state;
    const float inView = 0, away = awayX;
    Move(Done.get(), state ? &inView : &away, 0);
    Move(Undone.get(), state ? &away : &inView, 0);
}

void ListSwitcher::TopMargin(float margin, bool active) {
    // The shift is relative, so calls must alternate between on and off with the same margin: with
    // 120 both lists go down 120 and later back up 120, but two calls in a row with active set
    // would leave them 240 down.
    const float dy = active ? -margin : margin;
    Move(Done.get(), nullptr, dy);
    Move(Undone.get(), nullptr, dy);
}

// ---- MyPuzzleButton ----

void MyPuzzleButton::Resolve() {
    if (resolved_) return;
    // Set before the lookups, so a child that is not found is not searched for again. Start,
    // Select and SetEdit all call this, and whichever comes first does the work; references
    // already filled in are kept.
    resolved_ = true;
    if (!editObject)
        if (engine::Transform* t = transform()->Find(editName)) editObject = t->gameObject();
    if (!selectButton && editObject)
        if (engine::Transform* t = editObject->transform()->Find(selectButtonText))
            selectButton = t->gameObject();
    if (!selectIcon && selectButton)
        if (engine::Transform* t = selectButton->transform()->Find("Icon"))
            selectIcon = t->gameObject();
    if (!system) system = engine::GameObject::FindObjectOfType<EditPuzzleSystem>();
}

void MyPuzzleButton::Start() {
    Resolve();
    // A panel the list makes while edit mode is on shows its mark at once, like the others.
    const bool editing = system && system->ed;
    if (editObject) editObject->SetActive(editing);
    if (selectIcon) selectIcon->SetActive(false);
}

bool MyPuzzleButton::selected() const {
    // The icon's active state is the mark itself; there is no second flag to keep in step with it.
    return selectIcon && selectIcon->activeSelf();
}

void MyPuzzleButton::Select() {
    Resolve();
    if (!selectIcon) return;
    EditPuzzleSystem* s = system.get();
    if (selectIcon->activeSelf()) {
        selectIcon->SetActive(false);
        if (s) s->RemovePanel(gameObject());
    } else {
        selectIcon->SetActive(true);
        if (s) s->AddPanel(gameObject());
    }
}

// Neither the icon nor the selection is touched here, so marks set earlier are still there when
// edit mode comes back.
void MyPuzzleButton::SetEdit(bool edit) {
    Resolve();
    if (editObject) editObject->SetActive(edit);
    auto* ui = gameplay::GenerateUIController::Instance();
    if (edit)
        ui->ShowCanvases({kDefaultCanvas, kDeleteCanvas});
    else
        ui->ShowCanvas(kDefaultCanvas);
}

// ---- EditPuzzleSystem ----

void EditPuzzleSystem::Start() {
    panel.Close();
    if (countPanel) countPanel->SetActive(false);
    SetCount();
}

void EditPuzzleSystem::Edit() {
    const std::vector<MyPuzzleButton*> buttons =
        engine::GameObject::FindObjectsOfType<MyPuzzleButton>();
    // Until the flip below, ed still holds the mode being left, so !ed is the one being entered.
    if (countPanel) countPanel->SetActive(!ed);
    if (ListSwitcher* l = listSwitcher.get()) l->TopMargin(marginTop, !ed);
    ed = !ed;
    for (MyPuzzleButton* b : buttons) b->SetEdit(ed);
    // With no panel to carry it, the canvases still follow the mode.
    if (buttons.empty()) {
        auto* ui = gameplay::GenerateUIController::Instance();
        if (ed)
            ui->ShowCanvases({kDefaultCanvas, kDeleteCanvas});
        else
            ui->ShowCanvas(kDefaultCanvas);
    }
    // A question left open could still delete after edit mode has ended.
    if (!ed) panel.Close();
    changed.Invoke();
}

void EditPuzzleSystem::AddPanel(engine::GameObject* p) {
    if (!p) return;
    const auto same = [p](const engine::Ref<engine::GameObject>& r) { return r.get() == p; };
    // A panel is held at most once, otherwise the number on the bar would be too high.
    if (std::none_of(_panels.begin(), _panels.end(), same)) _panels.emplace_back(p);
    SetCount();
}

void EditPuzzleSystem::RemovePanel(engine::GameObject* p) {
    // References whose panel is already gone are swept out along with p.
    std::erase_if(_panels,
                  [p](const engine::Ref<engine::GameObject>& r) { return !r || r.get() == p; });
    SetCount();
}

// Counts only panels that still exist, since one may be destroyed while _panels refers to it.
int EditPuzzleSystem::selectedCount() const {
    return static_cast<int>(std::count_if(_panels.begin(), _panels.end(),
                                          [](const auto& r) { return static_cast<bool>(r); }));
}

void EditPuzzleSystem::SetCount() {
    engine::GameObject* bar = countPanel.get();
    if (!bar) return;
    if (engine::Transform* t = bar->transform()->Find("Text"))
        if (auto* text = t->gameObject()->GetComponent<engine::Text>())
            text->text = std::to_string(selectedCount());
}

bool EditPuzzleSystem::DeletePuzzles() {
    std::vector<std::string> names;
    for (const auto& r : _panels)
        if (engine::GameObject* p = r.get()) names.push_back(p->name());
    if (!names.empty()) {
        // Names repeat when several selected panels share one; the set also makes the lookups
        // below quick.
        const std::set<std::string> chosen(names.begin(), names.end());
        std::vector<std::string> pictures;
        // The picture paths must be read before RemoveSaves, because they are found only in the
        // entries it removes.
        for (const engine::Json& e : saveController.GetSaves()) {
            const auto name = e.find("name"), path = e.find("img_path");
            if (name != e.end() && name->is_string() && chosen.count(name->get<std::string>()) &&
                path != e.end() && path->is_string())
                pictures.push_back(path->get<std::string>());
        }
        // This comes before any panel is destroyed or the selection cleared, so a failure leaves
        // the screen as it was and the player can try again.
        if (!saveController.RemoveSaves(names)) {
            Tell("MyPuzzles.DeleteFailedTitle", "MyPuzzles.DeleteFailed");
            return false;
        }
        // Panels of the same name show the same saved game, which is gone with the others.
        for (MyPuzzleButton* b : engine::GameObject::FindObjectsOfType<MyPuzzleButton>(true))
            if (chosen.count(b->gameObject()->name())) engine::Destroy(b->gameObject());
        // AddPanel accepts any object, so a selected panel without a MyPuzzleButton of its own is
        // reached only here.
        for (const auto& r : _panels)
            if (engine::GameObject* p = r.get()) engine::Destroy(p);
        // Checked against the entries left after the removal: if two games use one photo and one
        // of them is deleted, the other's entry keeps the file.
        DeleteUnusedPhotos(pictures, saveController.save["saves"]);
    }
    // An empty selection comes straight here too and returns true with the save file untouched.
    _panels.clear();
    SetCount();
    gameplay::GenerateUIController::Instance()->ShowCanvas(kDefaultCanvas);
    changed.Invoke();
    return true;
}

void EditPuzzleSystem::Panel(bool show) {
    if (!show) {
        panel.Close();
        return;
    }
    // A second dialog would overwrite the handle, and the first could then no longer be closed
    // through it.
    if (panel.IsOpen()) return;
    const int count = selectedCount();
    if (count == 0) {
        Tell("MyPuzzles.NoneSelectedTitle", "MyPuzzles.NoneSelected");
        return;
    }
    shell::DialogDef d;
    d.title = shell::DialogText::Key("MyPuzzles.DeleteTitle");
    d.message = shell::DialogText::Plain(shell::Fill(
        shell::Say(count == 1 ? "MyPuzzles.DeleteQuestionOne" : "MyPuzzles.DeleteQuestion"),
        {{"count", std::to_string(count)}}));
    // The dialog may outlive this component, so its button holds a checked reference instead of
    // this. The count in the message is taken now, while DeletePuzzles reads the selection as it
    // stands at the press.
    engine::Ref<EditPuzzleSystem> self(this);
    d.buttons = {{shell::DialogText::Key("MyPuzzles.Cancel"), {}},
                 {shell::DialogText::Key("MyPuzzles.Delete"), [self] {
                      if (EditPuzzleSystem* s = self.get()) s->DeletePuzzles();
                  }}};
    panel = shell::ShowDialog(std::move(d));
}

}  // namespace mypuzzles
