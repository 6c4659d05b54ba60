#pragma once
// Hands an address to the system, which opens it in the player's browser or mail program. No
// check happens here: the caller decides which addresses may leave the game.
#include <string>

namespace engine {

// False (and *error) when the system has no program for it or could not start one.
bool OpenUrlInSystem(const std::string& url, std::string* error = nullptr);

}  // namespace engine
