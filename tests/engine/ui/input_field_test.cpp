// Text input: focus, typing, backspace, masking, content rules, the character limit, the caret,
// IME composition and the end of editing.
#include "engine/input/text_input_device.h"
#include "engine/platform/platform.h"
#include "engine/ui/utf8.h"
#include "tests/support/engine_reset.h"
#include "ui_fixture.h"

namespace engine::testing {
namespace {

// Drives an InputField with queued mouse, key and text events, then checks its text, caret, label
// and callbacks. The fixture builds one field with a label and a placeholder under a canvas; its
// helpers queue an event and then run a frame, since queued input takes effect when a frame runs.
// Two listeners log value changes and ends of editing in order, so a test can compare a whole
// history. Later tests swap static hooks or an installed device for the clipboard and text area,
// and clear them before finishing because they outlive the field. The last test opens a real
// window instead of using the fixture.
class InputFieldTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas();
        GameObject* go = Box(canvas->transform(), "Field", {100, 100, 300, 60});
        go->AddComponent<Image>();
        GameObject* label = GameObject::Create("Text", go->transform());
        RectTransform::Of(label)->Stretch();
        label->AddComponent<Text>()->fontSize = 24;
        GameObject* ph = GameObject::Create("Placeholder", go->transform());
        RectTransform::Of(ph)->Stretch();
        auto* phText = ph->AddComponent<Text>();
        phText->text = "E-mail";
        field = go->AddComponent<InputField>();
        field->placeholder = phText;
        field->onValueChanged.AddListener([this](std::string v) { changes.push_back(v); });
        field->onEndEdit.AddListener([this](std::string v) { ends.push_back(v); });
        Frame();
    }
    // Press and release land in separate frames, and both have been handled by the time the caller
    // checks anything. Points are in screen units; the field covers x 100 to 400 and y 100 to 160.
    void Tap(Vector2 p) {
        MouseDown(p);
        Frame();
        MouseUp(p);
        Frame();
    }
    void Type(const std::string& s) {
        Input::QueueText(s);
        Frame();
    }
    // The key is down for a single frame, too short for the repeat that HeldBackspaceRepeats waits
    // for, so one call makes one edit or one caret step.
    void Key(KeyCode k) {
        Input::QueueKey(k, true);
        Frame();
        Input::QueueKey(k, false);
        Frame();
    }
    // Control goes down before the key and comes up after it, so the modifier is held through both
    // of Key's frames. The last frame handles its release, so the next helper starts without it.
    void Ctrl(KeyCode k) {
        Input::QueueKey(KeyCode::LeftControl, true);
        Key(k);
        Input::QueueKey(KeyCode::LeftControl, false);
        Frame();
    }
    std::string label() const { return field->textComponent->text; }

    Canvas* canvas = nullptr;
    InputField* field = nullptr;
    std::vector<std::string> changes, ends;
    const Vector2 inside{250, 130};
};

TEST_F(InputFieldTest, TapFocusesTypingEditsAtTheEndAndBackspaceDeletes) {
    field->setText("abc");
    // Drops whatever setText logged, so the list compared at the end holds the typed edits alone.
    changes.clear();
    Type("ignored");  // not focused yet
    EXPECT_EQ(field->text(), "abc");
    Tap(inside);
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(field->caretPosition(), 3);  // the caret goes to the end on activation
    Type("de");
    Type("f");
    EXPECT_EQ(field->text(), "abcdef");
    EXPECT_EQ(label(), "abcdef");
    Key(KeyCode::Backspace);
    EXPECT_EQ(field->text(), "abcde");
    EXPECT_EQ(field->caretPosition(), 5);
    // Two steps take the caret from 5 to 3, so Backspace removes the "c" before it and leaves the
    // caret at 2. Delete then removes the "d" after it, which gives "abe".
    Key(KeyCode::Left);
    Key(KeyCode::Left);
    Key(KeyCode::Backspace);
    EXPECT_EQ(field->text(), "abde");
    Key(KeyCode::Delete);
    EXPECT_EQ(field->text(), "abe");
    Key(KeyCode::End);
    Type("!");
    EXPECT_EQ(field->text(), "abe!");
    // Six entries for six edits: "de" arrives as one text event and makes one entry, while the
    // text typed before the focus and the caret keys add none.
    EXPECT_EQ(changes,
              (std::vector<std::string>{"abcde", "abcdef", "abcde", "abde", "abe", "abe!"}));
    EXPECT_FALSE(field->placeholder->enabled());
}

