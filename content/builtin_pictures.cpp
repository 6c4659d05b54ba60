/*
 * Maps any index onto a fixed table of pattern and seed pairs and draws the picture from its pair,
 * in memory for a thumbnail or as a PNG file on first use. The pair also gives the file name, so a
 * file made earlier is found again without a stored list. BuiltinPictureUrl builds on
 * EnsureBuiltinPicture, and a failure comes back as an empty string, with the reason in *error if
 * the caller passed one.
 */
#include "content/builtin_pictures.h"

#include <cstdint>
#include <filesystem>
#include <iterator>

#include "content/demo_pictures.h"
#include "engine/core/log.h"
#include "engine/io/files.h"

namespace content {

namespace {

// Large enough for 294 pieces of a readable size, small enough to make in well under a second.
constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

struct Entry {
    DemoPattern pattern;
    uint32_t seed;
};
// A changed pattern or seed changes the file name too, so a new file is made and the old one stays
// on disk.
constexpr Entry kPictures[] = {
    {DemoPattern::Mixed, 11},
    {DemoPattern::Shapes, 12},
    {DemoPattern::Noise, 13},
    {DemoPattern::Mixed, 14},
};

const Entry& entry(unsigned index) {
    // With four entries, index 5 gives entry 1.
    return kPictures[index % std::size(kPictures)];
}

std::string nameOf(const Entry& e) {
    return "demo_" + DemoPatternName(e.pattern) + "_" + std::to_string(e.seed);
}

}  // namespace

int BuiltinPictureCount() {
    return static_cast<int>(std::size(kPictures));
}

std::string BuiltinPictureDir() {
    return engine::Files::persistentDataPath() + "/DemoPictures";
}

std::shared_ptr<engine::Texture2D> BuiltinPictureThumbnail(unsigned index, int width, int height) {
    const Entry& e = entry(index);
    return MakeDemoPicture(width, height, e.pattern, e.seed, nameOf(e));
}

std::string EnsureBuiltinPicture(unsigned index, std::string* error) {
    const std::string dir = BuiltinPictureDir();
    if (!engine::Files::CreateDirectory(dir)) {
        if (error) *error = "cannot create the folder " + dir;
        return {};
    }
    const Entry& e = entry(index);
    const std::string name = nameOf(e);
    const std::string path = dir + "/" + name + ".png";
    // An existing file is used without a look at its contents.
    if (!engine::Files::Exists(path)) {
        auto picture = MakeDemoPicture(kWidth, kHeight, e.pattern, e.seed, name);
        if (!engine::Files::WriteAllBytes(path, picture->EncodeToPNG())) {
            if (error) *error = "cannot write the demo picture " + path;
            return {};
        }
        engine::Log::Info("Demo picture written: " + path);
    }
    return path;
}

std::string BuiltinPictureUrl(unsigned index, std::string* error) {
    const std::string path = EnsureBuiltinPicture(index, error);
    if (path.empty()) return {};
    std::error_code ec;
    // This overload reports a failure through ec where the other would throw.
    const std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (ec) {
        if (error) *error = "cannot find the demo picture " + path;
        return {};
    }
    return "file://" + abs.lexically_normal().string();
}

}  // namespace content
