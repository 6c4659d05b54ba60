/*
 * Edits text held as code points in chars_, with text_ as its UTF-8 copy and the caret_ and
 * anchor_ indices marking the caret and the selection. Activation opens editing and remembers the
 * starting text; while focused, Update feeds keys, typed text and clipboard pastes into chars_,
 * and changed() then re-encodes text_, refreshes the label and notifies. LateUpdate runs after
 * that, so the caret and highlights are measured on the text being shown. Deactivation closes text
 * input and raises onEndEdit last. Indices count code points, not bytes, and must stay between 0
 * and chars_.size().
 */
#include "engine/ui/input_field.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/input/text_input_device.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/utf8.h"

namespace engine {

namespace {
// Seconds a key must be held before it starts repeating, then seconds between repeats: at 0.04 a
// held key acts at most 25 times a second, and no more than once per frame.
constexpr double kRepeatDelay = 0.5;
constexpr double kRepeatInterval = 0.04;

// ASCII only, so accented letters fail the Alphanumeric and EmailAddress rules; the Name rule asks
// utf8::IsWordChar instead.
bool isAsciiLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char32_t c) {
    return c >= '0' && c <= '9';
}
}  // namespace

// One string shared by every field in the process, created on first use.
std::string& InputField::localClipboard() {
    static std::string c;
    return c;
}

// A set hook replaces the other two destinations entirely, so the process-local copy is not
// updated while it is installed.
void InputField::CopyToClipboard(const std::string& utf8) {
    if (clipboardSet) {
        clipboardSet(utf8);
        return;
    }
    // Kept here as well: a platform without a clipboard still pastes what was copied.
    localClipboard() = utf8;
    if (TextInputDevice* device = TextInputDevice::current()) device->SetClipboardText(utf8);
}

// Tries the hook, then the device, then the process-local copy. A device that returns no text
// falls through to the local copy, while the hook's answer is final even when empty.
std::string InputField::PasteFromClipboard() {
    if (clipboardGet) return clipboardGet();
    if (TextInputDevice* device = TextInputDevice::current())
        if (auto system = device->GetClipboardText()) return *system;
    return localClipboard();
}

// Tells the platform that typing starts or stops, together with the field's rectangle so an input
// window can be placed by it. The hook, when set, is called instead of the device.
void InputField::textInput(bool active) const {
    if (textInputHook)
        textInputHook(active, screenRect());
    else if (TextInputDevice* device = TextInputDevice::current())
        device->SetTextInputArea(active, screenRect());
}

void InputField::Awake() {
    Selectable::Awake();
    // A label assigned beforehand is kept; otherwise the first Text found on this object or below
    // it is used. The field still edits without one, as the label's users check for null.
    if (!textComponent) textComponent = gameObject()->GetComponentInChildren<Text>();
    if (Text* t = textComponent.get()) {
        // Tags typed by the user must show as plain characters, or the shown text would no longer
        // match the caret indices character for character.
        t->supportRichText = false;
        if (lineType == LineType::SingleLine) t->horizontalOverflow = HorizontalWrapMode::Overflow;
    }
    // A single line longer than the field scrolls inside it instead of spilling out.
    if (!gameObject()->GetComponent<RectMask2D>()) gameObject()->AddComponent<RectMask2D>();
    ForceLabelUpdate();
}

// Picks the character rule that goes with the type. Text already in the field is not checked
// again.
void InputField::setContentType(ContentType t) {
    contentType_ = t;
    switch (t) {
        case ContentType::IntegerNumber:
            validation_ = CharacterValidation::Integer;
            break;
        case ContentType::DecimalNumber:
            validation_ = CharacterValidation::Decimal;
            break;
        case ContentType::Alphanumeric:
            validation_ = CharacterValidation::Alphanumeric;
            break;
        case ContentType::Name:
            validation_ = CharacterValidation::Name;
            break;
        case ContentType::EmailAddress:
            validation_ = CharacterValidation::EmailAddress;
            break;
        case ContentType::Pin:
            validation_ = CharacterValidation::Digits;
            break;
        case ContentType::Standard:
        case ContentType::Autocorrected:
        case ContentType::Password:
        case ContentType::Custom:
            validation_ = CharacterValidation::None;
            break;
    }
    // The three types left out keep whatever lineType was set; the others, Password included, are
    // forced to a single line.
    if (t != ContentType::Custom && t != ContentType::Standard && t != ContentType::Autocorrected)
        lineType = LineType::SingleLine;
    // Switching to or from a password type changes what the label shows even though the text is
    // the same.
    ForceLabelUpdate();
}

