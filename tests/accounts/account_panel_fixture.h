/*
 * Builds a complete account panel in memory, so that tests can drive each account flow without a
 * saved scene. MakePanel creates the root object, hangs the widgets under it through Frame, Input,
 * Line and CodeField, and stores them in the AuthManager. Those helpers share one pattern: create
 * a child object, add the parts a widget works with, and return the widget itself. Nothing here
 * runs a frame or destroys the panel; both are left to the test. Shown reads a message line back
 * for the checks.
 */
#pragma once
// An AuthManager with every widget of the account panel, built bare (no layout): the frames
// with their outline and "Text" caption, the inputs, the message lines and the four code cells.
#include <memory>
#include <string>

#include "accounts/auth_manager.h"
#include "accounts/auth_widgets.h"
#include "engine/scene/game_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/outline.h"
#include "engine/ui/text.h"

namespace accounts_test {

using accounts::AuthManager;
using accounts::AuthorizationText;
using accounts::AuthorizationUIController;
using engine::GameObject;
using engine::Ref;

// The outline and the caption are in place before the controller is added, so it can find both
// from its first moment. The outline starts switched off, so a new frame does not show one.
inline Ref<AuthorizationUIController> Frame(GameObject* parent, const std::string& name) {
    GameObject* go = GameObject::Create(name, parent->transform());
    go->AddComponent<engine::Outline>()->setEnabled(false);
    GameObject::Create("Text", go->transform())->AddComponent<engine::Text>();
    return Ref<AuthorizationUIController>(go->AddComponent<AuthorizationUIController>());
}

inline Ref<engine::InputField> Input(GameObject* parent, const std::string& name) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* f = go->AddComponent<engine::InputField>();
    f->textComponent = GameObject::Create("Label", go->transform())->AddComponent<engine::Text>();
    return Ref<engine::InputField>(f);
}

// The hint is written before AuthorizationText is added, because that component takes its start
// text from the Text beside it and returns to it in DefaultStatus.
inline Ref<AuthorizationText> Line(GameObject* parent, const std::string& name,
                                   const std::string& hint) {
    GameObject* go = GameObject::Create(name, parent->transform());
    go->AddComponent<engine::Text>()->text = hint;
    return Ref<AuthorizationText>(go->AddComponent<AuthorizationText>());
}

inline accounts::ResetPasswordCodeField* CodeField(GameObject* parent) {
    GameObject* go = GameObject::Create("Code", parent->transform());
    auto* code = go->AddComponent<accounts::ResetPasswordCodeField>();
    auto* hidden = go->AddComponent<accounts::CustomInputField>();
    hidden->textComponent =
        GameObject::Create("Hidden", go->transform())->AddComponent<engine::Text>();
    // One character for each of the four cells built below; a fifth would have no cell to appear
    // in.
    hidden->characterLimit = 4;
    code->hiddenInputField = Ref<accounts::CustomInputField>(hidden);
    for (int i = 0; i < 4; ++i) {
        accounts::ResetPasswordCodeField::Field cell;
        // Each cell is itself a Frame, named Cell0 to Cell3, so the code field can mark it like
        // the other frames. The two texts added to it get no content here.
        cell.statusManager = Frame(go, "Cell" + std::to_string(i));
        GameObject* cellGo = cell.statusManager->gameObject();
        cell.value = Ref<engine::Text>(
            GameObject::Create("Value", cellGo->transform())->AddComponent<engine::Text>());
        cell.defaultText = Ref<engine::Text>(
            GameObject::Create("Dash", cellGo->transform())->AddComponent<engine::Text>());
        code->fields.push_back(cell);
    }
    return code;
}

// The object names and hints are part of what the tests rely on: the form checks compare the names
// of marked frames with strings such as "LoginEmail", and unchanged lines with hints such as "Sign
// in". Renaming one here means changing the expectations too.
inline AuthManager* MakePanel() {
    GameObject* panel = GameObject::Create("AccountPanel");
    auto* a = panel->AddComponent<AuthManager>();
    a->loginEmail = Frame(panel, "LoginEmail");
    a->loginPass = Frame(panel, "LoginPass");
    a->loginErrorBox = Line(panel, "LoginMessage", "Sign in");
    a->loginEmailField = Input(panel, "LoginEmailField");
    a->loginPassField = Input(panel, "LoginPassField");
    a->regEmail = Frame(panel, "RegEmail");
    a->regPass = Frame(panel, "RegPass");
    a->regPassConfirm = Frame(panel, "RegPassConfirm");
    a->regErrorBox = Line(panel, "RegMessage", "Create an account");
    a->regEmailField = Input(panel, "RegEmailField");
    a->regPassField = Input(panel, "RegPassField");
    a->regPassConfirmField = Input(panel, "RegPassConfirmField");
    a->forgotEmail = Frame(panel, "ForgotEmail");
    a->forgotErrorBox = Line(panel, "ForgotMessage", "We mail you a code");
    a->forgotEmailField = Input(panel, "ForgotEmailField");
    a->resetCode = Ref<accounts::ResetPasswordCodeField>(CodeField(panel));
    a->resetErrorBox = Line(panel, "ResetMessage", "Type the code");
    a->changePass = Frame(panel, "ChangePass");
    a->changePassConfirm = Frame(panel, "ChangePassConfirm");
    a->changeErrorBox = Line(panel, "ChangeMessage", "A new password");
    a->changePassField = Input(panel, "ChangePassField");
    a->changePassConfirmField = Input(panel, "ChangePassConfirmField");
    a->deletePass = Frame(panel, "DeletePass");
    a->deleteErrorBox = Line(panel, "DeleteMessage", "Delete");
    a->deletePassField = Input(panel, "DeletePassField");
    return a;
}

// A line without a Text component gives an empty string, the same as a line that shows nothing.
inline std::string Shown(const Ref<AuthorizationText>& line) {
    auto* t = line->GetComponent<engine::Text>();
    return t ? t->text : std::string();
}

}  // namespace accounts_test
