/*
 * Maps a picture URL to a file in the image directory, fetches that file when it is missing, and
 * loads the picture from disk. The path helpers and the download routine share FileNameFor, so the
 * path handed to others is the one the routine fills. A failed download is only logged; the local
 * load that follows decides what the callback receives.
 */
#include "server/image_downloader.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/md5.h"
#include "engine/io/files.h"
#include "engine/io/web_request.h"
#include "engine/render/texture2d.h"

namespace Server {
namespace {

constexpr size_t kMaxFileNameBytes = 255;

// A URL ending in a slash gives an empty segment and a query stays attached ("a.png?v=2");
// IsPlainFileName turns both down.
std::string_view lastSegment(std::string_view url) {
    const size_t slash = url.rfind('/');
    return slash == std::string_view::npos ? url : url.substr(slash + 1);
}

std::string imagesDir() {
    return engine::Files::persistentDataPath() + "/Images";
}

// Why the request brought no usable body, or empty when it did.
std::string failureOf(const engine::WebRequest& req) {
    const bool httpError = req.responseCode() >= 400;
    if (req.result() == engine::WebResult::Success && !httpError) return {};
    if (!req.error().empty()) return req.error();
    if (httpError) return "HTTP error " + std::to_string(req.responseCode());
    return "Download failed";
}

}  // namespace

bool ImageDownloader::IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxFileNameBytes)
        return false;
    // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is signed,
    // and the test against 0x20 would reject them as control characters.
    return std::none_of(name.begin(), name.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c < 0x20 || c == 0x7F || ch == '/' || ch == '\\' || ch == '?' || ch == '#';
    });
}

std::string ImageDownloader::FileNameFor(std::string_view url) {
    const std::string_view segment = lastSegment(url);
    if (IsPlainFileName(segment)) return std::string(segment);
    return engine::Md5Text(url);
}

std::string ImageDownloader::LocalPicturePath(std::string_view url) {
    return imagesDir() + "/" + FileNameFor(url);
}

std::string ImageDownloader::LocalPictureUrl(std::string_view url) {
    return "file://" + LocalPicturePath(url);
}

// Both parameters are taken by value: the coroutine frame must own them, since the caller goes on
// while the routine is suspended.
engine::Routine ImageDownloader::ImageDownload(std::string url, Show show) {
    const std::string fileName = FileNameFor(url);
    if (fileName != lastSegment(url))
        engine::Log::Warning("The picture " + url + " is stored as " + fileName +
                             ": its last segment is not a plain file name");
    const std::string localPath = imagesDir() + "/" + fileName;
    if (!engine::Files::DirectoryExists(imagesDir())) engine::Files::CreateDirectory(imagesDir());

    if (!engine::Files::Exists(localPath)) {
        // As a texture: its body limit is the picture's, and it is decoded before it is kept.
        auto download = engine::WebRequest::GetTexture(url);
        download->Send();
        co_await *download;
        if (download->result() == engine::WebResult::DataProcessingError) {
            // Stored, it would stand in for the picture for good: the store never replaces.
            engine::Log::Error("The download of " + url + " is not a picture; not stored");
        } else if (const std::string why = failureOf(*download); !why.empty()) {
            engine::Log::Error(why);
        } else if (!engine::Files::WriteAllBytes(localPath, download->bytes())) {
            engine::Log::Error("Could not write the picture " + localPath);
        }
    }

    // Reached after a failed download too; with no file there, the load fails and show gets null.
    auto load = engine::WebRequest::GetTexture("file://" + localPath);
    load->Send();
    co_await *load;

    const bool loaded = load->result() == engine::WebResult::Success && load->texture();
    // Calling an empty std::function would throw, so a caller may pass none just to fill the
    // store.
    if (show) show(loaded ? load->texture() : nullptr);
}

}  // namespace Server
