/*
 * Builds a panel where a player types or pastes a puzzle code and starts that puzzle. The play
 * button and the field's submit share one start action, which passes the text to
 * PuzzleCodeController. That controller answers through two events: message shows a text and frees
 * the button again, ready runs the caller's play function. The panel is returned hidden, and
 * closing only hides it, so it can be shown again.
 */
#include "scenes/play_code_panel.h"

#include <string>
#include <utility>

#include "content/puzzle_code.h"
#include "engine/scene/game_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui.h"
#include "scenes/scene_kit.h"
#include "scenes/test_scene_look.h"
#include "shell/language_parser.h"
#include "shell/modal_dialog.h"

namespace scenes {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using shell::ThemeRole;

engine::Text* PanelText(GameObject* card, const std::string& name, const std::string& text,
                        const TextLook& look, float y, Vector2 box, ThemeRole role) {
    engine::Text* t = Label(card, text, look, name);
    // Anchored to the card's top edge with the pivot in the middle, so y is the distance from the
    // top to the text's centre, counted negative.
    At(t->gameObject(), {0.5f, 1}, {0.5f, 0.5f}, {0, y}, box);
    Themed(t, role);
    return t;
}

engine::Button* PanelButton(GameObject* card, const std::string& name, const std::string& text,
                            Vector2 pos, Vector2 size, bool accent) {
    engine::Button* b = MakeButton(name, card, text, accent ? kAccent : kChoice,
                                   {.size = 44, .color = kInk, .style = kBold}, Rounded(34));
    At(b->gameObject(), {0.5f, 1}, {0.5f, 0.5f}, pos, size);
    // Ground and label roles are chosen as a pair, so the words stay readable on either colour.
    DressButton(b, accent ? ThemeRole::Accent : ThemeRole::Choice,
                accent ? ThemeRole::OnAccent : ThemeRole::OnChoice);
    return b;
}

}  // namespace

GameObject* BuildPlayCodePanel(GameObject* canvas, std::function<void()> play) {
    GameObject* panel = Backdrop("PlayCodePanel", canvas, engine::Color::white())->gameObject();
    Themed(panel, GameLook::Dim());
    panel->AddComponent<shell::ScreenHold>();
    GameObject* card = Card(panel, {0, 0}, {920, 880});
    ThemeCard(card);

    PanelText(card, "Title", shell::Say("Code.PlayTitle"), {.size = 64, .style = kBold}, -90,
              {840, 100}, ThemeRole::Ink);
    PanelText(card, "Hint", shell::Say("Code.PlayHint"), {.size = 34}, -195, {840, 100},
              ThemeRole::SoftInk);

    GameObject* fieldGo = Node("CodeField", card);
    At(fieldGo, {0.5f, 1}, {0.5f, 0.5f}, {0, -320}, {840, 110});
    Paint(fieldGo, engine::Color::white(), Rounded(24));
    Themed(fieldGo, ThemeRole::Ground);
    engine::Text* typed = Label(fieldGo, "", {.size = 44, .color = kInk, .style = kBold},
                                {{0, 0}, {1, 1}, {24, 0}, {-24, 0}});
    Themed(typed, ThemeRole::Ink);
    engine::Text* hint = Label(fieldGo, shell::Say("Code.Field"), {.size = 44},
                               {{0, 0}, {1, 1}, {24, 0}, {-24, 0}}, "Placeholder");
    Themed(hint, ThemeRole::SoftInk);
    auto* field = fieldGo->AddComponent<engine::InputField>();
    field->textComponent = typed;
    field->placeholder = hint;
    // Long enough for a code pasted with other text around it, but still bounded.
    field->characterLimit = 400;

    engine::Text* message =
        PanelText(card, "Message", "", {.size = 34}, -450, {840, 110}, ThemeRole::Accent);

    engine::Button* paste =
        PanelButton(card, "PasteButton", shell::Say("Code.Paste"), {-200, -590}, {360, 116}, false);
    engine::Button* go =
        PanelButton(card, "PlayButton", shell::Say("Code.Play"), {200, -590}, {360, 116}, true);
    engine::Button* close =
        PanelButton(card, "CloseButton", shell::Say("Share.Close"), {0, -750}, {760, 116}, false);

    auto* codes = panel->AddComponent<content::PuzzleCodeController>();
    Ref<engine::InputField> fieldRef(field);
    Ref<engine::Text> messageRef(message);
    Ref<content::PuzzleCodeController> codesRef(codes);
    Ref<engine::Button> goRef(go);
    // The event carries a language key. The button is freed here because start disabled it, and
    // without this a failed try could not be repeated.
    codes->message.AddPersistentListener([messageRef, goRef](std::string key) {
        if (messageRef) messageRef->text = shell::Say(key);
        if (goRef) goRef->setInteractable(true);
    });
    // play is moved into the listener, which keeps it for the panel's later use. An empty function
    // is allowed and does nothing.
    codes->ready.AddPersistentListener([play = std::move(play)] {
        if (play) play();
    });
    paste->onClick.AddPersistentListener([fieldRef] {
        if (fieldRef) fieldRef->setText(engine::InputField::PasteFromClipboard());
    });
    auto start = [fieldRef, messageRef, codesRef, goRef] {
        // The busy test is needed besides the disabled button, because submitting from the field
        // calls start without going through the button.
        if (!fieldRef || !codesRef || codesRef->busy()) return;
        // Set before PlayCode, so that a message sent during the call is not overwritten by this
        // one. The same holds for disabling the button.
        if (messageRef) messageRef->text = shell::Say("Code.Looking");
        if (goRef) goRef->setInteractable(false);
        codesRef->PlayCode(fieldRef->text());
    };
    go->onClick.AddPersistentListener(start);
    field->onSubmit.AddPersistentListener([start](std::string) { start(); });
    Ref<GameObject> panelRef(panel);
    close->onClick.AddPersistentListener([panelRef] {
        if (panelRef) panelRef->SetActive(false);
    });
    // Hidden only after all is wired; the caller shows it when it is wanted.
    panel->SetActive(false);
    return panel;
}

}  // namespace scenes
