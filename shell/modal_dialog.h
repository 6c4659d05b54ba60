#pragma once
// A question asked over the current screen, drawn by the game's own UI: the frames keep
// running while it waits (a system message box would stop them until it is answered).
//
// A dimming layer covers the whole screen and takes every pointer hit, so nothing under the
// dialog reacts; on it sits a rounded card with a title, a message and one to three buttons,
// left to right, the last one in the accent colour as the suggested answer. The back key
// (Escape, the phone's back key) gives the answer of `backButton`, the negative one. The look
// follows the light and dark themes, and a theme switch while the dialog is open fades it too.
//
//   shell::DialogDef d;
//   d.title = shell::DialogText::Key("Rate.Title");
//   d.message = shell::DialogText::Key("Rate.Message");
//   d.buttons = {{shell::DialogText::Key("Rate.Later"), {}},
//                {shell::DialogText::Key("Rate.RateApp"), [] { ... }}};
//   shell::DialogHandle h = shell::ShowDialog(std::move(d));
//
// A button closes the dialog first and then runs its callback, which may open another one.
// Dialogs opened over one another stack: the newest is on top and takes the back key. A dialog
// belongs to the screen it was opened on and goes with it, unanswered.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace shell {

// A text given as a key of the language files, or as words already in the player's language.
struct DialogText {
    std::string value;
    bool isKey = false;

    static DialogText Key(std::string key) { return {std::move(key), true}; }
    static DialogText Plain(std::string text) { return {std::move(text), false}; }
    // The words shown: the key looked up in the interface language, or the text as given.
    std::string Words() const;
};

struct DialogButton {
    DialogText text;
    std::function<void()> onClick;  // may be empty: the button only closes the dialog
};

struct DialogDef {
    DialogText title;
    DialogText message;
    // One to three. None gets a single "OK"; past three, the first three are shown (logged).
    std::vector<DialogButton> buttons;
    int backButton = 0;  // the answer the back key gives
};

class ModalDialog : public engine::Component {
  public:
    // Canvases of dialogs draw above every screen and below the scene transition's cover.
    static constexpr int kSortingOrder = 9000;

    // Closes the dialog and runs button i's callback, as a click on it does. Nothing happens
    // once the dialog is closed.
    void Answer(int i);
    // Closes the dialog without an answer: no callback runs.
    void Close();
    bool isOpen() const { return open_; }

    int buttonCount() const { return static_cast<int>(buttons_.size()); }
    engine::Button* button(int i) const;
    engine::Text* title() const { return title_.get(); }
    engine::Text* message() const { return message_.get(); }
    // The card the texts and buttons sit on (tests find it on screen).
    engine::GameObject* card() const { return card_.get(); }

    // Dialogs open now, in every scene.
    static int openCount();
    // A dialog is open, or one took this frame's back key: screens leave the back key alone.
    static bool HoldsBackKey();

    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

  private:
    friend class DialogBuilder;
    void Layout();
    bool IsTop() const;

    std::vector<DialogButton> answers_;
    int backButton_ = 0;
    bool open_ = true;
    std::vector<engine::Ref<engine::Button>> buttons_;
    std::vector<engine::Ref<engine::Text>> labels_;
    engine::Ref<engine::Text> title_, message_;
    engine::Ref<engine::GameObject> card_, shadow_;
    int laidOutWidth_ = -1, laidOutHeight_ = -1;

    static inline int64_t backKeyFrame_ = -1;  // the frame whose back key a dialog took
    friend class BackKeyPanel;
};

// Put on a panel drawn over a screen (a sign-in card, say): while the panel is shown, the back
// key closes it through `onBack` and the screen below stays. A dialog opened over the panel
// takes the key first, and one press closes one of them only.
class BackKeyPanel : public engine::Component {
  public:
    std::function<void()> onBack;

    // A panel is shown now: screens leave the back key alone.
    static bool AnyShown();

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
};

// Marks a panel that holds the screen as a dialog does (its own dim takes every tap under it)
// while its object is active: what waits for a free screen waits for it too.
class ScreenHold : public engine::Component {
  public:
    // A dialog is open or a marked panel is shown.
    static bool Held() { return holds_ > 0 || ModalDialog::openCount() > 0; }

    void OnEnable() override { ++holds_; }
    void OnDisable() override { --holds_; }

  private:
    static inline int holds_ = 0;
};

// What the caller keeps of a dialog; reads closed once it was answered or its screen is gone.
class DialogHandle {
  public:
    DialogHandle() = default;
    explicit DialogHandle(ModalDialog* dialog) : dialog_(dialog) {}

    bool IsOpen() const { return dialog_ && dialog_->isOpen(); }
    void Close() {
        if (ModalDialog* d = dialog_.get()) d->Close();
    }
    ModalDialog* dialog() const { return dialog_.get(); }

  private:
    engine::Ref<ModalDialog> dialog_;
};

// Opens the dialog over the current screen, at once.
DialogHandle ShowDialog(DialogDef def);

}  // namespace shell
