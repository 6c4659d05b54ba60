/*
 * Turns one raw entry of the save file into the values a list shows, and play time into text.
 * ReadEntry checks the presence and type of each member before converting it, so a damaged entry
 * yields nullopt.
 */
#include "mypuzzles/saved_entry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace mypuzzles {
namespace {

// The result points into e and is valid only as long as e is unchanged.
const engine::Json* Member(const engine::Json& e, const char* key) {
    const auto it = e.find(key);
    return it == e.end() ? nullptr : &*it;
}

}  // namespace

std::string FormatPlayTime(double seconds) {
    // Written as a negation so that NaN becomes 0 as well as negative times.
    if (!(seconds > 0)) seconds = 0;
    // Past this the hours would not fit the integer; no game is played that long.
    constexpr double kMax = 1e15;
    // Rounded before it is split, so 59.6 shows as 00:01:00 and not with 60 seconds; 3725 gives
    // 01:02:05. Hours are not wrapped: 360000 gives 100:00:00.
    const auto s = static_cast<int64_t>(std::nearbyint(std::min(seconds, kMax)));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>((s / 60) % 60), static_cast<long long>(s % 60));
    return buf;
}

std::optional<ListedPuzzle> ReadEntry(const engine::Json& e, Role role) {
    if (!e.is_object()) return std::nullopt;
    const engine::Json* name = Member(e, "name");
    const engine::Json* path = Member(e, "img_path");
    const engine::Json* pieces = Member(e, "pieces");
    const engine::Json* progress = Member(e, "game_progress");
    if (!name || !name->is_string() || !path || !path->is_string() || !pieces ||
        !pieces->is_number() || !progress || !progress->is_number())
        return std::nullopt;
    ListedPuzzle p;
    p.name = name->get<std::string>();
    p.imgPath = path->get<std::string>();
    // Truncated as the save truncates; a value no game writes is held to the integer's range.
    const auto whole = [](const engine::Json& v) -> int64_t {
        // Stored integers pass unchanged; only fractional numbers are clamped and cut, so 99.9
        // gives 99 and 1e300 gives 2147483647.
        if (v.is_number_integer()) return v.get<int64_t>();
        const double d = v.get<double>();
        constexpr auto lo = static_cast<double>(std::numeric_limits<int32_t>::min());
        constexpr auto hi = static_cast<double>(std::numeric_limits<int32_t>::max());
        return static_cast<int64_t>(std::trunc(std::clamp(d, lo, hi)));
    };
    p.pieces = whole(*pieces);
    p.progress = whole(*progress);
    // Only the finished list shows a time, so an unfinished entry is accepted without these two
    // members.
    if (role == Role::Finished) {
        const engine::Json* time = Member(e, "time");
        const engine::Json* timer = Member(e, "timer_enabled");
        if (!time || !time->is_number() || !timer || !timer->is_boolean()) return std::nullopt;
        p.time = time->get<double>();
        p.timerEnabled = timer->get<bool>();
    }
    return p;
}

}  // namespace mypuzzles