bool InputField::isPassword() const {
    return contentType_ == ContentType::Password || contentType_ == ContentType::Pin;
}

// Judges one character against the text as it stands before the insertion, with pos as the index
// it would take. The caller keeps pos between 0 and t.size().
bool InputField::Accepts(const std::u32string& t, int pos, char32_t ch) const {
    if (ch == '\n')
        return lineType == LineType::MultiLineNewline && validation_ == CharacterValidation::None;
    // Tabs and other control characters are refused under every rule; the line break was decided
    // just above.
    if (ch < 0x20 || ch == 0x7F) return false;
    switch (validation_) {
        case CharacterValidation::None:
            return true;
        case CharacterValidation::Digits:
            return isDigit(ch);
        case CharacterValidation::Integer:
            // A digit may not go in front of a leading minus: with "-5" and pos 0, typing 3 would
            // give "3-5".
            if (isDigit(ch)) return !(pos == 0 && !t.empty() && t[0] == '-');
            // A minus fits only at the very start, and only when there is none there yet.
            return ch == '-' && pos == 0 && (t.empty() || t[0] != '-');
        case CharacterValidation::Decimal:
            if (isDigit(ch)) return !(pos == 0 && !t.empty() && t[0] == '-');
            if (ch == '-') return pos == 0 && (t.empty() || t[0] != '-');
            // Point and comma both count as the separator and one is allowed in total, so "1,5"
            // refuses a further point.
            if (ch == '.' || ch == ',') return t.find_first_of(U".,") == std::u32string::npos;
            return false;
        case CharacterValidation::Alphanumeric:
            return isAsciiLetter(ch) || isDigit(ch);
        case CharacterValidation::Name: {
            if (utf8::IsWordChar(ch) && !isDigit(ch) && ch != '_') return true;
            // A space or apostrophe must follow a character that is neither, so it cannot come
            // first or double up with the one before it. The character after pos is not looked at.
            bool prevOk = pos > 0 && t[pos - 1] != ' ' && t[pos - 1] != '\'';
            return (ch == ' ' || ch == '\'') && prevOk;
        }
        case CharacterValidation::EmailAddress: {
            if (isAsciiLetter(ch) || isDigit(ch)) return true;
            // One @ in the whole text, wherever it stands.
            if (ch == '@') return t.find(U'@') == std::u32string::npos;
            static const std::u32string_view kSpecial = U"!#$%&'*+-/=?^_`{|}~";
            if (kSpecial.find(ch) != std::u32string_view::npos) return true;
            if (ch == '.') {
                // Both neighbours are checked because the caret may be in the middle: in "a.b" a
                // dot is refused at pos 1, where the next character is a dot, and at pos 2, where
                // the previous one is.
                bool prevDot = pos > 0 && t[pos - 1] == '.';
                bool nextDot = pos < static_cast<int>(t.size()) && t[pos] == '.';
                return pos > 0 && !prevDot && !nextDot;
            }
            return false;
        }
    }
    return false;
}

// Replaces the whole text without applying the content type's rule. Characters the field cannot
// hold are dropped and do not count toward the limit, since the limit is tested on the output.
void InputField::SetTextWithoutNotify(const std::string& value) {
    std::u32string in = utf8::Decode(value);
    std::u32string out;
    for (char32_t c : in) {
        if (characterLimit > 0 && static_cast<int>(out.size()) >= characterLimit) break;
        // Code may set any text the field could hold; line breaks only where lines are allowed.
        if (c == '\n' ? lineType == LineType::MultiLineNewline : (c >= 0x20 && c != 0x7F))
            out.push_back(c);
    }
    chars_ = std::move(out);
    text_ = utf8::Encode(chars_);
    int n = static_cast<int>(chars_.size());
    // The caret and anchor stay where they were if the new text is long enough, and otherwise move
    // back to its end, so later indexing stays in range.
    caret_ = std::min(caret_, n);
    anchor_ = std::min(anchor_, n);
    ForceLabelUpdate();
}

void InputField::setText(const std::string& value) {
    // The comparison uses the stored result, not the argument: a value that filters down to the
    // current text raises no event.
    std::u32string before = chars_;
    SetTextWithoutNotify(value);
    if (chars_ != before) onValueChanged.Invoke(text_);
}

