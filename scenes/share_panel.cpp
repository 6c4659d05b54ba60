/*
 * Builds a share panel that starts hidden, and opens it on request. BuildSharePanel creates the
 * widgets, a screenshot component and a puzzle code controller, then ties them together with
 * listeners that hold weak references. The latest code lives in one shared string, which the
 * controller's listeners write and the copy button reads. OpenSharePanel takes the parts returned
 * by the build, saves a picture, writes the result into the status line and only then shows the
 * panel.
 */
#include "scenes/share_panel.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "content/puzzle_code.h"
#include "engine/scene/game_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui.h"
#include "gameplay/share_screenshot.h"
#include "scenes/scene_kit.h"
#include "scenes/test_scene_look.h"
#include "shell/language_parser.h"

namespace scenes {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using services::ShareTarget;
using shell::ThemeRole;

// Rows are placed by their distance from the card's top edge, so this height has to hold the
// lowest one: the close button is centred at -1150 and 116 tall, so it ends at 1208 and leaves 32
// units below it.
constexpr Vector2 kCardSize{920, 1240};

// The anchor is the card's top centre and the pivot the text's own centre, so `y` is negative and
// points at the middle of the row. The title, at -90 and 100 tall, covers 40 to 140 below the
// edge.
engine::Text* PanelText(GameObject* card, const std::string& name, const std::string& text,
                        const TextLook& look, float y, Vector2 box, ThemeRole role) {
    engine::Text* t = Label(card, text, look, name);
    At(t->gameObject(), {0.5f, 1}, {0.5f, 0.5f}, {0, y}, box);
    Themed(t, role);
    return t;
}

// The colours given to MakeButton are only a start; DressButton then sets the theme roles for the
// face and the label. `accent` has to pick the matching pair in both places.
engine::Button* PanelButton(GameObject* card, const std::string& name, const std::string& text,
                            float y, bool accent) {
    engine::Button* b = MakeButton(name, card, text, accent ? kAccent : kChoice,
                                   {.size = 44, .color = kInk, .style = kBold}, Rounded(34));
    At(b->gameObject(), {0.5f, 1}, {0.5f, 0.5f}, {0, y}, {760, 116});
    DressButton(b, accent ? ThemeRole::Accent : ThemeRole::Choice,
                accent ? ThemeRole::OnAccent : ThemeRole::OnChoice);
    return b;
}

// The return after the switch answers for a value that matches no case, so the caller gets a
// usable key whatever is passed.
const char* OutcomeKey(ShareTarget target, bool worked) {
    switch (target) {
        case ShareTarget::ShowInFolder:
            return worked ? "Share.FolderDone" : "Share.FolderFailed";
        case ShareTarget::CopyImage:
            return worked ? "Share.CopyDone" : "Share.CopyFailed";
        case ShareTarget::Email:
            return worked ? "Share.EmailDone" : "Share.EmailFailed";
    }
    return "Share.SaveFailed";
}

}  // namespace

