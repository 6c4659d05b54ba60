/*
 * Provides the account pages' widgets: frames that can be marked as wrong, message lines that
 * alternate between hint and status, a row of code cells fed by one hidden input, and a button
 * that reveals a password. The code row reads its text from the hidden input whenever it redraws,
 * so that input is the only place the code is kept. A message line must capture its hint before
 * the first status overwrites it, which hintTaken_ keeps track of. Components are looked up when
 * needed, and missing ones are skipped.
 */
#include "accounts/auth_widgets.h"

#include <algorithm>

#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/event_system.h"
#include "engine/ui/outline.h"
#include "engine/ui/selectable.h"

namespace accounts {

// ---- AuthorizationUIController ----

namespace {

// Finds the label through a child named "Text"; without that child, or without a text component on
// it, the frame simply has no label to colour.
engine::Text* frameLabel(const engine::Component& c) {
    engine::Transform* child = c.transform()->Find("Text");
    return child ? child->gameObject()->GetComponent<engine::Text>() : nullptr;
}

}  // namespace

void AuthorizationUIController::ErrorStatus() {
    if (auto* outline = GetComponent<engine::Outline>()) outline->setEnabled(true);
    if (engine::Text* t = frameLabel(*this)) t->color = kErrorColor;
}

void AuthorizationUIController::DefaultStatus() {
    if (auto* outline = GetComponent<engine::Outline>()) outline->setEnabled(false);
    if (engine::Text* t = frameLabel(*this)) t->color = kNormalColor;
}

// The outline alone holds the marked state, so a frame without one reports false even when
// ErrorStatus has coloured its label.
bool AuthorizationUIController::isMarked() const {
    auto* outline = GetComponent<engine::Outline>();
    return outline && outline->enabled();
}

// ---- AuthorizationText ----

engine::Text* AuthorizationText::label() const {
    // The methods below reach the text through here, so rich text is already off before any
    // message is written.
    engine::Text* t = GetComponent<engine::Text>();
    // Whatever a server sends is words to read: a "<color>" in it is not the game's markup.
    if (t) t->supportRichText = false;
    return t;
}

void AuthorizationText::Start() {
    // If a message came before Start, the label already has the error colour, which must not be
    // recorded as its own.
    if (engine::Text* t = label(); t && !hintTaken_) ownColor_ = t->color;
    StartCoroutine(TakeHint());
}

engine::Routine AuthorizationText::TakeHint() {
    co_await engine::EndOfFrame();
    // A status call during the first frame has already saved the hint; going on would replace it
    // with the message and wipe that message from the screen.
    if (hintTaken_) co_return;
    hintTaken_ = true;
    if (engine::Text* t = label()) startText = t->text;
    DefaultStatus();
}

void AuthorizationText::ErrorStatus(const std::string& text) {
    if (engine::Text* t = label()) {
        // A message that arrives before the end of the first frame must not become the hint.
        if (!hintTaken_) startText = t->text;
        hintTaken_ = true;
        t->text = text;
        t->alignment = engine::TextAnchor::MiddleCenter;
        t->color = kErrorColor;
    }
}

void AuthorizationText::InfoStatus(const std::string& text) {
    // Reuses the error path for the text, alignment and hint handling, then changes the colour. A
    // label whose own colour is the error colour gets the normal one, so good news does not look
    // like a failure.
    ErrorStatus(text);
    if (engine::Text* t = label()) t->color = ownColor_ == kErrorColor ? kNormalColor : ownColor_;
}

void AuthorizationText::DefaultStatus() {
    if (engine::Text* t = label()) {
        // Reset before the end of its first frame: what it shows now is its hint.
        if (!hintTaken_) startText = t->text;
        hintTaken_ = true;
        t->text = startText;
        t->alignment = engine::TextAnchor::MiddleLeft;
        t->color = kNormalColor;
    }
}

// Blanks the line but leaves startText alone, so once the hint has been taken a later
// DefaultStatus can bring it back.
void AuthorizationText::NullStatus() {
    if (engine::Text* t = label()) {
        t->text.clear();
        t->alignment = engine::TextAnchor::MiddleLeft;
        t->color = kNormalColor;
    }
}

// ---- CustomInputField ----

void CustomInputField::ActivateInputField() {
    // Only a request: LateUpdate moves the caret to the end and clears the flag.
    Focused = true;
    InputField::ActivateInputField();
}

void CustomInputField::OnDeselect() {
    // Remembered until the next click, which moves the caret to the end before the base class
    // handles it.
    Deactivated = true;
    InputField::OnDeselect();
}

void CustomInputField::OnPointerClick(engine::PointerEventData& e) {
    if (Deactivated) {
        MoveTextEnd(true);
        Deactivated = false;
    }
    InputField::OnPointerClick(e);
    // A tap inside the cells places the caret at the digit tapped; the code grows at its end.
    MoveTextEnd(false);
}

void CustomInputField::LateUpdate() {
    // The base class goes first, so that its own handling of the frame does not undo the caret
    // position set below.
    InputField::LateUpdate();
    if (Focused) {
        MoveTextEnd(true);
        MoveTextEnd(false);
        Focused = false;
    }
}

// ---- ResetPasswordCodeField ----

std::string ResetPasswordCodeField::text() const {
    CustomInputField* f = hiddenInputField.get();
    return f ? f->text() : std::string();
}

void ResetPasswordCodeField::Start() {
    Activate();
}

void ResetPasswordCodeField::Activate() {
    // Can be called again at any time, for instance after a refused code; the work happens one
    // frame later.
    StartCoroutine(ActivateNextFrame());
}

engine::Routine ResetPasswordCodeField::ActivateNextFrame() {
    co_await engine::NextFrame();
    CustomInputField* f = hiddenInputField.get();
    // Checked after the wait, because the page may have been closed or the field disabled in the
    // meantime.
    if (!f || !f->isActiveAndEnabled()) co_return;
    if (engine::EventSystem* es = engine::EventSystem::current())
        es->SetSelectedGameObject(f->gameObject());
    f->ActivateInputField();
}

// Redraws the cells from the hidden input without touching their marks, which is why ErrorStatus
// uses it instead of UpdateText.
void ResetPasswordCodeField::updateText() {
    // The cells show the code as UTF-8 characters; a code is ASCII digits, and anything else
    // typed still takes one cell per byte rather than breaking the row.
    const std::string code = text();
    const size_t n = fields.size();
    for (size_t i = 0; i < n; ++i) {
        engine::Text* value = fields[i].value.get();
        engine::Text* placeholder = fields[i].defaultText.get();
        // With four cells and "42" typed, cells 0 and 1 show 4 and 2 while cells 2 and 3 show "-".
        // Characters beyond the last cell are not drawn.
        const bool filled = i < code.size();
        if (value) value->text = filled ? std::string(1, code[i]) : std::string();
        if (placeholder) placeholder->text = filled ? std::string() : std::string("-");
    }
    // A full row ends the input. The n > 0 test keeps a row without cells from matching an empty
    // code, where both sizes are 0.
    if (n > 0 && code.size() == n)
        if (CustomInputField* f = hiddenInputField.get()) f->DeactivateInputField();
}

void ResetPasswordCodeField::ErrorStatus() {
    // The input is emptied first, so the redraw turns each cell back to its placeholder. Marking
    // comes last because UpdateText, if the change triggers it, would remove the marks.
    if (CustomInputField* f = hiddenInputField.get()) f->setText("");
    updateText();
    for (Field& cell : fields)
        if (AuthorizationUIController* s = cell.statusManager.get()) s->ErrorStatus();
}

// Removes the marks only; the typed code stays.
void ResetPasswordCodeField::DefaultStatus() {
    for (Field& cell : fields)
        if (AuthorizationUIController* s = cell.statusManager.get()) s->DefaultStatus();
}

// Any edit takes back an earlier error before the cells are redrawn.
void ResetPasswordCodeField::UpdateText() {
    DefaultStatus();
    updateText();
}

// ---- PasswordTextButton ----

void PasswordTextButton::Start() {
    // References assigned beforehand are kept; the lookups fill in only what was left empty.
    if (!inputField)
        inputField = engine::Ref<engine::InputField>(GetComponent<engine::InputField>());
    if (engine::Transform* child = transform()->Find("Button")) {
        if (!button)
            button = engine::Ref<engine::Image>(child->gameObject()->GetComponent<engine::Image>());
        if (auto* b = child->gameObject()->GetComponent<engine::Button>()) {
            engine::Ref<PasswordTextButton> self(this);
            b->onClick.AddListener([self] {
                if (PasswordTextButton* p = self.get()) p->Click();
            });
        }
    }
    // Matches a field that starts out masked. Neither the field nor the icon is changed here, so
    // the first Click is the one that reveals the password.
    hide = true;
}

void PasswordTextButton::Click() {
    engine::InputField* f = inputField.get();
    hide = !hide;
    // The icon follows the state even when there is no input field to switch.
    if (engine::Image* img = button.get()) img->sprite = hide ? hideImage : showImage;
    if (!f) return;
    f->setContentType(hide ? engine::InputField::ContentType::Password
                           : engine::InputField::ContentType::Alphanumeric);
    // Redraws the text already typed, so the new content type shows at once rather than at the
    // next edit.
    f->ForceLabelUpdate();
}

}  // namespace accounts