void InputField::setCaretPosition(int pos) {
    // Moving both ends together drops any selection. Out-of-range positions are clamped.
    caret_ = anchor_ = std::clamp(pos, 0, static_cast<int>(chars_.size()));
    blinkStart_ = Time::unscaledTime;
    ForceLabelUpdate();
}

std::string InputField::selectedText() const {
    // The anchor may lie on either side of the caret, depending on the direction of selecting, so
    // the two are sorted first.
    int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    return utf8::Encode(std::u32string_view(chars_).substr(a, b - a));
}

// With shift the anchor stays behind and the range between it and the caret becomes the selection.
// Callers may pass caret_ - 1 or caret_ + 1 at the ends of the text, because the position is
// clamped here.
void InputField::moveCaret(int pos, bool shift) {
    caret_ = std::clamp(pos, 0, static_cast<int>(chars_.size()));
    if (!shift) anchor_ = caret_;
    // Restarting the blink keeps the caret lit just after it moves.
    blinkStart_ = Time::unscaledTime;
    ForceLabelUpdate();
}

void InputField::MoveTextEnd(bool shift) {
    moveCaret(static_cast<int>(chars_.size()), shift);
}
void InputField::MoveTextStart(bool shift) {
    moveCaret(0, shift);
}

void InputField::SelectAll() {
    anchor_ = 0;
    caret_ = static_cast<int>(chars_.size());
    ForceLabelUpdate();
}

void InputField::Select() {
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
    // Needed when there is no EventSystem. If the selection has already activated the field
    // through OnSelect, this call returns at once because focused_ is set.
    ActivateInputField();
}

Rect InputField::screenRect() const {
    return RectTransform::Of(gameObject())->worldRect();
}

void InputField::ActivateInputField() {
    if (focused_ || !isActiveAndEnabled() || !IsInteractable()) return;
    // Set before anything below can call back: selecting the object leads to OnSelect and so to
    // this method again, and the check above then stops it.
    focused_ = true;
    // Lets OnPointerDown tell the press that started editing from a later one.
    focusedFrame_ = Time::frameCount;
    // The flag outlives deactivation, so an onEndEdit handler can read it; it is cleared here, at
    // the next start.
    wasCanceled_ = false;
    original_ = text_;
    composition_.clear();
    if (onFocusSelectAll)
        SelectAll();
    else
        MoveTextEnd(false);
    blinkStart_ = Time::unscaledTime;
    setHasSelection(true);
    textInput(true);
    // When the EventSystem is already in the middle of a selection change, asking for another is
    // skipped.
    if (EventSystem* es = EventSystem::current(); es && !es->alreadySelecting())
        es->SetSelectedGameObject(gameObject());
    ForceLabelUpdate();
}

// Ends editing once: a second call, or one made from a handler during this one, finds focused_
// cleared and does nothing.
void InputField::DeactivateInputField() {
    if (!focused_) return;
    focused_ = false;
    composition_.clear();
    repeatKey_ = KeyCode::None;
    // Goes through setText, so listeners get onValueChanged for the restored text before
    // onEndEdit.
    if (wasCanceled_ && restoreOriginalTextOnEscape && text_ != original_) setText(original_);
    anchor_ = caret_;
    setHasSelection(false);
    textInput(false);
    ForceLabelUpdate();
    // Raised last, so a handler sees the final text with the field already closed and may activate
    // it again.
    onEndEdit.Invoke(text_);
}

void InputField::OnDisable() {
    // Editing ends before the base class disables, so that a field hidden while in use still
    // closes text input and raises onEndEdit.
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::OnSelect() {
    ActivateInputField();
}
void InputField::OnDeselect() {
    DeactivateInputField();
}

void InputField::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    // Only a field that was already being edited places the caret at the tapped character;
    // the tap that starts editing (the press selects the field first) keeps it at the end.
    if (!focused_ || focusedFrame_ == Time::frameCount || !IsInteractable()) return;
    Text* t = textComponent.get();
    if (!t) return;
    Vector2 local = RectTransform::Of(t->gameObject())->ScreenToLocal(e.position);
    // The index refers to the label's text, which can be longer than chars_ while a composition is
    // shown, hence the limit in the next line.
    int idx = t->CharacterIndexAtLocal(local);
    moveCaret(std::min(idx, static_cast<int>(chars_.size())), false);
}

void InputField::OnPointerClick(PointerEventData&) {
    // Return ends editing without deselecting the object here, so a later press may bring no
    // OnSelect; the click then starts editing again.
    if (!focused_) ActivateInputField();
}

