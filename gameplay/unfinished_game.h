#pragma once
// The game a player left unfinished, for a "continue" entry and for the game's own start.
#include <optional>
#include <string>

namespace gameplay {

// A saved game that is not finished: its picture's location and its entry's name.
struct UnfinishedGame {
    std::string path;
    std::string name;
};

// The most recently saved game that is not finished and whose picture can still be played (a
// "file://" picture that is gone, damaged or too small cannot); nullopt when there is none.
std::optional<UnfinishedGame> LastUnfinishedGame();

}  // namespace gameplay
