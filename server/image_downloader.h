#pragma once
// The picture store: <data dir>/Images. A catalogue picture is downloaded once, stored under
// the last segment of its URL, and from then on shown (and played) from that local copy.
//
// A last segment that is not a plain file name (empty, "." or "..", holding a backslash, a
// control character or NUL, a query or fragment, or longer than a file name may be) is
// replaced by the md5 text of the whole URL, so nothing from the network can name a file
// outside the store or one that cannot be opened again.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/routine.h"

namespace engine {
class Texture2D;
}

namespace Server {

class ImageDownloader {
  public:
    // The name the picture of url has in the store.
    static std::string FileNameFor(std::string_view url);
    static bool IsPlainFileName(std::string_view name);
    // <data dir>/Images/<name> and "file://" + that path: what the screens hand to the game
    // through the preference "Path".
    static std::string LocalPicturePath(std::string_view url);
    static std::string LocalPictureUrl(std::string_view url);

    // Told the picture once the download is over: the local copy decoded, or null when neither
    // the network nor the store had one.
    using Show = std::function<void(std::shared_ptr<engine::Texture2D>)>;

    // Downloads url into the store unless it is there, loads the local copy and hands it to
    // show, also when the picture could not be had (the next call tries the download again).
    // The caller starts it and does not wait for it. Filling a panel with it is the UI's part
    // (content::PicturePanel), so the store stays below the UI.
    static engine::Routine ImageDownload(std::string url, Show show);
};

}  // namespace Server
