#pragma once
// Lenient readers for values that come from the server or from files: a number the writer may
// have stored as 12, 12.0 or "12" reads as 12; anything else reads as absent.
#include <optional>
#include <string>

#include "engine/io/json.h"

namespace Server {

// An integer that fits an int: integral numbers, and strings holding only a decimal integer.
std::optional<int> ReadInt(const engine::Json& value);
// A string, or the decimal text of an integer (ids arrive either way).
std::optional<std::string> ReadString(const engine::Json& value);
// Parses text as a JSON object; absent when it does not parse, nests too deep or is not an
// object.
std::optional<engine::Json> ParseObject(const std::string& text);

}  // namespace Server