TEST_F(InputFieldTest, HeldBackspaceRepeats) {
    field->setText("abcdefghij");
    field->ActivateInputField();
    Input::QueueKey(KeyCode::Backspace, true);
    Frame();
    // The press itself deletes one character at once, before any repeat.
    EXPECT_EQ(field->text(), "abcdefghi");
    Frame(29);  // half a second: the repeat starts
    Frame(6);
    // Asks for at least one repeated deletion rather than an exact count, so the repeat rate can
    // be tuned without breaking the test.
    EXPECT_LT(utf8::Length(field->text()), 9u);
    Input::QueueKey(KeyCode::Backspace, false);
    Frame();
    // Taken after the frame that handles the release, so any later change could come only from a
    // repeat that failed to stop.
    std::string after = field->text();
    Frame(30);
    EXPECT_EQ(field->text(), after);
}

TEST_F(InputFieldTest, PasswordIsMaskedOneStarPerCharacter) {
    field->setContentType(InputField::ContentType::Password);
    field->ActivateInputField();
    Type("pä55wörd");
    EXPECT_EQ(field->text(), "pä55wörd");
    // Eight stars for eight characters, although the two umlauts make the string ten bytes long in
    // UTF-8.
    EXPECT_EQ(label(), "********");
    // The eye button shows it as plain letters and digits, and hides it again.
    field->setContentType(InputField::ContentType::Alphanumeric);
    // Changing the content type does not filter text that is already there: typing an accented
    // letter into an alphanumeric field is refused, yet "ä" and "ö" survive the switch.
    EXPECT_EQ(label(), "pä55wörd");
    field->setContentType(InputField::ContentType::Password);
    EXPECT_EQ(label(), "********");
    // A masked text is never copied out.
    std::string copied = "nothing";
    InputField::clipboardSet = [&](const std::string& v) { copied = v; };
    // Control stays down across both A and C, so the select-all and the copy happen in one hold.
    // The Ctrl helper would release it in between.
    Input::QueueKey(KeyCode::LeftControl, true);
    Input::QueueKey(KeyCode::A, true);
    Frame();
    Input::QueueKey(KeyCode::C, true);
    Frame();
    Input::QueueKey(KeyCode::A, false);
    Input::QueueKey(KeyCode::C, false);
    Input::QueueKey(KeyCode::LeftControl, false);
    Frame();
    // The hook is static and captures a local by reference, so it must be cleared before this test
    // returns.
    InputField::clipboardSet = nullptr;
    // Shows that Ctrl+A did select the text, so the untouched string below comes from the masking
    // and not from an empty selection.
    EXPECT_TRUE(field->hasSelection());
    EXPECT_EQ(copied, "nothing");
}

TEST_F(InputFieldTest, ContentTypesAndTheLimitFilterWhatIsTyped) {
    // A limit of 0 means no limit. Refused characters do not use up the limit: the Pin case drops
    // "a" from "12a345" and still reaches four digits. Some rules depend on the text so far: a
    // minus is kept at the front but not later, and in "-1.2.3,4" the second dot is dropped
    // because one is already there.
    struct Case {
        InputField::ContentType type;
        int limit;
        std::string typed;
        std::string result;
    } cases[] = {
        {InputField::ContentType::Standard, 0, "Hello, мир! 안녕 こんにちは",
         "Hello, мир! 안녕 こんにちは"},
        {InputField::ContentType::Standard, 5, "abcdefgh", "abcde"},
        {InputField::ContentType::Standard, 4, "日本語の文字",
         "日本語の"},  // characters, not bytes
        {InputField::ContentType::IntegerNumber, 0, "-12a3-4.5", "-12345"},
        {InputField::ContentType::IntegerNumber, 3, "9876", "987"},
        {InputField::ContentType::DecimalNumber, 0, "-1.2.3,4", "-1.234"},
        {InputField::ContentType::Alphanumeric, 0, "ab_c-9 é@Z", "abc9Z"},
        {InputField::ContentType::Pin, 4, "12a345", "1234"},
        {InputField::ContentType::EmailAddress, 0, "me..x@@mail.com", "me.x@mail.com"},
        {InputField::ContentType::Standard, 0, "tab\there\x01", "tabhere"},
    };
    for (const Case& k : cases) {
        field->DeactivateInputField();
        field->setContentType(k.type);
        field->characterLimit = k.limit;
        // Empties the field without logging a change. The type and limit are already set, so the
        // next activation starts a clean edit under the new rules.
        field->SetTextWithoutNotify("");
        field->ActivateInputField();
        // Characters arrive one SDL text event at a time, as a keyboard types them.
        for (char32_t c : utf8::Decode(k.typed))
            Input::QueueText(utf8::Encode(std::u32string(1, c)));
        // One frame handles the whole queue, so the filter must judge each character against the
        // text left by the ones before it, even within a frame.
        Frame();
        EXPECT_EQ(field->text(), k.result) << k.typed;
    }
}

