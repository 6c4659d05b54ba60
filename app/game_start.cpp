#include "app/game_start.h"

#include <filesystem>
#include <iterator>
#include <system_error>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/prefs.h"
#include "tools/demo_pictures.h"

namespace app {

namespace {

// Large enough for 294 pieces of a readable size, small enough to make in well under a second.
constexpr int kDemoWidth = 1600;
constexpr int kDemoHeight = 1200;

struct DemoEntry {
    tools::DemoPattern pattern;
    uint32_t seed;
};
constexpr DemoEntry kDemos[] = {
    {tools::DemoPattern::Mixed, 11},
    {tools::DemoPattern::Shapes, 12},
    {tools::DemoPattern::Noise, 13},
    {tools::DemoPattern::Mixed, 14},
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
        "demo_" + tools::DemoPatternName(d.pattern) + "_" + std::to_string(d.seed);
    const std::string path = dir + "/" + name + ".png";
    if (!engine::Files::Exists(path)) {
        auto picture = tools::MakeDemoPicture(kDemoWidth, kDemoHeight, d.pattern, d.seed, name);
        if (!engine::Files::WriteAllBytes(path, picture->EncodeToPNG())) {
            if (error) *error = "cannot write the demo picture " + path;
            return {};
        }
        engine::Log::Info("Demo picture written: " + path);
    }
    return path;
}

bool PreparePicture(const std::string& pictureFile, unsigned choice, std::string* error) {
    std::string file = pictureFile;
    if (file.empty()) {
        file = EnsureDemoPicture(choice, error);
        if (file.empty()) return false;
    }
    const std::string url = PictureUrlOf(file, error);
    if (url.empty()) return false;
    engine::Prefs::SetString("Path", url);
    return true;
}

}  // namespace app