// Closes every edit made by keys or insertion. text_ and the label are brought up to date before
// the event, so a listener never reads the old value; an edit that left the text as it was raises
// nothing.
void InputField::changed(const std::u32string& before) {
    text_ = utf8::Encode(chars_);
    blinkStart_ = Time::unscaledTime;
    ForceLabelUpdate();
    if (chars_ != before) onValueChanged.Invoke(text_);
}

// Touches chars_ and the indices only. Callers must follow with changed(), or text_ and the label
// would keep the deleted part.
void InputField::deleteSelection() {
    int a = std::min(anchor_, caret_), b = std::max(anchor_, caret_);
    chars_.erase(a, b - a);
    caret_ = anchor_ = a;
}

void InputField::insert(const std::u32string& s) {
    if (readOnly) return;
    std::u32string before = chars_;
    if (hasSelection()) deleteSelection();
    // Each character is judged against the text including those inserted just before it. Pasting
    // "1.2.3" into an empty Decimal field gives "1.23", because the second point is refused and
    // skipped while the rest goes on.
    for (char32_t c : s) {
        // Tested after the selection is gone, so typing over a selection works in a full field.
        // Once the limit is reached the rest of the input is dropped.
        if (characterLimit > 0 && static_cast<int>(chars_.size()) >= characterLimit) break;
        if (!Accepts(chars_, caret_, c)) continue;
        chars_.insert(chars_.begin() + caret_, c);
        ++caret_;
    }
    anchor_ = caret_;
    changed(before);
}

// True on the press itself and then at each repeat while the key is held. One key repeats at a
// time: pressing another takes over repeatKey_, and the first stops repeating even if still held.
bool InputField::repeating(KeyCode k) {
    if (Input::GetKeyDown(k)) {
        repeatKey_ = k;
        repeatNext_ = Time::unscaledTime + kRepeatDelay;
        return true;
    }
    if (repeatKey_ == k && Input::GetKey(k) && Time::unscaledTime >= repeatNext_) {
        repeatNext_ = Time::unscaledTime + kRepeatInterval;
        return true;
    }
    if (repeatKey_ == k && !Input::GetKey(k)) repeatKey_ = KeyCode::None;
    return false;
}

void InputField::processKeys() {
    bool ctrl = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl);
    bool shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
    const int n = static_cast<int>(chars_.size());

    if (Input::GetKeyDown(KeyCode::Escape)) {
        // Must come before the call, which reads the flag to decide whether to restore the
        // original text.
        wasCanceled_ = true;
        DeactivateInputField();
        return;
    }
    if (Input::GetKeyDown(KeyCode::Return)) {
        if (lineType == LineType::MultiLineNewline && !readOnly) {
            insert(U"\n");
        } else {
            // Reached by single-line and MultiLineSubmit fields, and by read-only ones of any
            // kind. The return keeps other keys of the same frame from editing a closed field.
            onSubmit.Invoke(text_);
            DeactivateInputField();
            return;
        }
    }
    if (repeating(KeyCode::Backspace) && !readOnly) {
        std::u32string before = chars_;
        if (hasSelection()) {
            deleteSelection();
        } else if (caret_ > 0) {
            // The character before the caret goes, so the caret steps back with it; Delete below
            // removes the one after and leaves the caret in place.
            chars_.erase(caret_ - 1, 1);
            caret_ = anchor_ = caret_ - 1;
        }
        changed(before);
    }
    if (repeating(KeyCode::Delete) && !readOnly) {
        std::u32string before = chars_;
        if (hasSelection())
            deleteSelection();
        else if (caret_ < n)
            chars_.erase(caret_, 1);
        changed(before);
    }
    if (repeating(KeyCode::Left)) {
        // An arrow without Shift collapses the selection to its edge instead of stepping: with 2
        // to 6 selected, Left puts the caret at 2 and Right at 6.
        if (hasSelection() && !shift)
            moveCaret(std::min(anchor_, caret_), false);
        else
            moveCaret(caret_ - 1, shift);
    }
    if (repeating(KeyCode::Right)) {
        if (hasSelection() && !shift)
            moveCaret(std::max(anchor_, caret_), false);
        else
            moveCaret(caret_ + 1, shift);
    }
    if (Input::GetKeyDown(KeyCode::Home)) MoveTextStart(shift);
    if (Input::GetKeyDown(KeyCode::End)) MoveTextEnd(shift);
    if (ctrl && Input::GetKeyDown(KeyCode::A)) SelectAll();
    // A password never leaves the field through the clipboard.
    if (ctrl && (Input::GetKeyDown(KeyCode::C) || Input::GetKeyDown(KeyCode::X)) &&
        hasSelection() && !isPassword()) {
        CopyToClipboard(selectedText());
        // On a read-only field Ctrl+X still copies but removes nothing.
        if (Input::GetKeyDown(KeyCode::X) && !readOnly) {
            std::u32string before = chars_;
            deleteSelection();
            changed(before);
        }
    }
    if (ctrl && Input::GetKeyDown(KeyCode::V) && !readOnly) {
        insert(utf8::Decode(PasteFromClipboard()));
    }
    // Text typed this frame; with Ctrl held the letters are shortcuts, not text.
    const std::string& typed = Input::inputString();
    if (!typed.empty() && !ctrl) {
        // Backspace and Return were handled as keys above. A line break left in here would be
        // inserted a second time in a multi-line field.
        std::u32string cs;
        for (char32_t c : utf8::Decode(typed))
            if (c != '\b' && c != '\r' && c != '\n' && c != 0x7F) cs.push_back(c);
        // insert() removes the selection even for an empty string, so it must not be called when
        // nothing is left.
        if (!cs.empty()) insert(cs);
    }
    const std::string& comp = Input::compositionString();
    if (comp != composition_) {
        composition_ = readOnly ? std::string() : comp;
        ForceLabelUpdate();
    }
}