SharePanelParts BuildSharePanel(GameObject* canvas,
                                std::function<std::shared_ptr<engine::Texture2D>()> picture) {
    SharePanelParts parts;
    parts.code = std::make_shared<std::string>();
    GameObject* panel = Backdrop("SharePanel", canvas, engine::Color::white())->gameObject();
    Themed(panel, GameLook::Dim());
    parts.panel = panel;

    GameObject* card = Card(panel, {0, 0}, kCardSize);
    ThemeCard(card);

    PanelText(card, "Title", shell::Say("Share.Title"), {.size = 64, .style = kBold}, -90,
              {840, 100}, ThemeRole::Ink);
    engine::Text* status =
        PanelText(card, "Status", "", {.size = 34}, -195, {840, 110}, ThemeRole::SoftInk);

    // Sits on the canvas and not on the panel, which is switched off at the end of this function.
    auto* share = canvas->AddComponent<gameplay::ShareScreenshot>();
    share->originalTexture = std::move(picture);
    share->say = [](std::string_view key) { return shell::Say(std::string(key)); };
    parts.share = share;
    Ref<gameplay::ShareScreenshot> shareRef(share);
    Ref<engine::Text> statusRef(status);
    // Replaces whatever the status line held, including the saved file's name that OpenSharePanel
    // wrote there.
    share->actionDone.AddPersistentListener([statusRef](ShareTarget target, bool worked) {
        if (statusRef) statusRef->text = shell::Say(OutcomeKey(target, worked));
    });

    // Buttons are 116 tall and their centres 140 apart, which leaves a gap of 24 between them.
    struct Action {
        const char* name;
        const char* key;
        ShareTarget target;
        float y;
    } actions[] = {{"ShowInFolderButton", "Share.ShowInFolder", ShareTarget::ShowInFolder, -330},
                   {"CopyImageButton", "Share.CopyImage", ShareTarget::CopyImage, -470},
                   {"EmailButton", "Share.Email", ShareTarget::Email, -610}};
    for (const Action& a : actions) {
        engine::Button* b = PanelButton(card, a.name, shell::Say(a.key), a.y, false);
        // `target` is captured by value because `a` refers to a local array that is gone by the
        // time the button is pressed.
        b->onClick.AddPersistentListener([shareRef, target = a.target] {
            if (shareRef) shareRef->ShareTo(target);
        });
    }

    GameObject* rule = Node("Rule", card);
    At(rule, {0.5f, 1}, {0.5f, 0.5f}, {0, -715}, {840, 3});
    Paint(rule, engine::Color::white())->raycastTarget = false;
    Themed(rule, ThemeRole::Edge);

    PanelText(card, "CodeCaption", shell::Say("Code.Title"), {.size = 32}, -775, {840, 60},
              ThemeRole::SoftInk);
    engine::Text* codeText =
        PanelText(card, "CodeText", shell::Say("Code.Making"), {.size = 40, .style = kBold}, -870,
                  {860, 150}, ThemeRole::Accent);
    parts.codeText = codeText;
    engine::Button* copy =
        PanelButton(card, "CopyCodeButton", shell::Say("Code.Copy"), -1010, false);
    // Stays off until codeMade delivers something to copy.
    copy->setInteractable(false);
    engine::Button* close =
        PanelButton(card, "CloseButton", shell::Say("Share.Close"), -1150, true);

    // Its own object: the code is made when the puzzle is finished, before the finish canvas
    // shows, and a routine of an inactive object would not run.
    auto* codes = GameObject::Create("PuzzleCodes")->AddComponent<content::PuzzleCodeController>();
    parts.codes = codes;
    Ref<engine::Text> codeRef(codeText);
    Ref<engine::Button> copyRef(copy);
    // Both controller listeners, the copy button and the returned parts share this one string, so
    // it outlives this function and a new code reaches them all.
    std::shared_ptr<std::string> code = parts.code;
    // The size is set back to 40 because the message listener below may have reduced it to 32 for
    // an earlier reason.
    codes->codeMade.AddPersistentListener([codeRef, copyRef, code](std::string made) {
        *code = made;
        if (codeRef) {
            codeRef->text = made;
            codeRef->fontSize = 40;
        }
        if (copyRef) copyRef->setInteractable(true);
    });
    // Clearing the string along with the label keeps an earlier code from being copied while a
    // reason is on display.
    codes->message.AddPersistentListener([codeRef, copyRef, code](std::string key) {
        code->clear();
        if (codeRef) {
            // A reason is a sentence, not a code: smaller, so it fits whole.
            codeRef->text = shell::Say(key);
            codeRef->fontSize = 32;
        }
        if (copyRef) copyRef->setInteractable(false);
    });
    copy->onClick.AddPersistentListener([code, statusRef] {
        if (code->empty()) return;
        engine::InputField::CopyToClipboard(*code);
        if (statusRef) statusRef->text = shell::Say("Code.Copied");
    });
    Ref<GameObject> panelRef(panel);
    close->onClick.AddPersistentListener([panelRef] {
        if (panelRef) panelRef->SetActive(false);
    });
    panel->SetActive(false);
    return parts;
}

// Does nothing when the panel or the screenshot component is already gone.
void OpenSharePanel(const SharePanelParts& parts) {
    if (!parts.panel || !parts.share) return;
    engine::Text* status = nullptr;
    // The status text is not among the parts, so it is looked up by path. Renaming the card or the
    // text makes this lookup fail, and the panel then opens without the result of the save.
    if (engine::Transform* t = parts.panel->transform()->Find("Card/Status"))
        status = t->gameObject()->GetComponent<engine::Text>();
    // currentPath is read below only when this returns true. Just the last part is shown:
    // "/pictures/a.png" appears as "a.png".
    const bool saved = parts.share->SendScreenshot();
    if (status)
        status->text =
            saved ? shell::Fill(
                        shell::Say("Share.Saved"),
                        {{"file",
                          std::filesystem::path(parts.share->currentPath).filename().string()}})
                  : shell::Say("Share.SaveFailed");
    // Over whatever view of the picture asked for it (snapshot mode's is built after it).
    parts.panel->transform()->SetAsLastSibling();
    // Shown after a failed save too, so that the player can read the message.
    parts.panel->SetActive(true);
}

}  // namespace scenes
