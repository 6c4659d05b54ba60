/*
 * Builds the account panel in a canvas of its own and wires it to an AuthManager on that canvas.
 * The page builders stack rows with a Column cursor, hand their message lines, boxes and input
 * fields to the AuthManager, and record the page's depth so the card can be sized to it. Button
 * clicks call into the AuthManager, whose events come back to switch pages through ShowPage or to
 * close the panel. Listeners hold Refs and test them, because they may run after the panel is
 * gone. The page holder stays inactive until pages, first page and listeners are set.
 */
#include "scenes/account_panel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "accounts/auth_manager.h"
#include "accounts/auth_widgets.h"
#include "accounts/logout_script.h"
#include "content/money_manager.h"
#include "engine/scene/game_object.h"
#include "engine/ui/outline.h"
#include "engine/ui/ui.h"
#include "scenes/scene_kit.h"
#include "scenes/start_scene.h"
#include "scenes/test_scene_look.h"
#include "server/server_properties.h"
#include "services/social_signin.h"
#include "shell/language_parser.h"
#include "shell/modal_dialog.h"
#include "shell/panel_controller.h"
#include "shell/theme.h"

namespace scenes {

namespace {

using accounts::AuthManager;
using accounts::AuthorizationText;
using accounts::AuthorizationUIController;
using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Ref;
using engine::Vector2;
using shell::ThemeRole;

// Canvas units; the card keeps this size on every screen (Card scales it on landscape ones).
constexpr float kCardW = 900, kCardH = 1100;
// Rows are centred on the card, which leaves (900 - 780) / 2 = 60 units free on either side.
constexpr float kRowW = 780;
// Over the screens, under the dialogs (which may ask over the panel).
constexpr int kPanelOrder = 800;

// An eye, open (shown) or struck through (hidden), white for tinting.
std::shared_ptr<engine::Sprite> EyeSprite(bool open) {
    constexpr int kSide = 96;
    return DrawnSprite(kSide, kSide, [open](float u, float v) {
        // u and v run from 0 to 1 over the picture; x and y run from -1 to 1 with the middle of
        // the eye at 0.
        const float x = (u - 0.5f) * 2, y = (v - 0.5f) * 2;
        // The lid: two arcs meeting at the corners of the eye.
        const float lid = std::abs(y) - 0.55f * (1 - x * x);
        // The lid curve is where |y| equals 0.55 * (1 - x * x): 0.55 at the middle and 0 at x = 1.
        // The stroke takes 0.07 on either side of it, so at x = 0 it covers |y| from 0.48 to 0.62,
        // and it stops at |x| = 0.95, short of the picture's edge.
        const float edge = std::abs(lid) < 0.07f && std::abs(x) < 0.95f ? 1.f : 0.f;
        const float pupil = std::hypot(x, y) < 0.24f ? 1.f : 0.f;
        float a = std::max(edge, pupil);
        // The strike is a diagonal band through the centre, laid over lid and pupil alike by
        // forcing the alpha to 1.
        if (!open && std::abs(x + y) < 0.1f && std::abs(x) < 0.8f) a = 1;
        return Color(1, 1, 1, a);
    });
}

// Rows one under another from the top of a page.
struct Column {
    GameObject* page;
    // The cursor is measured from the page's top edge and grows more negative downwards; 36 is the
    // top margin. Its negated value is the depth used so far, which the builders store as the page
    // height.
    float y = -36;
    // Places a row at the cursor, then moves the cursor below it. On a fresh page an 80 high title
    // sits at -36 and leaves -36 - 80 - 22 = -138; the 86 high message line then leaves -246. The
    // gap is also added after the last row.
    GameObject* Next(const std::string& name, float height, float width = kRowW, float gap = 22) {
        GameObject* go = Node(name, page);
        Place(go, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, y}, {width, height});
        y -= height + gap;
        return go;
    }
};

// The card takes the height of the page it shows: a short page does not float in a tall card.
class PageHeights : public engine::Component {
  public:
    // Keyed by page name, the depth each builder reached. A page without an entry leaves the card
    // at the size it has.
    std::map<std::string, float> heights;
    void Fit(const std::string& page) {
        const auto it = heights.find(page);
        if (it == heights.end()) return;
        RectTransform* rt = RectTransform::Of(gameObject());
        // Rows hang from the top edge, so a change of height only moves the bottom of the card.
        // The login page is 988 deep and gives a card of 1044; registration is 1076 deep, would
        // need 1132 and is held at 1100.
        rt->setSizeDelta({rt->sizeDelta().x, std::min(kCardH, it->second + 56)});
    }
};

// What the builders pass along while the panel is being put together. The pointers are plain ones
// for use during building; a listener that lives on must take a Ref instead.
struct Built {
    PageHeights* heights = nullptr;
    GameObject* canvas = nullptr;
    AuthManager* auth = nullptr;
    shell::PanelController* pages = nullptr;
    std::vector<Ref<GameObject>> pageObjects;
};

// Shows a page with its message line at its hint and its frames unmarked.
void ShowPage(const Ref<shell::PanelController>& pages, const std::string& name) {
    shell::PanelController* p = pages.get();
    if (!p) return;
    p->ShowPanel(name);
    // The card is the parent of the page holder and carries PageHeights; a holder placed deeper
    // would leave the card unfitted here.
    if (engine::Transform* card = p->transform()->parent())
        if (auto* fit = card->gameObject()->GetComponent<PageHeights>()) fit->Fit(name);
    // The list belongs to the class, not to this controller, so pages are picked by name and empty
    // entries are skipped. Clearing the status here keeps an old error from greeting the player on
    // a return to the page.
    for (const Ref<shell::PanelDA>& page : shell::PanelController::_panels) {
        if (!page || page->gameObject()->name() != name) continue;
        for (auto* line : page->gameObject()->GetComponentsInChildren<AuthorizationText>(true))
            line->DefaultStatus();
        for (auto* frame :
             page->gameObject()->GetComponentsInChildren<AuthorizationUIController>(true))
            frame->DefaultStatus();
    }
}

// Adds the page's heading. The size starts at 58 and drops by 2 until the text fits or reaches 34;
// a text still too wide at 34 stays at that size.
engine::Text* Title(Column& c, const std::string& key) {
    // The title is 620 wide, which ends 140 units from the card's right edge. The close button
    // takes the stretch from 28 to 116, so 24 units stay between them.
    GameObject* row = c.Next("Title", 80, kRowW - 160);
    engine::Text* t = Label(row, shell::Say(key), {.size = 58, .style = kBold});
    Themed(t, ThemeRole::Ink);
    // A long title (Russian) gives way in size rather than run under the close button.
    while (t->fontSize > 34 && t->preferredWidth() > kRowW - 160) t->fontSize -= 2;
    return t;
}

// Returns the status component set on the label's own object. Each builder stores it in the
// AuthManager as the error line of that page, and ShowPage resets it.
Ref<AuthorizationText> Message(Column& c, const std::string& hintKey) {
    GameObject* row = c.Next("Message", 86);
    engine::Text* t = Label(
        row, shell::Say(hintKey),
        {.size = 32, .color = accounts::kNormalColor, .align = engine::TextAnchor::MiddleLeft});
    // A long hint wraps inside the row's width; the row keeps its 86 units however many lines the
    // text needs.
    t->horizontalOverflow = engine::HorizontalWrapMode::Wrap;
    // The line's colours are the form's own (normal grey, error red), in both looks.
    return Ref<AuthorizationText>(t->gameObject()->AddComponent<AuthorizationText>());
}

// The two halves of one input: the frame marks the box as wrong, the field holds what was typed.
// Both go to the AuthManager.
struct Input {
    Ref<AuthorizationUIController> frame;
    Ref<engine::InputField> field;
};

// A caption above a rounded box with the input in it; the box carries the outline that marks it.
Input InputRow(Column& c, const std::string& name, const std::string& captionKey,
               engine::InputField::ContentType type) {
    // The caption reaches 46 above the box while the gap between rows is 22, so without this step
    // it would run 24 units into the row above. An input thus takes 46 + 96 + 22 = 164 units of
    // the page.
    c.y -= 46;  // the caption stands above the box
    GameObject* box = c.Next(name, 96);
    Themed(Paint(box, Color::white(), Rounded(24)), ThemeRole::Choice);
    auto* outline = box->AddComponent<engine::Outline>();
    outline->effectColor = accounts::kErrorColor;
    outline->effectDistance = {4, -4};
    // The outline already has the error colour, so it must start switched off or a fresh form
    // would look rejected.
    outline->setEnabled(false);
    engine::Text* caption = Label(
        box, shell::Say(captionKey),
        {.size = 30, .color = accounts::kNormalColor, .align = engine::TextAnchor::MiddleLeft},
        Anchors{{0, 1}, {1, 1}, {10, 4}, {0, 46}}, "Text");
    caption->raycastTarget = false;
    auto* frame = box->AddComponent<AuthorizationUIController>();

    GameObject* fieldGo = Node("Field", box);
    Fill(fieldGo);
    // Fully transparent: it draws nothing, but gives the input an area that can be tapped over the
    // whole box.
    Paint(fieldGo, Color(0, 0, 0, 0));
    // The right inset of 110 keeps the text clear of the eye button, which covers the last 14 + 76
    // = 90 units of a password box. Other inputs use the same inset.
    engine::Text* text = Label(fieldGo, "", {.size = 38, .align = engine::TextAnchor::MiddleLeft},
                               Anchors{{0, 0}, {1, 1}, {26, 0}, {-110, 0}}, "Label");
    Themed(text, ThemeRole::OnChoice);
    // A long address stays on one line instead of wrapping out of the box.
    text->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
    auto* field = fieldGo->AddComponent<engine::InputField>();
    field->textComponent = text;
    field->setContentType(type);
    field->caretColor = kAccent;
    // Typing again takes the mark away.
    Ref<AuthorizationUIController> frameRef(frame);
    // Only the mark of this box is cleared; the page's message line and the other boxes are left
    // as they are.
    field->onValueChanged.AddPersistentListener([frameRef](const std::string&) {
        if (frameRef) frameRef->DefaultStatus();
    });
    if (type == engine::InputField::ContentType::Password) {
        GameObject* eye = Node("Button", fieldGo);
        Place(eye, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-14, 0}, {76, 76});
        auto* img = eye->AddComponent<engine::Image>();
        Themed(img, ThemeRole::SoftInk);
        eye->AddComponent<engine::Button>();
        auto* toggle = fieldGo->AddComponent<accounts::PasswordTextButton>();
        toggle->hideImage = EyeSprite(false);
        toggle->showImage = EyeSprite(true);
        // A password starts out masked, so the button starts with the struck-through eye, in step
        // with the field's content type.
        img->sprite = toggle->hideImage;
    }
    return {frameRef, Ref<engine::InputField>(field)};
}

