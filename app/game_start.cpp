/*
 * Settles which picture the game scene opens with and leaves the answer in the preferences "Path"
 * and "StartGame". A given file and a demo picture both pass through PictureUrlOf, while an
 * unfinished game's stored path is used as it stands. Failure travels up as an empty string, with
 * the reason in the caller's error text.
 */
#include "app/game_start.h"

#include <filesystem>
#include <system_error>

#include "content/builtin_pictures.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"

namespace app {

std::string PictureUrlOf(const std::string& file, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path abs = fs::absolute(fs::path(file), ec);
    if (ec || !fs::is_regular_file(abs, ec)) {
        if (error) *error = "there is no picture file at " + file;
        return {};
    }
    // Reads the whole file only to prove it can be opened; the bytes are dropped.
    if (!engine::Files::ReadAllBytes(abs.string())) {
        if (error) *error = "the picture file " + file + " cannot be read";
        return {};
    }
    return "file://" + abs.lexically_normal().string();
}

std::string DemoPictureDir() {
    return content::BuiltinPictureDir();
}

std::string EnsureDemoPicture(unsigned choice, std::string* error) {
    return content::EnsureBuiltinPicture(choice, error);
}

std::optional<UnfinishedGame> LastUnfinishedGame() {
    return gameplay::LastUnfinishedGame();
}

bool PreparePicture(const std::string& pictureFile, unsigned choice, std::string* error) {
    // A key left by a run that ended before the scene used it would resume that game instead.
    engine::Prefs::DeleteKey("StartGame");
    std::string file = pictureFile;
    if (file.empty()) {
        if (auto resume = LastUnfinishedGame()) {
            engine::Log::Info("Resuming the unfinished game " + resume->name);
            engine::Prefs::SetString("Path", resume->path);
            engine::Prefs::SetString("StartGame", resume->name);
            return true;
        }
        file = EnsureDemoPicture(choice, error);
        if (file.empty()) return false;
    }
    // On failure "Path" keeps its earlier value, though "StartGame" is already gone.
    const std::string url = PictureUrlOf(file, error);
    if (url.empty()) return false;
    engine::Prefs::SetString("Path", url);
    return true;
}

}  // namespace app
