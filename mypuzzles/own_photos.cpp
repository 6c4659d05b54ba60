#include "mypuzzles/own_photos.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "engine/core/log.h"
#include "engine/io/files.h"

namespace mypuzzles {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kFileScheme = "file://";

// The file a picture URL names, resolved as far as the disk allows; nullopt for what is not a
// file URL with an absolute path.
std::optional<fs::path> Resolved(const std::string& url) {
    if (url.rfind(kFileScheme, 0) != 0) return std::nullopt;
    const fs::path file(url.substr(kFileScheme.size()));
    if (!file.is_absolute()) return std::nullopt;
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(file, ec);
    if (ec) return std::nullopt;
    return resolved;
}

}  // namespace

std::string PhotosDirectory() {
    return engine::Files::persistentDataPath() + "/Photos";
}

std::optional<std::string> OwnPhotoFile(const std::string& url) {
    const std::optional<fs::path> file = Resolved(url);
    if (!file) return std::nullopt;
    std::error_code ec;
    const fs::path dir = fs::weakly_canonical(fs::path(PhotosDirectory()), ec);
    if (ec || file->parent_path() != dir || !file->has_filename()) return std::nullopt;
    return file->string();
}

std::vector<std::string> DeleteUnusedPhotos(const std::vector<std::string>& urls,
                                            const engine::Json& saves) {
    std::set<std::string> used;
    if (saves.is_array())
        for (const engine::Json& e : saves) {
            if (!e.is_object()) continue;
            const auto it = e.find("img_path");
            if (it == e.end() || !it->is_string()) continue;
            // Any spelling of the same file keeps it, not only the one it was saved under.
            if (const auto f = Resolved(it->get<std::string>())) used.insert(f->string());
        }
    std::vector<std::string> deleted;
    for (const std::string& url : urls) {
        const std::optional<std::string> file = OwnPhotoFile(url);
        if (!file || used.count(*file) || !engine::Files::Exists(*file)) continue;
        if (engine::Files::Delete(*file))
            deleted.push_back(*file);
        else
            engine::Log::Warning("Could not delete the photo " + *file);
    }
    return deleted;
}

}  // namespace mypuzzles