void InputField::Update() {
    Selectable::Update();
    if (!focused_) return;
    // A field that loses its interactable state while being edited is closed here, on the next
    // frame's update.
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    processKeys();
}

void InputField::LateUpdate() {
    // Refreshed each frame to pick up settings changed directly, such as asteriskChar, and done
    // first because the caret is measured on the label's text.
    ForceLabelUpdate();
    updateCaretGraphics();
}

std::string InputField::displayedText() const {
    std::u32string shown = chars_;
    // One mask character per code point keeps caret and selection indices valid for the masked
    // text.
    if (isPassword()) shown.assign(chars_.size(), asteriskChar);
    if (focused_ && !composition_.empty()) {
        std::u32string comp = utf8::Decode(composition_);
        shown.insert(std::min<size_t>(caret_, shown.size()), comp);
    }
    return utf8::Encode(shown);
}

bool InputField::caretVisible() const {
    if (!focused_ || hasSelection()) return false;
    // A rate of zero or less means a steady caret, and keeps the division below from using zero.
    if (caretBlinkRate <= 0) return true;
    double period = 1.0 / caretBlinkRate;
    // Lit for the first half of each period, counted from the last edit or move. At 0.85 blinks a
    // second the period is about 1.18 s, with the caret on for the first 0.59 s.
    double t = std::fmod(Time::unscaledTime - blinkStart_, period);
    return t < period * 0.5;
}

void InputField::ForceLabelUpdate() {
    if (Text* t = textComponent.get()) t->text = displayedText();
    // The placeholder also gives way to a composition, which shows in the label before any text is
    // committed.
    if (Graphic* p = placeholder.get()) p->setEnabled(chars_.empty() && composition_.empty());
}

// Builds the caret's objects on first use and again if they have been destroyed, then copies the
// label's placement each time so the layer follows it.
void InputField::ensureCaretObjects() {
    Text* t = textComponent.get();
    if (!t) return;
    if (!caretLayer_) {
        // A sibling just before the label, laid over it: the selection shows under the glyphs.
        Transform* label = t->transform();
        GameObject* layer = GameObject::Create("Caret", label->parent());
        layer->transform()->SetSiblingIndex(label->GetSiblingIndex());
        caretLayer_ = RectTransform::Of(layer);
        // These belonged to the earlier layer; new ones are made under the new layer.
        caretImage_.reset();
        selectionImages_.clear();
    }
    if (!caretImage_) {
        GameObject* car = GameObject::Create("CaretBar", caretLayer_->transform());
        caretImage_ = car->AddComponent<Image>();
        caretImage_->raycastTarget = false;
    }
    // Same rectangle as the label, so the label's local coordinates place things in it.
    RectTransform* from = RectTransform::Of(t->gameObject());
    RectTransform* to = caretLayer_.get();
    to->setAnchors(from->anchorMin(), from->anchorMax());
    to->setPivot(from->pivot());
    to->setSizeDelta(from->sizeDelta());
    to->setAnchoredPosition(from->anchoredPosition());
    to->transform()->setLocalScale(t->transform()->localScale());
    to->transform()->setLocalRotation(t->transform()->localRotation());
}