// A filled button in a row of its own. It takes finished text, so callers translate the key first,
// whereas Link takes the key itself. `main` picks the taller row, the larger type and the accent
// colours.
engine::Button* Action(Column& c, const std::string& name, const std::string& text, bool main,
                       std::function<void()> onClick, float width = kRowW) {
    GameObject* row = c.Next(name, main ? 112 : 96, width);
    engine::Button* b = MakeButton(name + "Button", row, text, kAccent,
                                   {.size = main ? 42 : 36, .style = kBold}, Rounded(40));
    // The button fills its row, so whoever moves the row moves the button with it; SocialButtons
    // relies on this.
    Fill(b->gameObject());
    DressButton(b, main ? ThemeRole::Accent : ThemeRole::Choice,
                main ? ThemeRole::OnAccent : ThemeRole::OnChoice);
    b->onClick.AddPersistentListener(std::move(onClick));
    return b;
}

// A text-only button: the ground is transparent and the built-in text empty, and the visible words
// are a separate label that follows the theme's accent colour.
engine::Button* Link(Column& c, const std::string& name, const std::string& key,
                     std::function<void()> onClick) {
    GameObject* row = c.Next(name, 64);
    engine::Button* b = MakeButton(name + "Button", row, "", Color(0, 0, 0, 0));
    Fill(b->gameObject());
    Themed(Label(b->gameObject(), shell::Say(key), {.size = 34, .style = kBold}),
           ThemeRole::Accent);
    b->onClick.AddPersistentListener(std::move(onClick));
    return b;
}

