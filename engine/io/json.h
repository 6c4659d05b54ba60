#pragma once
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
// Members keep their insertion order, as the server's answers and the save file are written.
using Json = nlohmann::ordered_json;

// Copying, comparing and writing a document recurse once per level, so text that nests without
// end (100 000 brackets fit in 200 KB) would run the stack out long after it parsed. The game's
// own documents and the server's answers nest four levels at most.
inline constexpr int kJsonMaxDepth = 64;

// Every read of JSON that came from outside (a file, an answer) goes through here. Empty when the
// text is not JSON or nests deeper than maxDepth; *why then says which, for the log.
std::optional<Json> ParseJson(std::string_view text, std::string* why = nullptr,
                              int maxDepth = kJsonMaxDepth);

// A JSON object the game wrote to a file of its own and reads back (preferences, save file,
// caches).
struct StoredJson {
    enum class Status { Read, Missing, Unusable };
    Status status = Status::Missing;
    Json value;  // the object, when Read
};

// Reads path as a JSON object of at most maxBytes that `accept` (when given) takes. Anything
// else found there is kept aside (Files::KeepAside) and logged under `what` ("The save file"),
// so no later write replaces it; the caller starts from its defaults.
StoredJson ReadStoredJson(const std::string& path, size_t maxBytes, std::string_view what,
                          const std::function<bool(const Json&)>& accept = {});

}  // namespace engine
