#pragma once
// A one-line (or multi-line) text input.
//
// Focus: selecting the field (a tap, or ActivateInputField) starts editing with the caret at
// the end of the text (onFocusSelectAll selects everything instead); a tap elsewhere, Return
// on a single-line field, or DeactivateInputField ends it and raises onEndEdit. Escape ends it
// too and, with restoreOriginalTextOnEscape, puts back the text editing started with.
//
// While focused, each frame: the desktop keys (Backspace/Delete with key repeat, arrows with
// Shift to select, Home/End, Ctrl+A/C/X/V) and the frame's typed text (SDL text input, UTF-8)
// edit the text; an IME composition in progress is shown at the caret without being part of
// the text until it is committed. Every accepted character passes the content type's rule and
// the character limit (counted in characters, 0 = none); onValueChanged follows every change.
// Password and Pin show one asteriskChar per character.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect.h"
#include "engine/input/input.h"
#include "engine/scene/event.h"
#include "engine/scene/object.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

class InputField : public Selectable,
                   public IPointerClickHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
  public:
    enum class ContentType {
        Standard = 0,
        Autocorrected = 1,
        IntegerNumber = 2,
        DecimalNumber = 3,
        Alphanumeric = 4,
        Name = 5,
        EmailAddress = 6,
        Password = 7,
        Pin = 8,
        Custom = 9
    };
    enum class LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };
    enum class CharacterValidation {
        None = 0,
        Integer = 1,
        Decimal = 2,
        Alphanumeric = 3,
        Name = 4,
        EmailAddress = 5,
        Digits = 6
    };

    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    LineType lineType = LineType::SingleLine;
    int characterLimit = 0;
    char32_t asteriskChar = U'*';
    float caretBlinkRate = 0.85f;  // blinks per second
    float caretWidth = 2;
    Color caretColor{0.2f, 0.2f, 0.2f, 1};
    Color selectionColor{0.66f, 0.81f, 1.f, 0.6f};
    bool readOnly = false;
    bool restoreOriginalTextOnEscape = true;
    bool onFocusSelectAll = false;

    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;
    Event<std::string> onSubmit;  // Return on a single-line field

    // Text input on/off (the IME window placed at the field's screen rectangle, a phone's
    // keyboard opened and closed) and the clipboard. Unset, they go to the text input device
    // the platform installed (TextInputDevice): the system clipboard and the window's text
    // input; where there is none, or it has no clipboard (headless), copies stay inside the
    // process. Tests may set them to watch the calls.
    static inline std::function<void(bool active, Rect screenRect)> textInputHook;
    static inline std::function<std::string()> clipboardGet;
    static inline std::function<void(const std::string&)> clipboardSet;
    static void CopyToClipboard(const std::string& utf8);
    static std::string PasteFromClipboard();

    const std::string& text() const { return text_; }
    void setText(const std::string& value);  // filtered and limited; notifies
    void SetTextWithoutNotify(const std::string& value);

    ContentType contentType() const { return contentType_; }
    void setContentType(ContentType t);  // the rule applies to characters typed from now on
    CharacterValidation characterValidation() const { return validation_; }
    bool isPassword() const;

    bool isFocused() const { return focused_; }
    bool wasCanceled() const { return wasCanceled_; }
    int caretPosition() const { return caret_; }
    void setCaretPosition(int pos);
    int selectionAnchorPosition() const { return anchor_; }
    int selectionFocusPosition() const { return caret_; }
    bool hasSelection() const { return anchor_ != caret_; }
    std::string selectedText() const;

    // Virtual: a field that keeps its caret at the end (the account forms' code input) adds to
    // what activation does.
    virtual void ActivateInputField();
    virtual void DeactivateInputField();
    void Select();  // makes it the EventSystem's selection (which activates it)
    void MoveTextEnd(bool shift);
    void MoveTextStart(bool shift);
    void SelectAll();
    // What the label shows now: the text (masked for passwords) with the IME composition.
    std::string displayedText() const;
    void ForceLabelUpdate();
    bool caretVisible() const;
    // The selection highlight as drawn: one rectangle per line, in the label's local space.
    std::vector<Rect> selectionRects() const;

    // Whether the content type's rule lets ch in at pos of text (the limit aside).
    bool Accepts(const std::u32string& text, int pos, char32_t ch) const;

    void Awake() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;

  private:
    void insert(const std::u32string& s);
    void deleteSelection();
    void changed(const std::u32string& before);
    void moveCaret(int pos, bool shift);
    void processKeys();
    bool repeating(KeyCode k);
    void updateCaretGraphics();
    void ensureCaretObjects();
    Rect screenRect() const;
    void textInput(bool active) const;
    static std::string& localClipboard();

    std::string text_;
    std::u32string chars_;
    std::string original_;
    std::string composition_;
    ContentType contentType_ = ContentType::Standard;
    CharacterValidation validation_ = CharacterValidation::None;
    int caret_ = 0;
    int anchor_ = 0;
    bool focused_ = false;
    int64_t focusedFrame_ = -1;
    bool wasCanceled_ = false;
    double blinkStart_ = 0;
    KeyCode repeatKey_ = KeyCode::None;
    double repeatNext_ = 0;
    Ref<RectTransform> caretLayer_;  // beside the label, drawn before it: under the glyphs
    Ref<Image> caretImage_;
    std::vector<Ref<Image>> selectionImages_;  // one per selected line, reused
};

}  // namespace engine
