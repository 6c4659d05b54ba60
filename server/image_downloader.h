#pragma once
// The picture store: <data dir>/Images. A catalogue picture is downloaded once, stored under
// the last segment of its URL, and from then on shown (and played) from that local copy.
//
// A last segment that is not a plain file name (empty, "." or "..", holding a backslash, a
// control character or NUL, a query or fragment, or longer than a file name may be) is
// replaced by the md5 text of the whole URL, so nothing from the network can name a file
// outside the store or one that cannot be opened again.
#include <string>
#include <string_view>

#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace engine {
class RawImage;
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

    // Fills a picture panel: downloads url into the store unless it is there, loads the local
    // copy into target, hides the target's child "loading" and makes the button on the target's
    // object interactable (also when the picture could not be had: the next display tries the
    // download again). The caller starts it and does not wait for it.
    static engine::Routine ImageDownload(std::string url, engine::Ref<engine::RawImage> target);
};

}  // namespace Server