std::vector<Rect> InputField::selectionRects() const {
    std::vector<Rect> out;
    Text* t = textComponent.get();
    if (!t) return out;
    // A highlight is anchored at the centre of a layer that has the label's rectangle.
    Vector2 centre = RectTransform::Of(t->gameObject())->rect().center();
    // Undoes what place() did when drawing: a highlight 40 wide centred at 30 has box.x of -20 and
    // comes out with x of 10. Disabled images are spares and are skipped.
    for (const Ref<Image>& r : selectionImages_) {
        Image* img = r.get();
        if (!img || !img->enabled()) continue;
        RectTransform* rt = img->rectTransform();
        Rect box = rt->rect();
        Vector2 at = rt->anchoredPosition() + centre;
        out.push_back({box.x + at.x, box.y + at.y, box.width, box.height});
    }
    return out;
}

void InputField::updateCaretGraphics() {
    Text* t = textComponent.get();
    if (!t) return;
    // Hides what exists without creating anything, so a field that was never focused gets no caret
    // objects.
    if (!focused_) {
        if (Image* c = caretImage_.get()) c->setEnabled(false);
        for (Ref<Image>& r : selectionImages_)
            if (Image* s = r.get()) s->setEnabled(false);
        return;
    }
    ensureCaretObjects();
    RectTransform* trt = RectTransform::Of(t->gameObject());
    Rect tr = trt->rect();
    int compLen = static_cast<int>(utf8::Length(composition_));
    // The caret is drawn behind the composition: caret_ 3 with two characters being composed puts
    // it at 5.
    int shownCaret = caret_ + compLen;

    // Keep the caret inside the field on a single line longer than the field.
    if (lineType == LineType::SingleLine) {
        Vector2 off = t->contentOffset;
        // The offset is cleared so the caret is measured in unscrolled text; the old scroll is
        // kept in off and used as the starting point.
        t->contentOffset = {};
        Rect c = t->CaretLocalRect(shownCaret);
        float x = c.x - tr.xMin();
        float scroll = -off.x;
        // Scrolls just far enough to fit the caret at the right edge. With a width of 100, a caret
        // 2 wide at x 130 and no scroll yet, 130 exceeds 98 and scroll becomes 32.
        if (x - scroll > tr.width - caretWidth) scroll = x - tr.width + caretWidth;
        // A caret left of the visible part pulls the text back until it stands at the left edge.
        if (x - scroll < 0) scroll = x;
        scroll = std::max(0.f, scroll);
        t->contentOffset = {-scroll, 0};
    }

    // Centres an image on a rectangle given in the label's local space. This relies on the layer
    // having the label's rectangle, so the offset between the two centres is the anchored
    // position.
    auto place = [&](Image* img, Rect local) {
        RectTransform* rt = RectTransform::Of(img->gameObject());
        rt->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rt->setPivot({0.5f, 0.5f});
        rt->setSizeDelta({local.width, local.height});
        rt->setAnchoredPosition(
            {local.center().x - tr.center().x, local.center().y - tr.center().y});
    };
    Image* car = caretImage_.get();
    if (car) {
        // Measured again, because the content offset may just have changed.
        Rect c = t->CaretLocalRect(shownCaret);
        c.width = caretWidth;
        car->color = caretColor;
        place(car, c);
        car->setEnabled(caretVisible());
    }
    // One highlight per selected line.
    std::vector<Rect> lines;
    if (hasSelection())
        lines = t->SelectionLocalRects(std::min(anchor_, caret_), std::max(anchor_, caret_));
    // Destroyed images must go first: they would count as available below and then be used as
    // null.
    std::erase_if(selectionImages_, [](const Ref<Image>& r) { return !r; });
    while (selectionImages_.size() < lines.size()) {
        GameObject* sel = GameObject::Create("Selection", caretLayer_->transform());
        // Highlights go before the caret bar among the siblings, so they are drawn beneath it.
        sel->transform()->SetAsFirstSibling();
        auto* img = sel->AddComponent<Image>();
        img->raycastTarget = false;
        selectionImages_.emplace_back(img);
    }
    for (size_t i = 0; i < selectionImages_.size(); ++i) {
        Image* s = selectionImages_[i].get();
        if (i < lines.size()) {
            s->color = selectionColor;
            place(s, lines[i]);
            s->setEnabled(true);
        } else {
            // Spare highlights are only hidden. Going from three selected lines to one leaves two
            // disabled for the next longer selection.
            s->setEnabled(false);
        }
    }
}

}  // namespace engine