TEST_F(InputFieldTest, ImeCompositionShowsAtTheCaretUntilCommitted) {
    field->setText("東京");
    field->ActivateInputField();
    Key(KeyCode::Left);  // caret between the two characters
    // The composition is shown in the label but is not part of the text yet, so text() stays at
    // two characters while the label has three.
    Input::SetComposition("か");
    Frame();
    EXPECT_EQ(field->text(), "東京");
    EXPECT_EQ(label(), "東か京");
    EXPECT_FALSE(field->placeholder->enabled());
    // The composition is cleared and the final character queued before the same frame, so the
    // label goes straight from the composed text to the committed one. The caret moves from 1 to
    // 2, past the new character.
    Input::SetComposition("");
    Input::QueueText("下");
    Frame();
    EXPECT_EQ(field->text(), "東下京");
    EXPECT_EQ(label(), "東下京");
    EXPECT_EQ(field->caretPosition(), 2);
}

TEST_F(InputFieldTest, EditingEndsOnReturnOnATapElsewhereAndEscapeRestores) {
    field->setText("start");
    Tap(inside);
    Type("+1");
    Key(KeyCode::Return);
    EXPECT_FALSE(field->isFocused());
    // Comparing the whole list also shows that neither setText nor the typing fired the
    // end-of-edit event.
    EXPECT_EQ(ends, std::vector<std::string>{"start+1"});

    Tap(inside);
    ASSERT_TRUE(field->isFocused());
    Type("+2");
    Tap({700, 500});  // somewhere else
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends.back(), "start+1+2");

    Tap(inside);
    Type("oops");
    // Escape goes back to the text the field had when this edit began, not to the "start" of the
    // first one. The end-of-edit event still fires, with the restored text.
    Key(KeyCode::Escape);
    EXPECT_FALSE(field->isFocused());
    EXPECT_TRUE(field->wasCanceled());
    EXPECT_EQ(field->text(), "start+1+2");
    EXPECT_EQ(ends.back(), "start+1+2");
    // Three edits, three events: the canceled one counts, and "oops" is never reported as a final
    // text.
    EXPECT_EQ(ends.size(), 3u);
}

TEST_F(InputFieldTest, CaretMovesToTheEndAndBlinks) {
    field->setText("12");
    field->ActivateInputField();
    Key(KeyCode::Home);
    EXPECT_EQ(field->caretPosition(), 0);
    Type("0");
    EXPECT_EQ(field->text(), "012");
    // Typing "0" at the front left the caret at 1, so this is a real move to 3. Passing false
    // moves the caret without selecting.
    field->MoveTextEnd(false);
    EXPECT_EQ(field->caretPosition(), 3);
    Type("3");
    EXPECT_EQ(field->text(), "0123");
    field->MoveTextStart(true);  // a shift-move selects
    EXPECT_EQ(field->selectedText(), "0123");
    // Typing replaces the selection, so all four characters give way to one.
    Type("x");
    EXPECT_EQ(field->text(), "x");
    bool seenOn = false, seenOff = false;
    // Samples the caret over 90 frames and needs to see both states at least once; the blink rate
    // itself is left open.
    for (int i = 0; i < 90; ++i) {
        Frame();
        (field->caretVisible() ? seenOn : seenOff) = true;
    }
    EXPECT_TRUE(seenOn);
    EXPECT_TRUE(seenOff);
    // The caret sits right after the last character.
    Rect caret = field->textComponent->CaretLocalRect(1);
    // Index 0 is the position before "x" and index 1 the one after it, so the second must lie
    // further right.
    Rect xBox = field->textComponent->CaretLocalRect(0);
    EXPECT_GT(caret.x, xBox.x);
}

