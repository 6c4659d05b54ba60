/*
 * Parses JSON text under a nesting limit and reads the game's own JSON files through that same
 * parser. ReadStoredJson takes the text from Files::ReadText, passes it to ParseJson, then checks
 * that the result is an object the caller accepts. A missing file is an ordinary outcome and is
 * not logged; whatever else cannot be used is moved aside with one log line.
 */
#include "engine/io/json.h"

#include "engine/core/log.h"
#include "engine/io/files.h"

namespace engine {

std::optional<Json> ParseJson(std::string_view text, std::string* why, int maxDepth) {
    bool tooDeep = false;
    // The callback's depth counts the containers around the value, so a container that starts
    // at depth maxDepth would be level maxDepth + 1. Discarding it keeps the parser from
    // building it; the parser itself keeps its levels on the heap and reads on safely.
    const Json::parser_callback_t limit = [&tooDeep, maxDepth](int depth, Json::parse_event_t event,
                                                               Json&) {
        // The outermost container starts at depth 0, so with maxDepth 64 the deepest one kept
        // starts at depth 63.
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= maxDepth) {
            tooDeep = true;
            return false;
        }
        return !tooDeep;
    };
    Json parsed = Json::parse(text.begin(), text.end(), limit, /*allow_exceptions=*/false);
    // Tested before is_discarded, because dropping only an inner container can leave a document
    // that looks whole but lacks that part.
    if (tooDeep) {
        if (why) *why = "it nests deeper than " + std::to_string(maxDepth) + " levels";
        return std::nullopt;
    }
    if (parsed.is_discarded()) {
        if (why) *why = "it is not valid JSON";
        return std::nullopt;
    }
    return parsed;
}

StoredJson ReadStoredJson(const std::string& path, size_t maxBytes, std::string_view what,
                          const std::function<bool(const Json&)>& accept) {
    StoredJson out;
    Files::TextRead read = Files::ReadText(path, maxBytes);
    if (read.status == Files::TextRead::Status::Missing) return out;

    std::string why = read.error;
    if (read.status == Files::TextRead::Status::Read) {
        std::optional<Json> parsed = ParseJson(read.text, &why);
        if (parsed && !parsed->is_object())
            why = "it does not hold a JSON object";
        else if (parsed && accept && !accept(*parsed))
            why = "it is not laid out as the game writes it";
        else if (parsed) {
            out.status = StoredJson::Status::Read;
            out.value = std::move(*parsed);
            return out;
        }
    }

    // Stays Unusable even when the move works, so the caller can tell this from a first start.
    out.status = StoredJson::Status::Unusable;
    std::string moveError;
    const std::string head = std::string(what) + " " + path + " is unreadable (" + why + ")";
    if (auto aside = Files::KeepAside(path, &moveError))
        Log::Warning(aside->empty() ? head : head + "; kept as " + *aside);
    else
        Log::Error(head + " and could not be moved aside (" + moveError +
                   "); the game will not write over it");
    return out;
}

}  // namespace engine
