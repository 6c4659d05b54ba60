#include "demo_music.h"

#include <string>
#include <string_view>

namespace gs {

namespace {

// In the order the demo lists them. The files carry the same author and licence in their Vorbis
// comments (make_music writes both from one table).
struct DemoTrack {
    const char* file;
    const char* author;
    const char* license;
};
constexpr DemoTrack kTracks[] = {
    {"morning-light.ogg", "Tessellar", "CC0-1.0"},
    {"river-stones.ogg", "Tessellar", "CC0-1.0"},
    {"evening-lanterns.ogg", "Tessellar", "CC0-1.0"},
};

std::string_view bytesOf(std::string_view file) {
    for (const EmbeddedFile* f = kDemoTrackFiles; !f->name.empty(); ++f)
        if (f->name == file) return f->bytes;
    return {};
}

}  // namespace

bool installDemoMusic(Admin& admin, std::ostream& log, const std::function<bool()>& stopRequested) {
    int added = 0;
    for (const DemoTrack& t : kTracks) {
        if (stopRequested && stopRequested()) return false;
        const std::string_view bytes = bytesOf(t.file);
        if (bytes.empty()) {
            // The build embeds every file it finds; a missing one is a build fault, said aloud.
            log << "demo music: " << t.file << " is not in this build, skipped\n";
            continue;
        }
        admin.addTrack(t.file, std::string(bytes), t.author, t.license);
        ++added;
    }
    log << "demo music: " << added << " tracks\n";
    return true;
}

}  // namespace gs