TEST_F(InputFieldTest, NonInteractableFieldDoesNotFocus) {
    field->setInteractable(false);
    Tap(inside);
    EXPECT_FALSE(field->isFocused());
    field->setInteractable(true);
    field->ActivateInputField();
    // Turning the field off during an edit must take the focus away too, and this is checked once
    // a frame has run.
    field->setInteractable(false);
    Frame();
    EXPECT_FALSE(field->isFocused());
}

TEST_F(InputFieldTest, CutCopyAndPasteWithoutASystemClipboard) {
    // No platform is open: copies stay inside the process.
    field->setText("copy me");
    field->ActivateInputField();
    field->SelectAll();
    Ctrl(KeyCode::C);
    EXPECT_EQ(field->text(), "copy me");
    // Drops the selection made by SelectAll; a paste over it would replace the text and leave a
    // single "copy me".
    field->MoveTextEnd(false);
    Ctrl(KeyCode::V);
    EXPECT_EQ(field->text(), "copy mecopy me");
    field->MoveTextStart(true);  // everything, selected from the end
    // Cutting puts all 14 characters on the clipboard in place of the earlier copy, so the two
    // pastes below give "copy me" four times.
    Ctrl(KeyCode::X);
    EXPECT_EQ(field->text(), "");
    Ctrl(KeyCode::V);
    Ctrl(KeyCode::V);
    EXPECT_EQ(field->text(), "copy mecopy mecopy mecopy me");
    // A pasted line break does not split a one-line field; the limit cuts what is pasted.
    field->SetTextWithoutNotify("");
    field->characterLimit = 6;
    // The newline and the tab are dropped first, giving "abcdefgh", and the limit of 6 then keeps
    // "abcdef". If they counted towards the limit, fewer letters would remain.
    InputField::clipboardGet = [] { return std::string("ab\ncd\tefgh"); };
    Ctrl(KeyCode::V);
    InputField::clipboardGet = nullptr;
    EXPECT_EQ(field->text(), "abcdef");
}

// The device the platform installed: a stand-in that keeps a clipboard, or has none.
class FakeTextDevice : public TextInputDevice {
  public:
    bool hasClipboard = true;
    std::string clipboard;
    // Logs each call in order, so a test can check how often the field reports its area as well as
    // the last state.
    std::vector<std::pair<bool, Rect>> areas;
    bool SetClipboardText(const std::string& utf8) override {
        // Without a clipboard the call reports failure and leaves the stored string alone, so old
        // contents stay behind for a test to detect.
        if (hasClipboard) clipboard = utf8;
        return hasClipboard;
    }
    std::optional<std::string> GetClipboardText() override {
        // An empty optional means there is no clipboard, which differs from a clipboard holding an
        // empty string.
        return hasClipboard ? std::optional<std::string>(clipboard) : std::nullopt;
    }
    void SetTextInputArea(bool active, Rect r) override { areas.emplace_back(active, r); }
};

TEST_F(InputFieldTest, TheInstalledDeviceGetsTheClipboardAndTheTextArea) {
    FakeTextDevice device;
    // The device is a local of this test, so it is uninstalled at the end, before it goes out of
    // scope.
    TextInputDevice::Install(&device);
    field->setText("mine");
    field->ActivateInputField();
    Frame();
    // Exactly one report after activation and a frame, carrying the field's own rectangle.
    ASSERT_EQ(device.areas.size(), 1u);
    EXPECT_TRUE(device.areas[0].first);
    EXPECT_EQ(device.areas[0].second, (Rect{100, 100, 300, 60}));
    field->SelectAll();
    Ctrl(KeyCode::C);
    EXPECT_EQ(device.clipboard, "mine");
    device.clipboard = "theirs";  // another program copied
    field->MoveTextEnd(false);
    Ctrl(KeyCode::V);
    EXPECT_EQ(field->text(), "minetheirs");
    // A device without a clipboard: the copy stays inside the process.
    device.hasClipboard = false;
    // The device still holds "theirs". Pasting "minetheirs" back shows that the field used its own
    // copy, since reading the device would give "minetheirstheirs".
    field->SelectAll();
    Ctrl(KeyCode::C);
    field->MoveTextEnd(false);
    Ctrl(KeyCode::V);
    EXPECT_EQ(field->text(), "minetheirsminetheirs");
    field->DeactivateInputField();
    Frame();
    ASSERT_FALSE(device.areas.empty());
    EXPECT_FALSE(device.areas.back().first);
    TextInputDevice::Install(nullptr);
}