// Google, Facebook and (where the platform has it) Apple side by side.
void SocialButtons(Column& c, Built& p, bool fromRegistration) {
    Ref<AuthManager> auth(p.auth);
    // The service is created only to learn whether the platform has it; a null result leaves the
    // Apple button out.
    const bool apple = services::AppleSignIn::Create() != nullptr;
    const int n = apple ? 3 : 2;
    constexpr float kGap = 20;
    // Two buttons get (780 - 20) / 2 = 380 units each, three get (780 - 40) / 3, about 246.7.
    const float width = (kRowW - kGap * static_cast<float>(n - 1)) / static_cast<float>(n);
    const float top = c.y;
    struct Provider {
        const char* name;
        const char* key;
        void (AuthManager::*login)(bool);
    };
    // Apple must stay last: the loop stops after two entries when it is absent, and index 2 below
    // is taken to mean Apple.
    const Provider providers[] = {{"Google", "AccountGoogle", &AuthManager::GoogleLogin},
                                  {"Facebook", "AccountFacebook", &AuthManager::FBLogin},
                                  {"Apple", "AccountApple", &AuthManager::AppleLogin}};
    for (int i = 0; i < n; ++i) {
        const Provider& pr = providers[i];
        // Action moves the cursor down after every button. Putting it back first keeps the buttons
        // on one line, and after the loop the cursor has gone down by a single row.
        c.y = top;
        // Copied because the listener outlives the local provider table, so a reference into it
        // would dangle by the time of a click.
        auto login = pr.login;
        engine::Button* b = Action(
            c, pr.name, shell::Say(pr.key), false,
            [auth, login, fromRegistration] {
                if (AuthManager* m = auth.get()) (m->*login)(fromRegistration);
            },
            width);
        GameObject* row = b->transform()->parent()->gameObject();
        // The row is anchored at the top middle, so x is the offset of its centre. Two buttons
        // land at -200 and 200, three at about -266.7, 0 and 266.7.
        engine::RectTransform::Of(row)->setAnchoredPosition(
            {-kRowW / 2 + width / 2 + static_cast<float>(i) * (width + kGap), top});
        p.auth->flowButtons.emplace_back(b);
        if (i == 2) p.auth->appleButtons.emplace_back(row);
    }
}

