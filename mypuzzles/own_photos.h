#pragma once
// The player's own photos: copies kept in <data dir>/Photos/ for the games made from them. A
// copy goes once no saved game uses it; nothing outside that folder is ever deleted, whatever a
// save file's "img_path" says.
#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.h"

namespace mypuzzles {

// <data dir>/Photos
std::string PhotosDirectory();

// The file a "file://" picture URL names when it is a file directly in the photos folder
// (after resolving "..", "." and links); nullopt for anything else.
std::optional<std::string> OwnPhotoFile(const std::string& url);

// Deletes each photo of `urls` that is an own photo no entry of `saves` still uses. Returns
// the files deleted.
std::vector<std::string> DeleteUnusedPhotos(const std::vector<std::string>& urls,
                                            const engine::Json& saves);

}  // namespace mypuzzles
