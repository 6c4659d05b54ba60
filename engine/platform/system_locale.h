#pragma once
// The languages the operating system prefers for the interface, most wanted first, as language
// codes with an optional region ("ja", "de_DE", "pt-BR"). Empty when the system says nothing.
#include <string>
#include <vector>

namespace engine {

std::vector<std::string> PreferredLocales();

}  // namespace engine