// Adds an empty page under `card`, which OpenAccountPanel passes as the page holder, not the card
// itself. The object's name is the key for ShowPage and for the heights, so it must be one of the
// page constants.
GameObject* NewPage(Built& p, GameObject* card, const char* name) {
    GameObject* page = Node(name, card);
    Fill(page);
    page->AddComponent<shell::PanelDA>();
    p.pageObjects.emplace_back(page);
    return page;
}

// Builds the sign-in page. Login() is called without arguments, so the boxes and fields have to be
// stored in the AuthManager beforehand; the two links merely switch pages.
void BuildLogin(Built& p, GameObject* card, const Ref<shell::PanelController>& pages) {
    Column c{NewPage(p, card, kLoginPage)};
    AuthManager* a = p.auth;
    Ref<AuthManager> auth(a);
    Title(c, "AccountLoginTitle");
    a->loginErrorBox = Message(c, "AccountLoginHint");
    Input mail =
        InputRow(c, "Email", "AccountEmail", engine::InputField::ContentType::EmailAddress);
    a->loginEmail = mail.frame;
    a->loginEmailField = mail.field;
    Input pass =
        InputRow(c, "Password", "AccountPassword", engine::InputField::ContentType::Password);
    a->loginPass = pass.frame;
    a->loginPassField = pass.field;
    // Takes back 10 of the 22 unit gap, so the link sits closer to the password box it belongs to.
    c.y += 10;
    Link(c, "Forgot", "AccountForgot", [pages] { ShowPage(pages, kForgotPage); });
    a->flowButtons.emplace_back(Action(c, "Login", shell::Say("AccountSignIn"), true, [auth] {
        if (auth) auth->Login();
    }));
    SocialButtons(c, p, false);
    Link(c, "Create", "AccountCreate", [pages] { ShowPage(pages, kRegistrationPage); });
    // Must follow the last row: a row added after this line would not be counted in the card's
    // height. The registration and other builders end the same way.
    p.heights->heights[c.page->name()] = -c.y;
}

