#pragma once
// Signing out on this device, and telling an answer that says the server no longer knows the
// stored token (signed out elsewhere, revoked, password changed, account deleted).
#include <string>

#include "engine/io/json.h"

namespace accounts {

// The player becomes a guest: the token is deleted, the answers cached for the account stop
// counting as up to date, and the balance shown is the guest's at once (the content cache's,
// which the account never touched). The save file and the content cache stay as they are.
void SignOutLocally();

// True for the answers the reference server gives a token it does not know: "setTokenGlobal"
// "unknown token", and "token_is_incorrect" from "logout" and "deleteAccount".
bool SaysTokenUnknown(const engine::Json& resp);

}  // namespace accounts
