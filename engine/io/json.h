#pragma once
#include <nlohmann/json.hpp>

namespace engine {
// Members keep their insertion order, as the server's answers and the save file are written.
using Json = nlohmann::ordered_json;
}  // namespace engine