TEST_F(InputFieldTest, ASelectionOverSeveralLinesHighlightsEachLine) {
    field->lineType = InputField::LineType::MultiLineNewline;
    RectTransform::Of(field->gameObject())->setSizeDelta({300, 200});
    field->textComponent->horizontalOverflow = HorizontalWrapMode::Wrap;
    field->setText("first line\nsecond line\n\nfourth");
    field->ActivateInputField();
    Frame();
    EXPECT_TRUE(field->selectionRects().empty());
    Text* t = field->textComponent.get();
    // Explicit breaks alone make the four lines; wrapping must add none, or the character indices
    // and highlight counts below would not match.
    ASSERT_EQ(t->lineCount(), 4);

    // From "line" on the first line to "fou" on the last: four highlights, one per line.
    field->setCaretPosition(6);
    Input::QueueKey(KeyCode::LeftShift, true);
    // Indices count the line breaks: "line" starts at 6, the second line at 11, the empty line is
    // at 23 and "fourth" starts at 24. From 6, 21 steps reach 27, just after "fou".
    for (int i = 0; i < 21; ++i) Key(KeyCode::Right);
    Input::QueueKey(KeyCode::LeftShift, false);
    Frame();
    ASSERT_EQ(field->selectedText(), "line\nsecond line\n\nfou");
    std::vector<Rect> boxes = field->selectionRects();
    ASSERT_EQ(boxes.size(), 4u);
    Rect line4 = t->CaretLocalRect(27);  // after "fou"
    EXPECT_NEAR(boxes[0].x, t->CaretLocalRect(6).x, 0.5f);
    EXPECT_NEAR(boxes[1].x, t->CaretLocalRect(11).x, 0.5f);  // second line from its start
    EXPECT_GT(boxes[1].width, boxes[0].width);               // "second line" > "line"
    EXPECT_GT(boxes[2].width, 0);                            // the empty line still shows
    EXPECT_NEAR(boxes[3].xMax(), line4.x, 0.5f);
    for (size_t i = 1; i < boxes.size(); ++i) {
        EXPECT_LT(boxes[i].y, boxes[i - 1].y) << i;  // each lower than the one before
        // The top of a highlight meets the bottom of the one above, so no gap shows between lines.
        // World y grows upwards, which is why lower lines have smaller values.
        EXPECT_NEAR(boxes[i].yMax(), boxes[i - 1].y, 0.5f) << i;
    }
    // Back to one line: the other highlights go away.
    field->setCaretPosition(0);
    Input::QueueKey(KeyCode::LeftShift, true);
    Key(KeyCode::Right);
    Input::QueueKey(KeyCode::LeftShift, false);
    Frame();
    EXPECT_EQ(field->selectionRects().size(), 1u);
    field->DeactivateInputField();
    Frame();
    EXPECT_TRUE(field->selectionRects().empty());
}

TEST_F(InputFieldTest, TheHighlightDrawsUnderTheLetters) {
    field->setText("abc");
    field->ActivateInputField();
    field->SelectAll();
    Frame();
    std::vector<Graphic*> order;
    for (const Canvas::Item& it : Canvas::CollectDrawOrder()) order.push_back(it.graphic);
    // Finds the first graphic drawn by an object of that name, or -1 if there is none.
    auto at = [&](const std::string& name) {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i]->gameObject()->name() == name) return static_cast<int>(i);
        return -1;
    };
    // Must come first: a missing highlight gives -1, which would pass the comparison below.
    ASSERT_GE(at("Selection"), 0);
    EXPECT_LT(at("Selection"), at("Text"));
}

// The account forms' code input: a field that keeps its caret at the end and knows when it
// lost the focus, built on the toolkit's virtual operations.
class EndCaretField : public InputField {
  public:
    // Set on activation and used up by the next LateUpdate, so the caret is forced to the end once
    // and can be moved freely afterwards.
    bool Focused = false;
    bool Deactivated = false;
    void ActivateInputField() override {
        Focused = true;
        InputField::ActivateInputField();
    }
    void OnDeselect() override {
        Deactivated = true;
        InputField::OnDeselect();
    }
    // The first click after losing the focus sends the caret to the end; later clicks go to the
    // base class alone.
    void OnPointerClick(PointerEventData& e) override {
        if (Deactivated) {
            MoveTextEnd(true);
            Deactivated = false;
        }
        InputField::OnPointerClick(e);
    }
    void LateUpdate() override {
        // The base update runs first, so the move to the end comes after it and has the last word
        // on the caret in that frame.
        InputField::LateUpdate();
        if (Focused) {
            MoveTextEnd(true);
            Focused = false;
        }
    }
};