// Builds the sign-up page. Both password inputs are handed over as typed; nothing is compared
// here, and the text for a mismatch is given to the AuthManager in OpenAccountPanel.
void BuildRegistration(Built& p, GameObject* card, const Ref<shell::PanelController>& pages) {
    Column c{NewPage(p, card, kRegistrationPage)};
    AuthManager* a = p.auth;
    Ref<AuthManager> auth(a);
    Title(c, "AccountRegTitle");
    a->regErrorBox = Message(c, "AccountRegHint");
    Input mail =
        InputRow(c, "Email", "AccountEmail", engine::InputField::ContentType::EmailAddress);
    a->regEmail = mail.frame;
    a->regEmailField = mail.field;
    Input pass =
        InputRow(c, "Password", "AccountPassword", engine::InputField::ContentType::Password);
    a->regPass = pass.frame;
    a->regPassField = pass.field;
    Input again = InputRow(c, "PasswordAgain", "AccountPasswordAgain",
                           engine::InputField::ContentType::Password);
    a->regPassConfirm = again.frame;
    a->regPassConfirmField = again.field;
    a->flowButtons.emplace_back(Action(c, "Register", shell::Say("AccountRegister"), true, [auth] {
        if (auth) auth->Register();
    }));
    // The flag is passed on to the provider's login call and tells it that the player came from
    // the registration page.
    SocialButtons(c, p, true);
    Link(c, "HaveAccount", "AccountHaveAccount", [pages] { ShowPage(pages, kLoginPage); });
    p.heights->heights[c.page->name()] = -c.y;
}

void BuildForgot(Built& p, GameObject* card, const Ref<shell::PanelController>& pages) {
    Column c{NewPage(p, card, kForgotPage)};
    AuthManager* a = p.auth;
    Ref<AuthManager> auth(a);
    Title(c, "AccountForgotTitle");
    a->forgotErrorBox = Message(c, "AccountForgotHint");
    c.y -= 20;
    Input mail =
        InputRow(c, "Email", "AccountEmail", engine::InputField::ContentType::EmailAddress);
    a->forgotEmail = mail.frame;
    a->forgotEmailField = mail.field;
    c.y -= 20;
    // The click only asks for the code. The move to the code page comes later, through
    // OnSuccessfulMailRequest, so a request that does not succeed does not bring that event.
    a->flowButtons.emplace_back(Action(c, "SendCode", shell::Say("AccountSendCode"), true, [auth] {
        if (auth) auth->SendEmail();
    }));
    // A server without mail gives the code to its operator, who hands it on: the player then
    // comes here with the code and goes on from the e-mail typed above.
    Link(c, "HaveCode", "AccountHaveCode", [pages] { ShowPage(pages, kResetCodePage); });
    Link(c, "Back", "AccountBack", [pages] { ShowPage(pages, kLoginPage); });
    p.heights->heights[c.page->name()] = -c.y;
}

