#pragma once
// The demo's music: calm tracks composed by our own tool (tools/make_music), carried inside the
// executable, with their author and licence.
#include <functional>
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

// False when stopRequested said so between two tracks (see Admin::installDemo).
bool installDemoMusic(Admin& admin, std::ostream& log,
                      const std::function<bool()>& stopRequested = {});

}  // namespace gs
