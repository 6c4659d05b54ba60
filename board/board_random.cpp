#include "board/board_random.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/log.h"

namespace board {
namespace {

std::optional<int>& pinned() {
    static std::optional<int> seed;
    return seed;
}

// A value that does not parse is reported once and then ignored, so a typo in a test runner's
// environment shows instead of silently playing unpinned.
std::optional<int> fromEnvironment() {
    const char* text = std::getenv("TESSELLAR_CLOCK_SEED");
    if (!text || !*text) return std::nullopt;
    int value = 0;
    const char* end = text + std::strlen(text);
    const auto [p, ec] = std::from_chars(text, end, value);
    if (ec == std::errc() && p == end) return value;
    static bool warned = false;
    if (!warned) {
        warned = true;
        engine::Log::Warning(std::string("TESSELLAR_CLOCK_SEED is not a whole number: \"") + text +
                             "\"; the board seeds from the clock");
    }
    return std::nullopt;
}

}  // namespace

int ClockSeed() {
    if (pinned()) return *pinned();
    if (auto env = fromEnvironment()) return *env;
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<int>(ms % 1000);
}

void PinClockSeed(std::optional<int> seed) {
    pinned() = seed;
}

}  // namespace board
