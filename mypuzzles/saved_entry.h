#pragma once
// What My puzzles reads of one saved game, and how it writes the play time. The entry comes
// from a file on the device, so nothing here trusts its members' presence or types.
#include <cstdint>
#include <optional>
#include <string>

#include "content/catalogue.h"
#include "engine/io/json.h"

namespace mypuzzles {

using content::Role;

// Seconds of play as HH:MM:SS: rounded to the nearest second with halves to the even one (59.5
// and 60.5 both read 00:01:00), at least two digits each, so 100 hours read 100:00:00. A time
// below zero reads as zero.
std::string FormatPlayTime(double seconds);

// What one entry of the save file shows; nullopt when a member the list reads is missing or
// has the wrong type.
struct ListedPuzzle {
    std::string name;
    std::string imgPath;
    int64_t pieces = 0;
    int64_t progress = 0;
    double time = 0;
    bool timerEnabled = true;
};
std::optional<ListedPuzzle> ReadEntry(const engine::Json& entry, Role role);

}  // namespace mypuzzles