TEST_F(InputFieldTest, ACodeFieldActivatedByCodeTypesAtTheEndAndClosesTheKeyboard) {
    std::vector<bool> keyboard;
    InputField::textInputHook = [&](bool on, Rect) { keyboard.push_back(on); };
    GameObject* go = Box(canvas->transform(), "Code", {100, 300, 300, 60});
    go->AddComponent<Image>();
    RectTransform::Of(GameObject::Create("Text", go->transform()))->Stretch();
    go->transform()->GetChild(0)->gameObject()->AddComponent<Text>();
    auto* code = go->AddComponent<EndCaretField>();
    code->characterLimit = 4;
    code->setContentType(InputField::ContentType::IntegerNumber);
    // Ends the edit from inside the field's own change event once four characters are in, so
    // deactivation has to work while the field is still handling input.
    code->onValueChanged.AddListener([code](std::string v) {
        if (utf8::Length(v) == 4) code->DeactivateInputField();
    });
    Frame();
    code->Select();  // selecting activates, through the override
    EXPECT_TRUE(code->Focused);
    // A second activation in a row must not open the keyboard again; the log below still holds one
    // entry.
    code->ActivateInputField();
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), go);
    Frame();
    ASSERT_TRUE(code->isFocused());
    EXPECT_EQ(keyboard, std::vector<bool>{true});
    Type("12");
    EXPECT_EQ(code->text(), "12");
    // A tap elsewhere deselects; a tap back continues at the end.
    Tap({700, 50});
    EXPECT_FALSE(code->isFocused());
    EXPECT_TRUE(code->Deactivated);
    // A caret placed by the click position would land near 0 here, so the expected 2 proves the
    // move to the end.
    Tap({110, 330});  // at the far left of the field
    ASSERT_TRUE(code->isFocused());
    EXPECT_EQ(code->caretPosition(), 2);
    Type("34");
    EXPECT_EQ(code->text(), "1234");
    EXPECT_FALSE(code->isFocused());
    // On at activation, off at the tap elsewhere, on at the tap back, and off when the fourth
    // digit ends the edit.
    EXPECT_EQ(keyboard, (std::vector<bool>{true, false, true, false}));
    InputField::textInputHook = nullptr;
}

// In a window the field uses the system clipboard: what it copies another program can paste,
// and what another program copied pastes into it.
TEST(InputFieldClipboardTest, CopyAndPasteGoThroughTheSystemClipboardInAWindow) {
    testsupport::ResetEngine();
    PlatformOptions o;
    o.backend = BackendKind::Sdl;
    o.width = 400;
    o.height = 300;
    std::string error;
    if (!Platform::Init(o, &error)) GTEST_SKIP() << "no video driver: " << error;
    // This test does not use the fixture, so it sets up its own event system and canvas after the
    // platform has opened.
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    GameObject* go = GameObject::Create("Field", canvas->transform());
    RectTransform::Of(GameObject::Create("Text", go->transform()))->Stretch();
    go->transform()->GetChild(0)->gameObject()->AddComponent<Text>();
    auto* field = go->AddComponent<InputField>();
    field->setText("from the game");
    field->ActivateInputField();
    field->SelectAll();
    Input::QueueKey(KeyCode::LeftControl, true);
    Input::QueueKey(KeyCode::C, true);
    Platform::Step();
    Input::QueueKey(KeyCode::C, false);
    Platform::Step();
    // The fallback "?" turns a missing clipboard into a readable failure instead of an access to
    // an empty optional.
    EXPECT_EQ(Platform::GetClipboardText().value_or("?"), "from the game");

    ASSERT_TRUE(Platform::SetClipboardText("from elsewhere"));
    // Clears the selection so the paste appends. Control is still held from the copy and is
    // released after V.
    field->MoveTextEnd(false);
    Input::QueueKey(KeyCode::V, true);
    Platform::Step();
    Input::QueueKey(KeyCode::V, false);
    Input::QueueKey(KeyCode::LeftControl, false);
    Platform::Step();
    EXPECT_EQ(field->text(), "from the gamefrom elsewhere");
    // Closes the window and resets the engine, because other tests here count on no platform being
    // open.
    Platform::Shutdown();
    testsupport::ResetEngine();
}

}  // namespace
}  // namespace engine::testing
