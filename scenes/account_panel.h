#pragma once
// The account panel over the current screen (sign in, registration, forgotten password, the
// code, a new password, deleting the account), the menu's account buttons that open it, and
// the settings' "Delete account" entry.
#include <string>

namespace accounts {
class AuthManager;
}
namespace content {
class MoneyManager;
}
namespace engine {
class GameObject;
}

namespace scenes {

// The pages, by the names the page switcher shows them by.
inline constexpr const char* kLoginPage = "Login";
inline constexpr const char* kRegistrationPage = "Registration";
inline constexpr const char* kForgotPage = "ForgotPassword";
inline constexpr const char* kResetCodePage = "ResetCode";
inline constexpr const char* kChangePasswordPage = "ChangePassword";
inline constexpr const char* kDeleteAccountPage = "DeleteAccount";

// Opens the panel on `page` in a canvas of its own over the screen. A signed-in player gets only
// the delete page; a guest every page but that one.
accounts::AuthManager* OpenAccountPanel(const std::string& page = kLoginPage);

// The sign-in and sign-out buttons in `slot` (the menu's header); `money` is the menu's coin
// manager, whose label follows the balance through sign-in and sign-out.
void AddAccountButtons(engine::GameObject* slot, content::MoneyManager* money);

}  // namespace scenes
