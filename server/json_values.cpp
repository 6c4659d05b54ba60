/*
 * Converts loosely typed JSON to an int, a text or an object, giving nullopt for what does not
 * fit, so callers can skip a bad entry. ReadString passes non-strings through ReadInt, so both
 * apply the same range and whole-number rules.
 */
#include "server/json_values.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Server {

std::optional<int> ReadInt(const engine::Json& value) {
    constexpr long long kMin = std::numeric_limits<int>::min();
    constexpr long long kMax = std::numeric_limits<int>::max();
    // Tested first because is_number_integer is also true for unsigned values, and a huge one
    // would wrap in long long.
    if (value.is_number_unsigned()) {
        const auto v = value.get<unsigned long long>();
        if (v > static_cast<unsigned long long>(kMax)) return std::nullopt;
        return static_cast<int>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<long long>();
        if (v < kMin || v > kMax) return std::nullopt;
        return static_cast<int>(v);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Checked before the cast, which is undefined out of range: 2147483647.0 passes,
        // 2147483648.0 does not.
        if (!std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(kMin) ||
            d > static_cast<double>(kMax))
            return std::nullopt;
        return static_cast<int>(d);
    }
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        int out = 0;
        const char* end = s.data() + s.size();
        auto [ptr, ec] = std::from_chars(s.data(), end, out);
        // from_chars stops at the first character it cannot use, so "12abc" and "12.0" leave ptr
        // short of end.
        if (ec != std::errc() || ptr != end || s.empty()) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

std::optional<std::string> ReadString(const engine::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (auto i = ReadInt(value); i && !value.is_string()) return std::to_string(*i);
    return std::nullopt;
}

std::optional<engine::Json> ParseObject(const std::string& text) {
    std::optional<engine::Json> parsed = engine::ParseJson(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

}  // namespace Server
