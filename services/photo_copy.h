#pragma once
// The game's own copy of a photo the player brings in (picked, dropped or taken). Everything
// that edits a photo afterwards (the turn and the crop write over their picture) works on this
// copy in <data dir>/Photos/, so the player's own file is only ever read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {
class Texture2D;
}

namespace services {

// The EXIF orientation (1..8) of JPEG bytes; 1 (as stored) when there is none or it cannot be
// read. Only the first IFD of the APP1 "Exif" segment is looked at, as cameras write it there.
int JpegExifOrientation(const uint8_t* bytes, size_t size);

// The picture as it should be seen for an EXIF orientation: 2 mirrored, 3 half-turned, 4 flipped,
// 5 transposed, 6 turned clockwise, 7 transversed, 8 turned counter-clockwise; anything else is
// returned as it is.
std::shared_ptr<engine::Texture2D> Upright(const std::shared_ptr<engine::Texture2D>& picture,
                                           int orientation);

struct PhotoCopy {
    std::string path;   // the copy, a full path; empty on failure
    std::string error;  // why there is no copy
    explicit operator bool() const { return !path.empty(); }
};

// <data dir>/Photos
std::string PhotosFolder();

// Decodes `source` (PNG or JPEG), turns it upright, shrinks it so its longer side is at most
// `maxSize` pixels, and writes it as a PNG named after `name` (characters other than letters,
// digits, '-', '_' and '.' become '_'; a number is added when the name is taken) into
// PhotosFolder(). A file that does not decode gives an error and writes nothing.
PhotoCopy CopyPhoto(const std::string& source, const std::string& name, int maxSize = 1024);

}  // namespace services
