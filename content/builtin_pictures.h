#pragma once
// The game's built-in pictures: a few demo pictures with fixed patterns and seeds, playable with
// no download. Their files are made on first use and kept in the data directory, so a game of
// one resumes like any other picture's.
#include <memory>
#include <string>

#include "engine/render/texture2d.h"

namespace content {

int BuiltinPictureCount();

// The folder of the picture files in the data directory.
std::string BuiltinPictureDir();

// A small copy of picture `index` (taken modulo their number) drawn at `width` x `height`
// pixels, for a thumbnail: the patterns scale with the size, so it shows the same picture.
std::shared_ptr<engine::Texture2D> BuiltinPictureThumbnail(unsigned index, int width, int height);

// The file of picture `index` (taken modulo their number), written when it is not there yet;
// its path, or empty with the reason in *error when it cannot be written.
std::string EnsureBuiltinPicture(unsigned index, std::string* error);
// The same as the "file://" URL the preference "Path" holds.
std::string BuiltinPictureUrl(unsigned index, std::string* error);

}  // namespace content
