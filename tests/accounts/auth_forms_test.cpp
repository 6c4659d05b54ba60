// The account forms on their own: the checks made before anything is sent, the four-cell code
// field, the eye button and the message lines.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "accounts/auth_manager.h"
#include "accounts/auth_widgets.h"
#include "engine/scene/game_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/outline.h"
#include "engine/ui/selectable.h"
#include "tests/accounts/account_panel_fixture.h"
#include "tests/server/test_support.h"
#include "tests/support/game_statics.h"

namespace {

using namespace accounts_test;
using testing_support::RunFrames;

// Each test builds its widgets afresh and calls the form methods directly; no account is made and
// no answer is awaited.
class AuthFormsTest : public testing_support::DataDirTest {};

// The names of the frames marked wrong.
std::set<std::string> Marked() {
    std::set<std::string> out;
    // The search covers the whole scene, inactive objects included, so a panel left over from an
    // earlier case would add its own marks to the set.
    for (auto* f : GameObject::FindObjectsOfType<AuthorizationUIController>(true))
        if (f->isMarked()) out.insert(f->gameObject()->name());
    return out;
}

// One input and its expected outcome. An expected set names every frame that should be marked, so
// a frame marked without need fails the case as surely as a missing one.
struct CheckCase {
    const char* name;
    const char* op;  // "login", "reg", "forgot", "change"
    // In the order the page shows them: e-mail, password, repeated password for "reg"; e-mail,
    // password for "login"; the e-mail alone for "forgot"; the new password twice for "change".
    std::vector<std::string> fields;
    std::set<std::string> marked;
    // What the page's message line says after the check; its hint where only a frame is marked
    // (an empty field needs no words).
    const char* message;
};

TEST_F(AuthFormsTest, InputChecksMarkTheFramesAndSendNothing) {
    static constexpr const char* kBadEmail = "not an address";
    static constexpr const char* kDiffer = "they differ";
    // The table also fixes the order of the checks, since the first failure ends them. Two empty
    // login fields mark the e-mail alone. In registration an empty e-mail wins over differing
    // passwords ("", "x", "y"), but differing passwords win over a badly formed e-mail ("not an
    // e-mail", "one", "two").
    const std::vector<CheckCase> cases = {
        {"login at but no dot", "login", {"a@b", "pw"}, {"LoginEmail"}, kBadEmail},
        {"login dot but no at", "login", {"a.b", "pw"}, {"LoginEmail"}, kBadEmail},
        {"login both empty", "login", {"", ""}, {"LoginEmail"}, "Sign in"},
        {"login no password", "login", {"a@b.c", ""}, {"LoginPass"}, "Sign in"},
        {"reg passwords differ",
         "reg",
         {"not an e-mail", "one", "two"},
         {"RegPass", "RegPassConfirm"},
         kDiffer},
        {"reg password empty",
         "reg",
         {"a@b.c", "", ""},
         {"RegPass", "RegPassConfirm"},
         "Create an account"},
        {"reg e-mail empty", "reg", {"", "x", "y"}, {"RegEmail"}, "Create an account"},
        {"reg e-mail wrong", "reg", {"ab.c", "x", "x"}, {"RegEmail"}, kBadEmail},
        {"forgot empty", "forgot", {""}, {"ForgotEmail"}, "We mail you a code"},
        {"forgot no at", "forgot", {"abc.d"}, {"ForgotEmail"}, kBadEmail},
        {"change first empty", "change", {"", "x"}, {"ChangePass"}, "A new password"},
        {"change second empty", "change", {"x", ""}, {"ChangePassConfirm"}, "A new password"},
        {"change differ", "change", {"x", "y"}, {"ChangePass", "ChangePassConfirm"}, kDiffer},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        AuthManager* a = MakePanel();
        // The messages are set by the test, so the cases hold whatever the default wording is.
        a->badEmailMessage = kBadEmail;
        a->passwordsDifferMessage = kDiffer;
        RunFrames(1);
        auto set = [&](const Ref<engine::InputField>& f, size_t i) { f->setText(c.fields[i]); };
        const std::string op = c.op;
        if (op == "login") {
            set(a->loginEmailField, 0);
            set(a->loginPassField, 1);
            a->Login();
        } else if (op == "reg") {
            set(a->regEmailField, 0);
            set(a->regPassField, 1);
            set(a->regPassConfirmField, 2);
            a->Register();
        } else if (op == "forgot") {
            set(a->forgotEmailField, 0);
            a->SendEmail();
        } else {
            set(a->changePassField, 0);
            set(a->changePassConfirmField, 1);
            a->ChangePass();
        }
        EXPECT_EQ(Marked(), c.marked);
        const Ref<AuthorizationText> line = op == "login"    ? a->loginErrorBox
                                            : op == "reg"    ? a->regErrorBox
                                            : op == "forgot" ? a->forgotErrorBox
                                                             : a->changeErrorBox;
        EXPECT_EQ(Shown(line), c.message);
        // The refusal must come before any request: the talker is idle and no flow is left running
        // right after the call, with no frame in between.
        EXPECT_FALSE(a->serverTalker.isBusy) << "a request was started";
        EXPECT_FALSE(a->flowRunning());
        // The extra frame lets the destruction take effect, so the next case's search for marked
        // frames finds its own panel only.
        engine::Destroy(a->gameObject());
        RunFrames(1);
    }
}

// What the four cells show: the typed characters, then "-" placeholders.
std::string Cells(accounts::ResetPasswordCodeField* code) {
    // A cell shows its character if it has one and its placeholder otherwise: after "07" the four
    // cells give "0", "7", "-", "-", read together as "07--".
    std::string out;
    for (auto& cell : code->fields)
        out += cell.value->text.empty() ? cell.defaultText->text : cell.value->text;
    return out;
}

// Covers the code field without a panel. UpdateText is called by hand after each change of the
// hidden input, which holds the real text; the cells merely display it.
TEST_F(AuthFormsTest, CodeCellsShowTheCodeAndTheFourthCharacterClosesTheKeyboard) {
    GameObject* root = GameObject::Create("root");
    accounts::ResetPasswordCodeField* code = CodeField(root);
    RunFrames(2);  // Activate: focus after one frame
    accounts::CustomInputField* hidden = code->hiddenInputField.get();
    ASSERT_TRUE(hidden->isFocused());

    hidden->setText("07");
    code->UpdateText();
    EXPECT_EQ(Cells(code), "07--");
    EXPECT_TRUE(hidden->isFocused());

    hidden->setText("0712");
    code->UpdateText();
    EXPECT_EQ(Cells(code), "0712");
    EXPECT_FALSE(hidden->isFocused()) << "a full code closes the keyboard";

    // A refusal clears the typed code and marks the four cells together, since the server does not
    // say which digit was wrong.
    code->ErrorStatus();
    EXPECT_EQ(code->text(), "");
    EXPECT_EQ(Cells(code), "----");
    for (auto& cell : code->fields) EXPECT_TRUE(cell.statusManager->isMarked());
    // The next update takes the marks away, even with the input still empty.
    code->UpdateText();
    for (auto& cell : code->fields) EXPECT_FALSE(cell.statusManager->isMarked());
}

// The code is judged as text, never as a number, so leading zeros count and survive into
// restoreCode unchanged.
TEST_F(AuthFormsTest, VerifyCodeTakesExactlyFourDigitsAsTyped) {
    struct Case {
        const char* typed;
        bool accepted;
    };
    // The refused inputs each break one rule: "042" is too short, "12a4" has a letter, and " 123"
    // has four characters but starts with a blank that a number parser would skip. The last has
    // four digits that are not ASCII; in UTF-8 they take eight bytes.
    for (const Case& c :
         {Case{"0042", true}, Case{"9999", true}, Case{"042", false}, Case{"12a4", false},
          Case{"", false}, Case{" 123", false}, Case{"١٢٣٤", false}}) {
        SCOPED_TRACE(c.typed);
        AuthManager* a = MakePanel();
        int entered = 0;
        a->OnSuccessfulCodeEnter.AddListener([&] { ++entered; });
        // Lets the code field finish its start, including its first focus, before the test types
        // into it.
        RunFrames(2);
        a->resetCode->hiddenInputField->setText(c.typed);
        a->VerifyCode();
        EXPECT_EQ(entered, c.accepted ? 1 : 0);
        // A refused code must leave restoreCode empty, so that nothing half-checked can be sent
        // later by ChangePass.
        EXPECT_EQ(a->restoreCode, c.accepted ? std::string(c.typed) : std::string());
        // Cleared either way; marked only when refused, and then focused again a frame later.
        EXPECT_EQ(a->resetCode->text(), "");
        for (auto& cell : a->resetCode->fields)
            EXPECT_EQ(cell.statusManager->isMarked(), !c.accepted);
        if (!c.accepted) {
            // Focus returns over the following frames, not within VerifyCode, so it cannot be
            // checked straight after the call.
            RunFrames(2);
            EXPECT_TRUE(a->resetCode->hiddenInputField->isFocused());
        }
        engine::Destroy(a->gameObject());
        RunFrames(1);
    }
}

// Checks what is displayed, not what is stored: the text is set once, and pressing the button
// changes only how it is drawn.
TEST_F(AuthFormsTest, EyeButtonShowsThenMasksThePassword) {
    GameObject* go = GameObject::Create("Password");
    auto* field = go->AddComponent<engine::InputField>();
    field->textComponent =
        GameObject::Create("Label", go->transform())->AddComponent<engine::Text>();
    GameObject* buttonGo = GameObject::Create("Button", go->transform());
    buttonGo->AddComponent<engine::Image>();
    auto* button = buttonGo->AddComponent<engine::Button>();
    field->setContentType(engine::InputField::ContentType::Password);
    field->setText("s3cret");
    // Added last, when the field and the child button are both there for it to connect to.
    auto* eye = go->AddComponent<accounts::PasswordTextButton>();
    RunFrames(1);
    ASSERT_TRUE(eye->hide);
    // One asterisk for each of the six characters of "s3cret".
    EXPECT_EQ(field->displayedText(), "******");

    button->Press();
    EXPECT_FALSE(eye->hide);
    EXPECT_EQ(field->displayedText(), "s3cret");
    button->Press();
    EXPECT_TRUE(eye->hide);
    EXPECT_EQ(field->displayedText(), "******");
}

// Follows one line from hint to error and back, checking text, colour and alignment together,
// since DefaultStatus has to undo all that ErrorStatus changed.
TEST_F(AuthFormsTest, MessageLineKeepsItsHintAndShowsServerTextsAsTyped) {
    GameObject* root = GameObject::Create("root");
    Ref<AuthorizationText> line = Line(root, "Message", "Your e-mail");
    RunFrames(1);
    EXPECT_EQ(line->startText, "Your e-mail");
    line->ErrorStatus("<color=#00FF00>Wrong</color>");
    auto* t = line->GetComponent<engine::Text>();
    // The tags must appear as plain characters. With rich text on, the server's text could choose
    // its own colour in place of the error colour.
    EXPECT_EQ(t->text, "<color=#00FF00>Wrong</color>");
    EXPECT_FALSE(t->supportRichText) << "markup from the server must not be interpreted";
    EXPECT_EQ(t->color, accounts::kErrorColor);
    EXPECT_EQ(t->alignment, engine::TextAnchor::MiddleCenter);
    line->DefaultStatus();
    EXPECT_EQ(t->text, "Your e-mail");
    EXPECT_EQ(t->alignment, engine::TextAnchor::MiddleLeft);
    EXPECT_EQ(t->color, accounts::kNormalColor);

    // A message set before the first frame ends does not become the hint.
    Ref<AuthorizationText> early = Line(root, "Early", "Hint");
    // Called before any frame has run, when the start text might not have been taken yet. The line
    // must save "Hint" before overwriting it, or DefaultStatus would later bring back the error.
    early->ErrorStatus("Too soon");
    RunFrames(1);
    EXPECT_EQ(early->startText, "Hint");
    EXPECT_EQ(early->GetComponent<engine::Text>()->text, "Too soon");
}

}  // namespace
