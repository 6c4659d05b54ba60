// Composes the background tracks the reference server's demo offers and writes them as Ogg
// Vorbis into the resources (Audio/Tracks/<file>), where the server's build picks them up.
// Their title, author and licence go into the files' Vorbis comments as well.
// Usage: make_music [resource directory]   (default: the source tree's resources/)
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "tools/music_composer.h"
#include "tools/ogg_vorbis.h"

int main(int argc, char** argv) {
    const std::filesystem::path root = argc > 1 ? argv[1] : TESSELLAR_RESOURCE_DIR;
    const auto tracks = tools::ComposedTracks();
    bool ok = true;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const tools::PcmBuffer pcm = tools::ComposeTrack(i);
        const auto t1 = std::chrono::steady_clock::now();
        // Quality 0.3 ("q3"): calm, sparse music stays clean there and the files stay small.
        const auto bytes = tools::EncodeOggVorbis(pcm, 0.3f,
                                                  {{"TITLE", tracks[i].title},
                                                   {"ARTIST", tracks[i].author},
                                                   {"LICENSE", tracks[i].license}});
        const auto t2 = std::chrono::steady_clock::now();
        const std::filesystem::path file = root / "Audio/Tracks" / tracks[i].file;
        if (bytes.empty() || !tools::WriteFileAtomically(file.string(), bytes)) {
            std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
            ok = false;
            continue;
        }
        using ms = std::chrono::milliseconds;
        std::printf("%s: %.1f s of music, %zu bytes (composed in %lld ms, encoded in %lld ms)\n",
                    file.string().c_str(), static_cast<double>(pcm.frames()) / pcm.rate,
                    bytes.size(),
                    static_cast<long long>(std::chrono::duration_cast<ms>(t1 - t0).count()),
                    static_cast<long long>(std::chrono::duration_cast<ms>(t2 - t1).count()));
    }
    return ok ? 0 : 1;
}
