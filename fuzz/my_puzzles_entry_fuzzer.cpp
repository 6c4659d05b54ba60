// A saved game as My puzzles reads it: any JSON value in an entry's place, and any picture
// location in its "img_path" (the photo clean-up must never name a file outside Photos/).
#include <string>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "fuzz_support.h"
#include "mypuzzles/own_photos.h"
#include "mypuzzles/saved_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::DataDir();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const engine::Json entry = engine::Json::parse(text, nullptr, false);
    for (const auto role : {mypuzzles::Role::Finished, mypuzzles::Role::Unfinished}) {
        const auto listed = mypuzzles::ReadEntry(entry, role);
        if (!listed) continue;
        const std::string time = mypuzzles::FormatPlayTime(listed->time);
        FUZZ_CHECK(time.size() >= 8 && time[time.size() - 3] == ':' &&
                   time[time.size() - 6] == ':');
        if (const auto file = mypuzzles::OwnPhotoFile(listed->imgPath)) {
            const std::string dir = mypuzzles::PhotosDirectory() + "/";
            FUZZ_CHECK(file->rfind(dir, 0) == 0 &&
                       file->find('/', dir.size()) == std::string::npos);
        }
    }
    // The raw text as a location too: the check must hold for any string.
    if (const auto file = mypuzzles::OwnPhotoFile(text)) {
        const std::string dir = mypuzzles::PhotosDirectory() + "/";
        FUZZ_CHECK(file->rfind(dir, 0) == 0 && file->find('/', dir.size()) == std::string::npos);
    }
    return 0;
}