// Builds the page for the four-digit code: four drawn cells with one invisible input over them,
// joined by a ResetPasswordCodeField.
void BuildResetCode(Built& p, GameObject* card, const Ref<shell::PanelController>& pages) {
    Column c{NewPage(p, card, kResetCodePage)};
    AuthManager* a = p.auth;
    Ref<AuthManager> auth(a);
    Title(c, "AccountCodeTitle");
    a->resetErrorBox = Message(c, "AccountCodeHint");
    c.y -= 20;
    GameObject* row = c.Next("Code", 180);
    auto* code = row->AddComponent<accounts::ResetPasswordCodeField>();
    constexpr float kCell = 150, kGap = 36;
    for (int i = 0; i < 4; ++i) {
        GameObject* cell = Node("Cell" + std::to_string(i), row);
        // Cell centres are 186 apart around the middle of the row: -279, -93, 93 and 279. Together
        // they span 4 * 150 + 3 * 36 = 708 of the 780 units.
        Centred(cell, {(static_cast<float>(i) - 1.5f) * (kCell + kGap), 0}, {kCell, 170});
        Themed(Paint(cell, Color::white(), Rounded(28)), ThemeRole::Choice);
        auto* outline = cell->AddComponent<engine::Outline>();
        outline->effectColor = accounts::kErrorColor;
        outline->effectDistance = {4, -4};
        outline->setEnabled(false);
        accounts::ResetPasswordCodeField::Field f;
        engine::Text* value = Label(cell, "", {.size = 84, .style = kBold}, "Text");
        Themed(value, ThemeRole::OnChoice);
        engine::Text* dash =
            Label(cell, "-", {.size = 84, .color = accounts::kNormalColor}, "Dash");
        f.statusManager =
            Ref<AuthorizationUIController>(cell->AddComponent<AuthorizationUIController>());
        f.value = Ref<engine::Text>(value);
        f.defaultText = Ref<engine::Text>(dash);
        // The entry is copied into the list, so its members must be set before this line. The list
        // runs from left to right, like the digits.
        code->fields.push_back(f);
    }
    // The typing goes to one input over the cells; its own text is never drawn.
    GameObject* hiddenGo = Node("CodeInput", row);
    // Made after the cells and as large as the row, so it lies over them and a tap on a cell or
    // between two cells reaches the input.
    Fill(hiddenGo);
    Paint(hiddenGo, Color(0, 0, 0, 0));
    engine::Text* hiddenText =
        Label(hiddenGo, "", {.size = 10, .color = Color(0, 0, 0, 0)}, "Hidden");
    auto* hidden = hiddenGo->AddComponent<accounts::CustomInputField>();
    hidden->textComponent = hiddenText;
    hidden->caretColor = Color(0, 0, 0, 0);
    hidden->setContentType(engine::InputField::ContentType::IntegerNumber);
    // Must match the number of cells built above; a change to one needs the same change to the
    // other.
    hidden->characterLimit = 4;
    code->hiddenInputField = Ref<accounts::CustomInputField>(hidden);
    Ref<accounts::ResetPasswordCodeField> codeRef(code);
    // The new text is not passed on: UpdateText is called on every change and has the input at
    // hand through hiddenInputField.
    hidden->onValueChanged.AddPersistentListener([codeRef](const std::string&) {
        if (codeRef) codeRef->UpdateText();
    });
    a->resetCode = codeRef;
    c.y -= 20;
    Action(c, "Continue", shell::Say("AccountContinue"), true, [auth] {
        if (auth) auth->VerifyCode();
    });
    // Sends nothing by itself: it returns to the page where the e-mail is entered and the code is
    // requested.
    Link(c, "SendAgain", "AccountSendAgain", [pages] { ShowPage(pages, kForgotPage); });
    p.heights->heights[c.page->name()] = -c.y;
}

// Builds the page for the new password. It has no links and so needs no page switcher; the reset
// path arrives here through OnSuccessfulCodeEnter. At 728 deep it gives a card of 784.
void BuildChangePassword(Built& p, GameObject* card) {
    Column c{NewPage(p, card, kChangePasswordPage)};
    AuthManager* a = p.auth;
    Ref<AuthManager> auth(a);
    Title(c, "AccountChangeTitle");
    a->changeErrorBox = Message(c, "AccountChangeHint");
    Input pass =
        InputRow(c, "Password", "AccountNewPassword", engine::InputField::ContentType::Password);
    a->changePass = pass.frame;
    a->changePassField = pass.field;
    Input again = InputRow(c, "PasswordAgain", "AccountPasswordAgain",
                           engine::InputField::ContentType::Password);
    a->changePassConfirm = again.frame;
    a->changePassConfirmField = again.field;
    c.y -= 20;
    a->flowButtons.emplace_back(Action(c, "Save", shell::Say("AccountSave"), true, [auth] {
        if (auth) auth->ChangePass();
    }));
    p.heights->heights[c.page->name()] = -c.y;
}

