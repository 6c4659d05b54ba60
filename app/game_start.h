#pragma once
// Which picture the game scene opens with: a picture file given on the command line, or one of
// the demo pictures, which are made on first use and kept in the data directory.
#include <string>

namespace app {

// The picture file as the "file://" URL of its absolute path, the form "Path" holds. Empty, with
// the reason in *error, when there is no readable file there.
std::string PictureUrlOf(const std::string& file, std::string* error);

// The demo pictures' folder in the data directory.
std::string DemoPictureDir();

// The demo picture number `choice` (taken modulo their number), written into DemoPictureDir()
// when it is not there yet; its path, or empty with *error when it cannot be written.
std::string EnsureDemoPicture(unsigned choice, std::string* error);

// Stores "Path" for the game scene: the URL of `pictureFile` when given, else of a demo picture
// chosen by `choice` (taken modulo their number). False, with *error, when neither is possible.
bool PreparePicture(const std::string& pictureFile, unsigned choice, std::string* error);

}  // namespace app
