#pragma once
// Calm background tracks composed from a few rules: a chord progression per section, a
// melody built from phrases that repeat and answer each other, a bass, an electric piano, a
// plucked arpeggio and a soft pad, in a small room's reverb. Deterministic: the same track
// always gives the same samples.
#include <string>
#include <vector>

#include "tools/ogg_vorbis.h"

namespace tools {

struct TrackInfo {
    std::string file;   // the served file name, "morning-light.ogg"
    std::string title;  // "Morning Light"
    std::string author;
    std::string license;
};

// The tracks the reference server's demo offers, in the order it lists them.
std::vector<TrackInfo> ComposedTracks();

// 44.1 kHz stereo. It starts from and ends in silence, so it loops without a seam.
PcmBuffer ComposeTrack(size_t index);

}  // namespace tools