void BuildDeleteAccount(Built& p, GameObject* card) {
    Column c{NewPage(p, card, kDeleteAccountPage)};
    AuthManager* a = p.auth;
    Ref<AuthManager> auth(a);
    Title(c, "AccountDeleteTitle");
    a->deleteErrorBox = Message(c, "AccountDeleteHint");
    c.y -= 20;
    Input pass =
        InputRow(c, "Password", "AccountDeletePassword", engine::InputField::ContentType::Password);
    a->deletePass = pass.frame;
    a->deletePassField = pass.field;
    c.y -= 20;
    // Deleting takes two steps: this button opens a dialog, and DeleteAccount runs from the
    // dialog's second button. The dialog is not part of the panel, so its action carries its own
    // Ref to the AuthManager.
    a->flowButtons.emplace_back(Action(c, "Delete", shell::Say("AccountDelete"), true, [auth] {
        shell::DialogDef d;
        d.title = shell::DialogText::Key("AccountDeleteConfirmTitle");
        d.message = shell::DialogText::Key("AccountDeleteConfirm");
        // Cancel has no action of its own, so the account and the typed password are left alone.
        d.buttons = {{shell::DialogText::Key("AccountCancel"), {}},
                     {shell::DialogText::Key("AccountDelete"), [auth] {
                          if (auth) auth->DeleteAccount();
                      }}};
        shell::ShowDialog(std::move(d));
    }));
    p.heights->heights[c.page->name()] = -c.y;
}

}  // namespace

accounts::AuthManager* OpenAccountPanel(const std::string& page) {
    const bool signedIn = !Server::ServerProperties::isGuest();
    // A signed-in player gets the delete page whatever was asked for, since no other page is built
    // for them. A guest who asks for the delete page gets sign-in, and any other name is used
    // unchecked.
    const std::string first = signedIn                     ? kDeleteAccountPage
                              : page == kDeleteAccountPage ? kLoginPage
                                                           : page;

    GameObject* canvas = MakeCanvas("AccountPanel", {1080, 1080}, kPanelOrder)->gameObject();
    Ref<GameObject> canvasRef(canvas);
    canvas->AddComponent<shell::ScreenHold>();
    // Dims the screen and takes every tap meant for it.
    Paint(Node("Dim", canvas), Color(0, 0, 0, 0.55f));
    // Made before the card, so it is drawn behind it.
    Fill(canvas->transform()->Find("Dim")->gameObject());
    GameObject* card = Card(canvas, {0, 0}, {kCardW, kCardH});
    ThemeCard(card);

    Built p;
    p.canvas = canvas;
    // Sits on the card because Fit resizes the object it is on, and ShowPage looks for it on the
    // holder's parent.
    p.heights = card->AddComponent<PageHeights>();
    // The switcher wakes once its pages exist and its first page is set.
    GameObject* holder = Node("Pages", card);
    Fill(holder);
    // Must come before the controller is added; on an active object it would wake at once, with no
    // pages and no default name.
    holder->SetActive(false);
    auto* pages = holder->AddComponent<shell::PanelController>();
    pages->defaultName = first;
    p.pages = pages;
    Ref<shell::PanelController> pagesRef(pages);
    // Lives on the canvas and goes with it, so the pointer returned at the end holds good only
    // while the panel is open.
    p.auth = canvas->AddComponent<AuthManager>();
    p.auth->offlineMessage = shell::Say("AccountOffline");
    p.auth->badEmailMessage = shell::Say("AccountBadEmail");
    p.auth->passwordsDifferMessage = shell::Say("AccountPasswordsDiffer");
    p.auth->wrongPasswordMessage = shell::Say("AccountWrongPassword");
    // Just the pages for the player's state are built, so the AuthManager's members for the other
    // state stay unset.
    if (!signedIn) {
        BuildLogin(p, holder, pagesRef);
        BuildRegistration(p, holder, pagesRef);
        BuildForgot(p, holder, pagesRef);
        BuildResetCode(p, holder, pagesRef);
        BuildChangePassword(p, holder);
    } else {
        BuildDeleteAccount(p, holder);
    }

    engine::Button* close = MakeButton("CloseButton", card, "", Color::white(), {}, Rounded(40));
    Place(close->gameObject(), {1, 1}, {1, 1}, {1, 1}, {-28, -28}, {88, 88});
    DressButton(close);
    Themed(Label(close->gameObject(), "\xC3\x97", {.size = 60}), ThemeRole::OnChoice);
    // Shared by the close button, the back key, a successful sign-in and a finished deletion. It
    // is copied into each listener and holds a Ref, so the listeners do not depend on this
    // function's locals.
    auto closePanel = [canvasRef] {
        if (GameObject* c = canvasRef.get()) engine::Destroy(c);
    };
    close->onClick.AddPersistentListener(closePanel);
    canvas->AddComponent<shell::BackKeyPanel>()->onBack = closePanel;

    AuthManager* a = p.auth;
    a->OnSuccessfulAuth.AddPersistentListener(closePanel);
    // A reset goes forward on these two events: a sent mail opens the code page, an accepted code
    // opens the new password page. The three listeners after them let the AuthManager ask for a
    // page directly.
    a->OnSuccessfulMailRequest.AddPersistentListener(
        [pagesRef] { ShowPage(pagesRef, kResetCodePage); });
    a->OnSuccessfulCodeEnter.AddPersistentListener(
        [pagesRef] { ShowPage(pagesRef, kChangePasswordPage); });
    a->LoadLoginPage.AddPersistentListener([pagesRef] { ShowPage(pagesRef, kLoginPage); });
    a->ForgotPassPage.AddPersistentListener([pagesRef] { ShowPage(pagesRef, kForgotPage); });
    a->ResetCodePage.AddPersistentListener([pagesRef] { ShowPage(pagesRef, kResetCodePage); });
    // The notice is a dialog apart from the panel, so it stays up after the canvas that held the
    // delete page is destroyed.
    a->OnAccountDeleted.AddPersistentListener([closePanel] {
        closePanel();
        shell::DialogDef d;
        d.title = shell::DialogText::Key("AccountDeleteTitle");
        d.message = shell::DialogText::Key("AccountDeleted");
        shell::ShowDialog(std::move(d));
    });
    // From here the switcher can wake and show its default page. Anything it needs at that moment
    // has to be set above.
    holder->SetActive(true);
    // The first page is not opened through ShowPage, so the card is fitted here; otherwise it
    // would keep its full 1100 units.
    p.heights->Fit(first);
    return a;
}

