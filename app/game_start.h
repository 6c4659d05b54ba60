#pragma once
// Which picture the game scene opens with: a picture file given on the command line, the game
// the player left unfinished, or one of the demo pictures, which are made on first use and kept
// in the data directory.
#include <optional>
#include <string>

#include "gameplay/unfinished_game.h"

namespace app {

// The picture file as the "file://" URL of its absolute path, the form "Path" holds. Empty, with
// the reason in *error, when there is no readable file there.
std::string PictureUrlOf(const std::string& file, std::string* error);

// The demo pictures' folder in the data directory.
std::string DemoPictureDir();

// The demo picture number `choice` (taken modulo their number), written into DemoPictureDir()
// when it is not there yet; its path, or empty with *error when it cannot be written.
std::string EnsureDemoPicture(unsigned choice, std::string* error);

// A game left unfinished in the save file: its picture's location and its entry's name.
using UnfinishedGame = gameplay::UnfinishedGame;
// The most recently saved game that is not finished and whose picture can still be played.
std::optional<UnfinishedGame> LastUnfinishedGame();

// Stores "Path" for the game scene: the URL of `pictureFile` when given; else the last
// unfinished game, resumed ("StartGame" names it); else a demo picture chosen by `choice` (taken
// modulo their number). False, with *error, when none is possible.
bool PreparePicture(const std::string& pictureFile, unsigned choice, std::string* error);

}  // namespace app
