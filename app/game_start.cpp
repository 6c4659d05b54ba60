#include "app/game_start.h"

#include <filesystem>
#include <iterator>
#include <system_error>

#include "content/demo_pictures.h"
#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "gameplay/runtime_generation.h"
#include "gameplay/save_controller.h"

namespace app {

namespace {

// Large enough for 294 pieces of a readable size, small enough to make in well under a second.
constexpr int kDemoWidth = 1600;
constexpr int kDemoHeight = 1200;

struct DemoEntry {
    content::DemoPattern pattern;
    uint32_t seed;
};
constexpr DemoEntry kDemos[] = {
    {content::DemoPattern::Mixed, 11},
    {content::DemoPattern::Shapes, 12},
    {content::DemoPattern::Noise, 13},
    {content::DemoPattern::Mixed, 14},
};

}  // namespace

std::string PictureUrlOf(const std::string& file, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path abs = fs::absolute(fs::path(file), ec);
    if (ec || !fs::is_regular_file(abs, ec)) {
        if (error) *error = "there is no picture file at " + file;
        return {};
    }
    if (!engine::Files::ReadAllBytes(abs.string())) {
        if (error) *error = "the picture file " + file + " cannot be read";
        return {};
    }
    return "file://" + abs.lexically_normal().string();
}

std::string DemoPictureDir() {
    return engine::Files::persistentDataPath() + "/DemoPictures";
}

std::string EnsureDemoPicture(unsigned choice, std::string* error) {
    const std::string dir = DemoPictureDir();
    if (!engine::Files::CreateDirectory(dir)) {
        if (error) *error = "cannot create the folder " + dir;
        return {};
    }
    const DemoEntry& d = kDemos[choice % std::size(kDemos)];
    const std::string name =
        "demo_" + content::DemoPatternName(d.pattern) + "_" + std::to_string(d.seed);
    const std::string path = dir + "/" + name + ".png";
    if (!engine::Files::Exists(path)) {
        auto picture = content::MakeDemoPicture(kDemoWidth, kDemoHeight, d.pattern, d.seed, name);
        if (!engine::Files::WriteAllBytes(path, picture->EncodeToPNG())) {
            if (error) *error = "cannot write the demo picture " + path;
            return {};
        }
        engine::Log::Info("Demo picture written: " + path);
    }
    return path;
}

std::optional<UnfinishedGame> LastUnfinishedGame() {
    const engine::Json saves = gameplay::SaveController::ReadDocument()["saves"];
    for (auto it = saves.rbegin(); it != saves.rend(); ++it) {
        const engine::Json& e = *it;
        const auto progress = e.find("game_progress");
        if (progress != e.end() && progress->is_number() && progress->get<double>() >= 100)
            continue;
        const auto path = e.find("img_path");
        if (path == e.end() || !path->is_string()) continue;
        const std::string url = path->get<std::string>();
        // A picture that is gone or damaged would open on the failure panel at every start,
        // hiding the older games and the demo pictures behind it. A web picture is only known
        // once it is fetched.
        if (!gameplay::RuntimeGeneration::PictureProblem(url).empty()) continue;
        return UnfinishedGame{url, e["name"].get<std::string>()};
    }
    return std::nullopt;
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
    const std::string url = PictureUrlOf(file, error);
    if (url.empty()) return false;
    engine::Prefs::SetString("Path", url);
    return true;
}

}  // namespace app