void AddAccountButtons(GameObject* slot, content::MoneyManager* money) {
    auto* script = slot->AddComponent<accounts::LogoutScript>();
    Ref<accounts::LogoutScript> scriptRef(script);
    auto button = [&](const char* name, const char* key) {
        engine::Button* b = MakeButton(name, slot, shell::Say(key), kAccent,
                                       {.size = 36, .style = kBold}, Rounded(40));
        // Both buttons get this same place, 300 wide at the slot's left edge and as high as the
        // slot, so they would cover each other if shown together.
        Place(b->gameObject(), {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {300, 0});
        // On the header's ground, like the coins beside them: the label must read on the
        // screen's ground in both looks.
        DressButton(b, ThemeRole::Choice, ThemeRole::OnChoice);
        return b;
    };
    engine::Button* in = button("SignInButton", "AccountSignIn");
    engine::Button* out = button("SignOutButton", "AccountSignOut");
    in->onClick.AddPersistentListener([scriptRef] {
        if (scriptRef) scriptRef->Login();
    });
    out->onClick.AddPersistentListener([scriptRef] {
        if (scriptRef) scriptRef->Logout();
    });
    script->login = Ref<GameObject>(in->gameObject());
    script->logout = Ref<GameObject>(out->gameObject());
    script->moneyManager = Ref<content::MoneyManager>(money);
    // Gives the script the AuthManager of the panel it opens, so it can follow the outcome of the
    // sign-in; the object passed in is not used.
    script->loginPanel = [](GameObject*) { return OpenAccountPanel(kLoginPage); };
    script->OnSignedOutByServer.AddPersistentListener([] {
        shell::DialogDef d;
        d.title = shell::DialogText::Key("AccountSessionEndedTitle");
        d.message = shell::DialogText::Key("AccountSessionEnded");
        shell::ShowDialog(std::move(d));
    });
    // Comes last because the script needs both button objects before it can bring them in line
    // with the sign-in state.
    script->UpdateButtons();
}

}  // namespace scenes
