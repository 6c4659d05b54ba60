#pragma once
// The demo's music: calm tracks composed by our own tool (tools/make_music), carried inside the
// executable, with their author and licence.
#include <ostream>
#include <string_view>

#include "admin.h"

namespace gs {

struct EmbeddedFile {
    std::string_view name;
    std::string_view bytes;
};
// Written at build time from resources/Audio/Tracks (see CMakeLists.txt); an empty name ends it.
extern const EmbeddedFile kDemoTrackFiles[];

void installDemoMusic(Admin& admin, std::ostream& log);

}  // namespace gs
